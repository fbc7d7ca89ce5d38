#pragma once
// A counting badge on a tab button: a small marker with a number that counts one bus message up and
// another down, so the tab tells how many new things wait behind it (on the allies' tab: the allies
// that have become affordable since and are not bought yet). It shows while the count is above 0, and
// a restart sets it back to 0. The count lives only in memory.
#include <cstdint>
#include <string>
#include <vector>

#include "common/MessageSystem.h"
#include "engine/Connection.h"

namespace engine {
class Widget;
class WidgetText;
}  // namespace engine

namespace game {

class UITabNotification {
public:
    // Binds to the badge widget, whose first text descendant shows the count; the badge starts hidden.
    // Throws std::runtime_error naming the source and the widget when the badge has no text. A badge
    // that counts what outlives a run (the diamond shop's new items) passes clearsOnRestart false.
    UITabNotification(engine::Widget& badge, MessageType typeIncrease, MessageType typeDecrease, const std::string& sourceName,
                      bool clearsOnRestart = true);
    UITabNotification(const UITabNotification&) = delete;
    UITabNotification& operator=(const UITabNotification&) = delete;

    const MessageType typeIncrease;
    const MessageType typeDecrease;
    engine::WidgetText* text = nullptr;
    int32_t count = 0;

    engine::Widget& Badge() const { return *_badge; }

    // Bus handlers; each returns false. A decrease below 0 (unpaired messages) leaves the badge hidden,
    // and the next increase shows it from there.
    bool IncreaseCount(BaseMessage* message);
    bool DecreaseCount(BaseMessage* message);
    bool Restart(BaseMessage* message);

private:
    engine::Widget* _badge;
    std::vector<engine::Connection> _bus;  // the bus outlives the HUD
};

}  // namespace game
