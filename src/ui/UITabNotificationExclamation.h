#pragma once
// An exclamation badge on a tab button: one bus message shows it and another hides it, so the tab
// says that something new waits behind it (on the relics' tab: a free market refresh from the daily
// bonus, until the market is opened). A restart hides it too.
#include <string>
#include <vector>

#include "common/MessageSystem.h"
#include "engine/Connection.h"

namespace engine {
class Widget;
}

namespace game {

class UITabNotificationExclamation {
public:
    // Binds to the badge widget and its optional mark; both start hidden.
    UITabNotificationExclamation(engine::Widget& badge, MessageType typeShow, MessageType typeHide, engine::Widget* imageExclamation = nullptr);
    UITabNotificationExclamation(const UITabNotificationExclamation&) = delete;
    UITabNotificationExclamation& operator=(const UITabNotificationExclamation&) = delete;

    const MessageType typeShow;
    const MessageType typeHide;
    engine::Widget* imageExclamation = nullptr;

    engine::Widget& Badge() const { return *_badge; }
    bool Shown() const;

    // Bus handlers; each returns false.
    bool ShowNotification(BaseMessage* message);
    bool HideNotification(BaseMessage* message);

private:
    void Set(bool shown);
    engine::Widget* _badge;
    std::vector<engine::Connection> _bus;  // the bus outlives the HUD
};

}  // namespace game
