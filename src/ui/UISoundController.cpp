/*
 * Connects the audio window's sliders and track toggles to the stored settings and to the sound
 * controller in force. Start copies the settings into the controls under the init flag, which
 * keeps the resulting change events from being written back. After that, user changes go to
 * UISettingsKeys at once. The on and off icons follow the sound controller's state through two
 * hooks, or the slider values when there is no controller.
 */
#include "ui/UISoundController.h"

#include "engine/WidgetButton.h"
#include "engine/WidgetSlider.h"
#include "engine/WidgetToggle.h"
#include "presentation/SoundController.h"
#include "ui/UISettingsKeys.h"

namespace game {

using namespace engine;

namespace {
// The position is the track id: entry i labels "TrackToggle" plus i, and i is what ChangeTrack
// stores. Reordering this list would put the wrong names on the stored ids.
constexpr std::array<EnumWords, 4> TrackNames = {EnumWords::MusicRandom, EnumWords::MusicTrack1, EnumWords::MusicTrack2,
                                                 EnumWords::MusicTrack3};
}

UISoundController::UISoundController(Widget& root, const std::string& source) : Window(root) {
    _labels.Bind(root, "Title", EnumWords::AudioSettings, source);
    _labels.Bind(root, "CloseLabel", EnumWords::SettingsBack, source);
    _labels.Bind(root, "SoundLabel", EnumWords::Sound, source);
    _labels.Bind(root, "MusicLabel", EnumWords::Music, source);
    soundVolume = Require<WidgetSlider>(root, "SoundSlider", WidgetKind::Slider, source);
    musicVolume = Require<WidgetSlider>(root, "MusicSlider", WidgetKind::Slider, source);
    soundImageOn = Require<Widget>(root, "SoundImageOn", WidgetKind::Image, source);
    soundImageOff = Require<Widget>(root, "SoundImageOff", WidgetKind::Image, source);
    musicImageOn = Require<Widget>(root, "MusicImageOn", WidgetKind::Image, source);
    musicImageOff = Require<Widget>(root, "MusicImageOff", WidgetKind::Image, source);
    for (size_t i = 0; i < toggles.size(); ++i) {
        auto* toggle = Require<WidgetToggle>(root, "TrackToggle" + std::to_string(i), WidgetKind::Toggle, source);
        // Bound within the toggle, not the root, because each toggle has its own child called
        // "Label".
        _labels.Bind(*toggle, "Label", TrackNames[i], source);
        toggles[i] = std::make_unique<RadioToggle>(*toggle);
    }
    _connections.push_back(soundVolume->onValueChanged.Subscribe(this, &UISoundController::ChangeAudioVolume));
    _connections.push_back(musicVolume->onValueChanged.Subscribe(this, &UISoundController::ChangeMusicVolume));
    auto* close = Require<WidgetButton>(root, "closeButton", WidgetKind::Button, source);
    _connections.push_back(close->onClick.Subscribe([this] { Close(); }));
    // The sliders are already subscribed at this point, so only the init flag keeps this first
    // fill from reaching the settings.
    Start();
    for (size_t i = 0; i < toggles.size(); ++i)
        _connections.push_back(toggles[i]->onChecked.Subscribe([this, i] { ChangeTrack(static_cast<int>(i)); }));
}

UISoundController::~UISoundController() { Unhook(); }

void UISoundController::Unhook() {
    // The sound controller's hooks must not call a window that is gone.
    if (soundController && SoundController::Instance == soundController) {
        soundController->onSoundStateChanged = nullptr;
        soundController->onMusicStateChanged = nullptr;
    }
}

// Runs from the constructor and again at every Show, so a sound controller created or replaced in
// between is picked up, and settings changed elsewhere appear in the controls.
void UISoundController::Start() {
    init = true;
    if (SoundController::Instance != soundController) {
        Unhook();
        soundController = SoundController::Instance;
        if (soundController) {
            // The hooks capture this window and read the state when called, so they must be
            // removed before the window goes; the destructor does so.
            soundController->onSoundStateChanged = [this] { ToggleSoundImage(soundController->soundActive); };
            soundController->onMusicStateChanged = [this] { ToggleMusicControls(soundController->musicActive); };
        }
    }
    soundVolume->SetValue(UISettingsKeys::SoundVolume());
    musicVolume->SetValue(UISettingsKeys::MusicVolume());
    const int track = UISettingsKeys::MusicTrack();
    // A stored track outside 0 to 3 selects nothing and leaves the toggles as they are.
    if (track >= 0 && track < static_cast<int>(toggles.size())) toggles[static_cast<size_t>(track)]->Toggle().SetOn(true);
    // The controller's own flag decides when there is one. Otherwise the volume does: 0 shows the
    // off icon, 0.3 the on icon.
    ToggleSoundImage(soundController ? soundController->soundActive : soundVolume->Value() > 0);
    ToggleMusicControls(soundController ? soundController->musicActive : musicVolume->Value() > 0);
    init = false;
}

void UISoundController::Show() {
    Start();
    Window::Show();
}

void UISoundController::Close() {
    // A second Close does nothing, so the volumes are stored once for each time the window was
    // open.
    if (!IsOpen()) return;
    Window::Close();
    // The true flag marks the final write; the same setters get false while a slider is moving.
    UISettingsKeys::SetSoundVolume(soundVolume->Value(), true);
    UISettingsKeys::SetMusicVolume(musicVolume->Value(), true);
}

void UISoundController::ChangeAudioVolume(float value) {
    if (init) return;
    UISettingsKeys::SetSoundVolume(value, false);
    // With a controller present the icon is left to its hook, so this direct update serves only
    // when there is none.
    if (!soundController) ToggleSoundImage(value > 0);
}

void UISoundController::ChangeMusicVolume(float value) {
    if (init) return;
    UISettingsKeys::SetMusicVolume(value, false);
    if (!soundController) ToggleMusicControls(value > 0);
}

void UISoundController::ChangeTrack(int id) {
    // Start switches on the toggle of the stored track, and without this guard that would write
    // the same track back as if the player had chosen it.
    if (init) return;
    UISettingsKeys::SetMusicTrack(id);
}

void UISoundController::ToggleSoundImage(bool active) {
    soundImageOn->visible = active;
    soundImageOff->visible = !active;
}

void UISoundController::ToggleMusicControls(bool active) {
    musicImageOn->visible = active;
    musicImageOff->visible = !active;
    // Only the use of the toggles is switched; the chosen track stays as it was for when music
    // comes back on.
    for (const auto& toggle : toggles) toggle->Toggle().enabled = active;
}

}  // namespace game
