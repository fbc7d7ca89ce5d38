#include "presentation/SoundController.h"

#include <algorithm>
#include <cmath>
#include <exception>

#include "core/GameController.h"
#include "engine/Log.h"
#include "engine/Settings.h"
#include "presentation/IAudioSink.h"
#include "synth/SoundSynth.h"

namespace game {

namespace {

float Clamp01(float value) { return std::isnan(value) ? 0.0f : std::clamp(value, 0.0f, 1.0f); }

// The channels' state without an audio device: nothing is heard and no clip has a length, so the
// changing-tracks timer never runs, but volumes, the clip and the on/off state behave as with a device.
class SilentAudio final : public IAudioSink {
public:
    void PlayEffect(std::string_view, float) override {}
    float EffectsVolume() const override { return _effectsVolume; }
    void SetEffectsVolume(float volume) override { _effectsVolume = Clamp01(volume); }
    void SetMusicClip(std::string_view clip) override {
        _clip = std::string(clip);
        _playing = false;
    }
    std::string MusicClip() const override { return _clip; }
    void PlayMusic() override { _playing = _enabled && !_clip.empty(); }
    void StopMusic() override { _playing = false; }
    bool MusicPlaying() const override { return _playing; }
    void SetMusicLoop(bool loop) override { _loop = loop; }
    bool MusicLoop() const override { return _loop; }
    float MusicVolume() const override { return _musicVolume; }
    void SetMusicVolume(float volume) override { _musicVolume = Clamp01(volume); }
    float MusicPosition() const override { return 0; }
    float MusicClipLength() const override { return 0; }
    void SetMusicEnabled(bool enabled) override {
        _enabled = enabled;
        if (!enabled) _playing = false;
    }
    bool MusicEnabled() const override { return _enabled; }

private:
    float _effectsVolume = 1;
    float _musicVolume = 1;
    std::string _clip;
    bool _playing = false;
    bool _loop = false;
    bool _enabled = true;
};

bool GameRunning() { return GameController::Instance && GameController::Instance->state == GameState::running; }

}  // namespace

SoundController* SoundController::Instance = nullptr;

SoundController::SoundController() : _silent(std::make_unique<SilentAudio>()), _sink(_silent.get()) {
    Instance = this;
}

SoundController::~SoundController() { OnDestroy(); }

void SoundController::OnDestroy() {
    _fade.Stop();
    _trackTimer.Stop();
    if (Instance == this) Instance = nullptr;
}

void SoundController::SetSink(IAudioSink* sink) {
    IAudioSink* next = sink ? sink : _silent.get();
    if (next == _sink) return;
    IAudioSink* previous = _sink;
    next->SetEffectsVolume(previous->EffectsVolume());
    next->SetMusicEnabled(previous->MusicEnabled());
    next->SetMusicLoop(previous->MusicLoop());
    next->SetMusicVolume(previous->MusicVolume());
    next->SetMusicClip(previous->MusicClip());
    if (previous->MusicPlaying()) next->PlayMusic();
    previous->StopMusic();
    _sink = next;
}

// ---------------------------------------------------------------------------------------------------
// Start and settings

std::vector<std::string> SoundController::DefaultMusicTracks() {
    std::vector<std::string> names;
    try {
        const SoundSynth& synth = SoundSynth::Default();
        for (int i = 0; i < synth.TrackCount(); ++i) names.push_back(synth.Track(i).name);
    } catch (const std::exception& e) {
        engine::Log::Warning(std::string("SoundController: no music tracks: ") + e.what());
    }
    return names;
}

void SoundController::Start() {
    if (musicTracks.empty()) musicTracks = DefaultMusicTracks();
    engine::Settings& settings = engine::Settings::Shared();
    musicActive = settings.GetInt("music", 1) == 1;
    _sink->SetMusicVolume(settings.GetFloat("musicVolume", 1));
    _sink->SetMusicEnabled(musicActive);
    NotifyMusic();

    soundActive = settings.GetInt("sound", 1) == 1;
    _sink->SetEffectsVolume(settings.GetFloat("soundVolume", 1));
    NotifySound();

    // Every clip of the definitions has its count from the start, so no play allocates, however late in
    // a run a clip is first heard.
    try {
        for (const std::string& clip : SoundSynth::ClipNames()) _plays.emplace(clip, 0);
    } catch (const std::exception&) {
        // Without the definitions (a test's bare scene) the first play of each clip adds it.
    }

    activeTrackIndex = -1;
    musicId = settings.GetInt("musicId", 0);
    ChangeTrack(musicId);
    // The clip is in place even with music off, so switching music on plays it.
    if (activeTrackIndex >= 0 && activeTrackIndex < static_cast<int>(musicTracks.size()))
        _sink->SetMusicClip(musicTracks[static_cast<size_t>(activeTrackIndex)]);
}

void SoundController::StoreInt(const char* key, int value) {
    engine::Settings& settings = engine::Settings::Shared();
    settings.SetInt(key, value);
    settings.Save();
}

void SoundController::StoreVolumes() {
    engine::Settings& settings = engine::Settings::Shared();
    settings.SetFloat("soundVolume", GetSoundVolume());
    settings.SetFloat("musicVolume", GetMusicVolume());
    settings.Save();
}

void SoundController::NotifySound() {
    if (onSoundStateChanged) onSoundStateChanged();
}

void SoundController::NotifyMusic() {
    if (onMusicStateChanged) onMusicStateChanged();
}

// ---------------------------------------------------------------------------------------------------
// Effects

void SoundController::PlaySound(std::string_view clip, float volumeScale) {
    if (!soundActive || clip.empty()) return;
    // Only the first play of a clip adds an entry; later plays find it without allocating.
    auto it = _plays.find(clip);
    if (it == _plays.end()) it = _plays.emplace(std::string(clip), 0).first;
    ++it->second;
    ++_totalPlays;
    _sink->PlayEffect(clip, volumeScale);
}

uint64_t SoundController::PlayCount(std::string_view clip) const {
    auto it = _plays.find(clip);
    return it != _plays.end() ? it->second : 0;
}

void SoundController::ResetPlayCounts() {
    // The entries stay (at zero): clearing them would make the next plays allocate again.
    for (auto& entry : _plays) entry.second = 0;
    _totalPlays = 0;
}

// ---------------------------------------------------------------------------------------------------
// Music choice

void SoundController::ChangeTrack(int id) {
    const int trackCount = static_cast<int>(musicTracks.size());
    if (id < 0 || id > trackCount) {
        // A choice from an older or edited settings file: fall back to changing tracks.
        engine::Log::Warning("SoundController: music choice " + std::to_string(id) + " is not one of 0 to " +
                             std::to_string(trackCount) + "; using changing tracks");
        id = 0;
    }
    musicId = id;
    StoreInt("musicId", id);
    _sink->SetMusicLoop(id != 0);
    if (id != 0)
        SetMusicTrack(id - 1, false);
    else
        SetMusicTrack(activeTrackIndex, false);
}

void SoundController::SetMusicTrack(int index, bool forceChange) {
    const int trackCount = static_cast<int>(musicTracks.size());
    if (trackCount == 0) return;
    if (index == -1) index = engine::Settings::Shared().GetInt("activeTrackIndex", 0);
    index = ((index % trackCount) + trackCount) % trackCount;

    if (index == activeTrackIndex && !forceChange) {
        // A clip that already ended (the timer fell due while the game was not running) starts over
        // rather than leaving the chosen track silent.
        if (musicActive && !_fade.IsRunning() && !_sink->MusicPlaying()) {
            _sink->PlayMusic();
            PutTimer(0);
        } else {
            PutTimer(_sink->MusicPosition());
        }
        return;
    }
    activeTrackIndex = index;
    if (musicActive) StartFade();
    StoreInt("activeTrackIndex", index);
}

void SoundController::PutTimer(float playingTime) {
    _trackTimer.Stop();
    if (musicId != 0 || !musicActive) return;
    const float length = _sink->MusicClipLength();
    // A clip without a length (no audio device, or a clip that failed to build) never ends.
    if (length <= 0) return;
    _trackTimer = node->StartTask(EndOfTrack(std::max(0.0f, length - playingTime)));
}

engine::Task SoundController::EndOfTrack(float seconds) {
    co_await engine::WaitForSeconds{seconds};
    // A clip that started late (the device was still preparing it) or plays behind game time is not cut
    // short: wait for what is left of it.
    for (int i = 0; i < 4 && _sink->MusicPlaying(); ++i) {
        const float rest = _sink->MusicClipLength() - _sink->MusicPosition();
        if (rest <= LateClipTolerance) break;
        co_await engine::WaitForSeconds{rest};
    }
    if (GameRunning() && musicId == 0) SetMusicTrack(activeTrackIndex + 1, false);
}

// ---------------------------------------------------------------------------------------------------
// Fades

void SoundController::StartFade() {
    // A fade that is still running hands over its volume to return to, so a quick second change does not
    // settle on a half-faded volume.
    if (!_fade.IsRunning()) _fadeVolume = _sink->MusicVolume();
    _fade.Stop();
    _fade = node->StartTask(MusicFade());
}

engine::Task SoundController::MusicFade() {
    while (_sink->MusicVolume() > 0) {
        _sink->SetMusicVolume(_sink->MusicVolume() - FadeStep);
        co_await engine::WaitForSeconds{FadeStepSeconds};
    }
    if (activeTrackIndex >= 0 && activeTrackIndex < static_cast<int>(musicTracks.size()))
        _sink->SetMusicClip(musicTracks[static_cast<size_t>(activeTrackIndex)]);
    _sink->PlayMusic();
    PutTimer(0);
    while (_fadeVolume > _sink->MusicVolume()) {
        _sink->SetMusicVolume(_sink->MusicVolume() + FadeStep);
        co_await engine::WaitForSeconds{FadeStepSeconds};
    }
    _sink->SetMusicVolume(_fadeVolume);
}

// ---------------------------------------------------------------------------------------------------
// Volumes and switches

float SoundController::GetSoundVolume() const { return _sink->EffectsVolume(); }

float SoundController::GetMusicVolume() const {
    // During a fade the channel's volume is on its way down and back; the volume it returns to is the
    // one the player set.
    return _fade.IsRunning() ? _fadeVolume : _sink->MusicVolume();
}

void SoundController::SetSoundVolume(float value) {
    _sink->SetEffectsVolume(value);
    if ((!soundActive && value > 0) || (soundActive && !(value > 0))) ToggleSound();
}

void SoundController::SetMusicVolume(float value) {
    if (_fade.IsRunning())
        _fadeVolume = Clamp01(value);
    else
        _sink->SetMusicVolume(value);
    if ((!musicActive && value > 0) || (musicActive && !(value > 0))) ToggleMusic();
}

void SoundController::ToggleSound() {
    soundActive = !soundActive;
    StoreInt("sound", soundActive ? 1 : 0);
    NotifySound();
}

void SoundController::ToggleMusic() {
    musicActive = !musicActive;
    _sink->SetMusicEnabled(musicActive);
    if (musicActive) _sink->PlayMusic();
    PutTimer(0);
    StoreInt("music", musicActive ? 1 : 0);
    NotifyMusic();
}

}  // namespace game
