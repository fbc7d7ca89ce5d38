#pragma once
// The notifications window: which reminders the game leaves behind when it quits (power-ups ready,
// DPS bonus over, offline gold full, daily bonus waiting) and whether the desktop shows any at all.
// The toggles are read from the settings when the window opens and written back when it closes.
#include <array>
#include <string>
#include <string_view>
#include <vector>

#include "engine/Connection.h"
#include "ui/UISettingsLabels.h"
#include "ui/Window.h"

namespace engine {
class WidgetToggle;
}

namespace game {

class UINotificationsSettings : public Window {
public:
    static constexpr std::string_view LayoutPath = "UI/SettingsNotifications";
    // The settings keys of the four reminder toggles, in the window's order.
    static constexpr std::array<std::string_view, 4> Keys = {"PowerUpNotification", "BonusDPSNotification", "OfflineGoldNotification",
                                                             "DailyBonusNotification"};

    UINotificationsSettings(engine::Widget& root, const std::string& sourceName);

    engine::WidgetToggle* powerUpToggle = nullptr;
    engine::WidgetToggle* bonusDPSToggle = nullptr;
    engine::WidgetToggle* offlineGoldToggle = nullptr;
    engine::WidgetToggle* dailyBonusToggle = nullptr;
    engine::WidgetToggle* desktopToggle = nullptr;

    void Show() override;
    // Base close, then the toggles are written to their settings.
    void Close() override;

private:
    std::array<engine::WidgetToggle*, 4> Reminders() const { return {powerUpToggle, bonusDPSToggle, offlineGoldToggle, dailyBonusToggle}; }
    void Sync();
    UISettingsLabels _labels;
    std::vector<engine::Connection> _connections;
};

}  // namespace game
