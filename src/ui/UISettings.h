#pragma once
// The settings window (the HUD's gear) and the windows it opens: language, number notation,
// notifications, audio and the save tools, plus the interface size in steps and the keyboard
// shortcuts. Opening one of its windows covers it; closing that window (or the back key) brings it
// back. It owns those windows and mounts their layouts in the HUD.
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/Connection.h"
#include "ui/UISettingsLabels.h"
#include "ui/Window.h"

namespace engine {
class WidgetButton;
}

namespace game {

class BaseMessage;
class UILanguage;
class UINotation;
class UINotificationsSettings;
class UISoundController;
class UISettingsSaveTools;

class UISettings : public Window {
public:
    static constexpr std::string_view LayoutPath = "UI/Settings";

    // Loads the settings window and its windows into the HUD's tree before `before` (null: at the end).
    static std::unique_ptr<UISettings> Mount(engine::Widget& hud, engine::Widget* before);
    UISettings(engine::Widget& root, const std::string& sourceName);
    ~UISettings() override;

    // Refreshes the entries' values (the notation's example, the size) and shows.
    void Show() override;
    // Closes whichever of these windows are open, top first (a restart's loading curtain).
    void CloseAll();
    // One interface size step up (+1) or down (-1), through the interface scale setting.
    void StepScale(int direction);

    // The keyboard shortcuts entry: closes this window and shows the key list (set by the HUD).
    std::function<void()> onShortcuts;

    UILanguage& Language() const { return *_language; }
    UINotation& Notation() const { return *_notation; }
    UINotificationsSettings& Notifications() const { return *_notifications; }
    UISoundController& Audio() const { return *_audio; }
    UISettingsSaveTools& SaveTools() const { return *_saveTools; }
    // The game services entry, hidden until the HUD gives it its window.
    engine::WidgetButton* ServicesButton() const { return _services; }

    // Bus handler: the notation entry's example follows a new notation.
    bool NotationChanged(BaseMessage* message);

private:
    void Refresh();
    std::unique_ptr<UILanguage> _language;
    std::unique_ptr<UINotation> _notation;
    std::unique_ptr<UINotificationsSettings> _notifications;
    std::unique_ptr<UISoundController> _audio;
    std::unique_ptr<UISettingsSaveTools> _saveTools;
    engine::WidgetButton* _services = nullptr;
    UISettingsLabels _labels;
    LanguageUpdater* _languageEntry = nullptr;
    LanguageUpdater* _notationEntry = nullptr;
    LanguageUpdater* _scaleEntry = nullptr;
    std::vector<engine::Connection> _connections;
    engine::Connection _bus;
};

}  // namespace game
