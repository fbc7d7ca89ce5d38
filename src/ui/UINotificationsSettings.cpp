/*
 * Edits the reminder settings on toggles and saves them together on closing. Show loads the
 * settings through Sync before the window appears; until Close nothing is written, so flipping a
 * toggle only changes its check mark. Keys and Reminders run in parallel: the same index must mean
 * the same reminder in both.
 */
#include "ui/UINotificationsSettings.h"

#include "engine/WidgetButton.h"
#include "engine/WidgetToggle.h"
#include "ui/UISettingsKeys.h"

namespace game {

using namespace engine;

UINotificationsSettings::UINotificationsSettings(Widget& root, const std::string& source) : Window(root) {
    _labels.Bind(root, "Title", EnumWords::Notifications, source);
    _labels.Bind(root, "CloseLabel", EnumWords::SettingsBack, source);
    auto bind = [&](const char* name, EnumWords word) {
        auto* toggle = Require<WidgetToggle>(root, name, WidgetKind::Toggle, source);
        _labels.Bind(*toggle, "Label", word, source);
        // The mark follows the toggle, however it is changed.
        if (Widget* check = toggle->FindByName("Check")) {
            // Sets the starting state; the subscription handles later changes.
            check->visible = toggle->IsOn();
            _connections.push_back(toggle->onValueChanged.Subscribe([check](bool on) { check->visible = on; }));
        }
        return toggle;
    };
    powerUpToggle = bind("PowerUpToggle", EnumWords::NotificationPowerUp);
    bonusDPSToggle = bind("BonusDPSToggle", EnumWords::NotificationBonusDPS);
    offlineGoldToggle = bind("OfflineGoldToggle", EnumWords::NotificationOfflineGold);
    dailyBonusToggle = bind("DailyBonusToggle", EnumWords::NotificationDailyBonus);
    desktopToggle = bind("DesktopToggle", EnumWords::DesktopNotifications);
    // Needs the five toggles bound above, since Sync uses their pointers without a check.
    Sync();
    auto* close = Require<WidgetButton>(root, "closeButton", WidgetKind::Button, source);
    _connections.push_back(close->onClick.Subscribe([this] { Close(); }));
}

void UINotificationsSettings::Sync() {
    const auto toggles = Reminders();
    for (size_t i = 0; i < Keys.size(); ++i) toggles[i]->SetOn(UISettingsKeys::Notification(Keys[i]));
    desktopToggle->SetOn(UISettingsKeys::DesktopNotifications());
}

void UINotificationsSettings::Show() {
    Sync();
    Window::Show();
}

void UINotificationsSettings::Close() {
    // A call on a window that isn't open must not write: its toggles may no longer match the
    // settings.
    if (!IsOpen()) return;
    Window::Close();
    const auto toggles = Reminders();
    for (size_t i = 0; i < Keys.size(); ++i) UISettingsKeys::SetNotification(Keys[i], toggles[i]->IsOn());
    UISettingsKeys::SetDesktopNotifications(desktopToggle->IsOn());
}

}  // namespace game
