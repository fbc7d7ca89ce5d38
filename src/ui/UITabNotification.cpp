/*
 * Keeps a count that two message types drive and mirrors it in a badge widget's text and
 * visibility. The constructor finds the text, hides the badge and attaches the handlers; after
 * that the bus calls do the work. A badge without a text throws before any handler is attached.
 */
#include "ui/UITabNotification.h"

#include <stdexcept>

#include "engine/Widget.h"
#include "engine/WidgetText.h"

namespace game {

namespace {

// Searches depth first in child order: a child is tested before its own descendants, and its whole
// subtree before the next sibling. The widget passed in is not tested itself; null means nothing
// below it matched.
engine::WidgetText* FirstText(engine::Widget& widget) {
    for (size_t i = 0; i < widget.ChildCount(); ++i) {
        engine::Widget* child = widget.Child(i);
        if (auto* text = dynamic_cast<engine::WidgetText*>(child); text && child->Kind() == engine::WidgetKind::Text) return text;
        if (engine::WidgetText* deeper = FirstText(*child)) return deeper;
    }
    return nullptr;
}

}  // namespace

UITabNotification::UITabNotification(engine::Widget& badge, MessageType increase, MessageType decrease, const std::string& source,
                                     bool clearsOnRestart)
    : typeIncrease(increase), typeDecrease(decrease), _badge(&badge) {
    text = FirstText(badge);
    if (!text) throw std::runtime_error(source + ": " + badge.Path() + ": a tab badge needs a text for its count");
    _badge->visible = false;
    _bus.push_back(MessageSystem::AttachListener(typeIncrease, MessageHandlerDelegate(this, &UITabNotification::IncreaseCount)));
    _bus.push_back(MessageSystem::AttachListener(typeDecrease, MessageHandlerDelegate(this, &UITabNotification::DecreaseCount)));
    if (clearsOnRestart)
        _bus.push_back(MessageSystem::AttachListener(MessageType::Restart, MessageHandlerDelegate(this, &UITabNotification::Restart)));
}

bool UITabNotification::IncreaseCount(BaseMessage*) {
    ++count;
    _badge->visible = true;
    text->SetText(std::to_string(count));
    return false;
}

bool UITabNotification::DecreaseCount(BaseMessage*) {
    --count;
    // The text is left alone while the badge hides: going from 1 to 0 it still holds "1", and the
    // next increase rewrites it.
    if (count <= 0) _badge->visible = false;
    else text->SetText(std::to_string(count));
    return false;
}

bool UITabNotification::Restart(BaseMessage*) {
    count = 0;
    _badge->visible = false;
    return false;
}

}  // namespace game
