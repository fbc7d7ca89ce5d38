#pragma once
// The game's one audio owner. Gameplay and interface code only ever call PlaySound with a clip name; the
// controller decides whether effects are on and hands the clip to the audio sink the front end installed.
// It also runs the music: the player's on/off choices, volumes and track choice live in the shared
// settings store, a track change fades the old clip out and the new one in, and in the changing-tracks
// mode an end-of-track timer moves on to the next track. Fades and timers run on game time as tasks on
// the controller's node, so they pause while the game's time scale is 0.
//
// Without a sink (headless runs, tests) a silent stand-in keeps the channels' state, so the logic runs
// the same; every effect play is still counted per clip so the console and the tests can see which
// effects fired.
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/Node.h"
#include "engine/Task.h"

namespace game {

class IAudioSink;

class SoundController : public engine::Component {
public:
    static SoundController* Instance;

    // One volume step of a music fade and the game time between steps.
    static constexpr float FadeStep = 0.1f;
    static constexpr float FadeStepSeconds = 0.05f;
    // When the end-of-track timer falls due while the clip still has more than this left to play, the
    // timer waits for the rest.
    static constexpr float LateClipTolerance = 0.25f;

    SoundController();
    ~SoundController() override;
    void OnDestroy() override;

    bool soundActive = true;
    bool musicActive = true;
    // 0: the tracks in turn; 1 to the number of tracks: always track musicId - 1.
    int32_t musicId = 0;
    // The current track in musicTracks; -1 before the first choice.
    int32_t activeTrackIndex = -1;
    // Music clip names, in the order the audio window offers them (Start fills in the tracks of the
    // sound definitions when none were given).
    std::vector<std::string> musicTracks;

    // The audio window's hooks: called whenever the effect or the music on/off state may have changed,
    // so its icons and track toggles can follow (the track toggles are usable only while music is on).
    std::function<void()> onSoundStateChanged;
    std::function<void()> onMusicStateChanged;

    // The music tracks of the sound definitions; none (and a warning) when they cannot be read.
    static std::vector<std::string> DefaultMusicTracks();

    // Reads the stored choices, sets up both channels and starts the chosen music (fading it in). Call
    // once, after the settings are loaded and the controller is on its node (a sink installed later
    // takes the channels over).
    void Start();

    void PlaySound(std::string_view clip) { PlaySound(clip, 1.0f); }
    // Plays the clip once at volumeScale if effects are on; otherwise nothing. An empty name is no clip.
    void PlaySound(std::string_view clip, float volumeScale);

    // Stores the music choice and switches to it: a fixed track loops, changing tracks do not.
    void ChangeTrack(int id);
    // Switches to the track (index -1: the stored last track; past the end: wrapped). The track already
    // playing is kept unless forceChange; a new one fades in if music is on.
    void SetMusicTrack(int index, bool forceChange);
    // Re-arms the end-of-track timer for the rest of the current clip after playingTime seconds of it;
    // only in the changing-tracks mode with music on.
    void PutTimer(float playingTime);

    float GetSoundVolume() const;
    // During a fade: the volume the fade returns to, not the momentary one.
    float GetMusicVolume() const;
    // Sets the channel's volume; 0 switches the channel off, above 0 switches it back on.
    void SetSoundVolume(float value);
    void SetMusicVolume(float value);
    void ToggleSound();
    void ToggleMusic();
    // Writes both volumes to the settings (the audio window does this when it closes).
    void StoreVolumes();

    bool IsFading() const { return _fade.IsRunning(); }
    bool TrackTimerRunning() const { return _trackTimer.IsRunning(); }

    // Not owned; null for the silent stand-in. The channels' state moves over to the new sink. The sink
    // must outlive its installation.
    void SetSink(IAudioSink* sink);
    IAudioSink* Sink() const { return _sink == _silent.get() ? nullptr : _sink; }

    // How often each clip was played (only plays that passed the on/off check count). After Start every
    // clip of the sound definitions has an entry, at zero until played.
    uint64_t PlayCount(std::string_view clip) const;
    uint64_t TotalPlays() const { return _totalPlays; }
    const std::map<std::string, uint64_t, std::less<>>& PlayCounts() const { return _plays; }
    void ResetPlayCounts();

private:
    void StoreInt(const char* key, int value);
    void StartFade();
    engine::Task MusicFade();
    engine::Task EndOfTrack(float seconds);
    void NotifySound();
    void NotifyMusic();

    std::unique_ptr<IAudioSink> _silent;
    IAudioSink* _sink = nullptr;
    engine::TaskHandle _fade;
    engine::TaskHandle _trackTimer;
    // The volume the running fade returns to.
    float _fadeVolume = 1.0f;
    std::map<std::string, uint64_t, std::less<>> _plays;
    uint64_t _totalPlays = 0;
};

}  // namespace game
