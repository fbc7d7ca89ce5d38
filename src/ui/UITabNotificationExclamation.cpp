/*
 * Switches a badge and an optional second widget on and off together in answer to bus messages.
 * The handlers and the constructor go through Set, which keeps the two in step, and the badge's
 * own visible flag is the state that Shown reads back. Nothing is counted, so one hide message
 * undoes any number of show messages.
 */
#include "ui/UITabNotificationExclamation.h"

#include "engine/Widget.h"

namespace game {

UITabNotificationExclamation::UITabNotificationExclamation(engine::Widget& badge, MessageType show, MessageType hide,
                                                           engine::Widget* exclamation)
    : typeShow(show), typeHide(hide), imageExclamation(exclamation), _badge(&badge) {
    Set(false);
    _bus.push_back(MessageSystem::AttachListener(typeShow, MessageHandlerDelegate(this, &UITabNotificationExclamation::ShowNotification)));
    _bus.push_back(MessageSystem::AttachListener(typeHide, MessageHandlerDelegate(this, &UITabNotificationExclamation::HideNotification)));
    // A restart shares the hide handler, since hiding is all it has to do.
    _bus.push_back(MessageSystem::AttachListener(MessageType::Restart, MessageHandlerDelegate(this, &UITabNotificationExclamation::HideNotification)));
}

bool UITabNotificationExclamation::Shown() const { return _badge->visible; }

void UITabNotificationExclamation::Set(bool shown) {
    _badge->visible = shown;
    if (imageExclamation) imageExclamation->visible = shown;
}

bool UITabNotificationExclamation::ShowNotification(BaseMessage*) {
    Set(true);
    return false;
}

bool UITabNotificationExclamation::HideNotification(BaseMessage*) {
    Set(false);
    return false;
}

}  // namespace game
