#pragma once
// The audio window: the effects and music volumes (0 switches a channel off, and its icon shows it)
// and the music choice, the tracks in turn or one fixed track, usable only while music is on. Moving a
// slider is heard at once; the volumes are stored when the window closes, moved or not.
#include <array>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/Connection.h"
#include "ui/RadioToggle.h"
#include "ui/UISettingsLabels.h"
#include "ui/Window.h"

namespace engine {
class WidgetSlider;
}

namespace game {

class SoundController;

class UISoundController : public Window {
public:
    static constexpr std::string_view LayoutPath = "UI/SettingsAudio";

    UISoundController(engine::Widget& root, const std::string& sourceName);
    ~UISoundController() override;

    std::array<std::unique_ptr<RadioToggle>, 4> toggles;
    engine::WidgetSlider* soundVolume = nullptr;
    engine::WidgetSlider* musicVolume = nullptr;
    engine::Widget* soundImageOn = nullptr;
    engine::Widget* soundImageOff = nullptr;
    engine::Widget* musicImageOn = nullptr;
    engine::Widget* musicImageOff = nullptr;
    SoundController* soundController = nullptr;
    // True while the window fills its controls: their change events then reach nothing.
    bool init = false;

    // Fills the controls from the sound controller in force, then shows.
    void Show() override;
    // Base close, then both sliders' values are stored.
    void Close() override;

    void ChangeAudioVolume(float value);
    void ChangeMusicVolume(float value);
    void ChangeTrack(int id);
    void ToggleSoundImage(bool active);
    void ToggleMusicControls(bool active);

private:
    void Start();
    void Unhook();
    UISettingsLabels _labels;
    std::vector<engine::Connection> _connections;
};

}  // namespace game
