#include "app/MixerAudio.h"

#include <SDL.h>
#include <SDL_mixer.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <condition_variable>
#include <exception>

#include "engine/Log.h"
#include "synth/SoundSynth.h"

namespace app {

namespace {

constexpr size_t DeviceChannels = 2;
constexpr int ChunkFrames = 1024;

float Clamp01(float value) { return std::isnan(value) ? 0.0f : std::clamp(value, 0.0f, 1.0f); }

bool OpenDevice() {
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) return false;
    // No format changes allowed: SDL converts for the hardware, so our clips and the music callback
    // always see 44.1 kHz 16-bit stereo.
    if (Mix_OpenAudioDevice(MixerAudio::SampleRate, AUDIO_S16SYS, static_cast<int>(DeviceChannels), ChunkFrames, nullptr, 0) != 0) {
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        return false;
    }
    return true;
}

// The clip in the device format; empty when it cannot be converted.
std::vector<int16_t> ToDeviceFormat(game::PcmClip clip) {
    if (clip.sampleRate == MixerAudio::SampleRate && clip.channels == static_cast<int>(DeviceChannels)) return std::move(clip.samples);
    if (clip.sampleRate <= 0 || clip.channels <= 0 || clip.channels > 8) return {};
    SDL_AudioStream* stream = SDL_NewAudioStream(AUDIO_S16SYS, static_cast<Uint8>(clip.channels), clip.sampleRate,
                                                 AUDIO_S16SYS, static_cast<Uint8>(DeviceChannels), MixerAudio::SampleRate);
    if (!stream) return {};
    std::vector<int16_t> out;
    if (SDL_AudioStreamPut(stream, clip.samples.data(), static_cast<int>(clip.samples.size() * sizeof(int16_t))) == 0 &&
        SDL_AudioStreamFlush(stream) == 0) {
        out.resize(static_cast<size_t>(SDL_AudioStreamAvailable(stream)) / sizeof(int16_t));
        const int got = SDL_AudioStreamGet(stream, out.data(), static_cast<int>(out.size() * sizeof(int16_t)));
        out.resize(got > 0 ? static_cast<size_t>(got) / sizeof(int16_t) : 0);
    }
    SDL_FreeAudioStream(stream);
    out.resize(out.size() - out.size() % DeviceChannels);
    return out;
}

}  // namespace

struct MixerAudio::Renders {
    std::mutex lock;
    std::condition_variable changed;
    std::atomic<bool> stop{false};
    // A copy of the definitions, so a worker outliving the sink does not depend on anything else.
    std::shared_ptr<const game::SoundSynth> synth;
    std::vector<std::string> effectNames;
    std::map<std::string, std::shared_ptr<const std::vector<int16_t>>, std::less<>> effects;
    struct Track {
        std::string name;
        float seconds = 0;  // from the definition until rendered, then exact
        std::shared_ptr<const std::vector<int16_t>> samples;
        bool failed = false;
    };
    std::vector<Track> tracks;
    int wantedTrack = -1;  // rendered next
    bool effectsDone = false;
    bool musicDone = false;
};

MixerAudio::MixerAudio() = default;

MixerAudio::~MixerAudio() { Close(); }

bool MixerAudio::Open() {
    if (_open) return true;
    if (!OpenDevice()) {
        engine::Log::Warning(std::string("Audio: no sound device (") + Mix_GetError() +
                             "); running silent on the dummy driver");
        SDL_SetHintWithPriority(SDL_HINT_AUDIODRIVER, "dummy", SDL_HINT_OVERRIDE);
        if (!OpenDevice()) {
            engine::Log::Error(std::string("Audio: the dummy driver does not open either: ") + Mix_GetError());
            return false;
        }
    }
    _open = true;
    Mix_AllocateChannels(EffectChannels);
    engine::Log::Info("Audio: opened on the " + DriverName() + " driver");

    // The definitions are only parsed here; rendering them is the worker's job.
    auto renders = std::make_shared<Renders>();
    try {
        renders->synth = std::make_shared<const game::SoundSynth>(game::SoundSynth::Default());
        renders->effectNames = renders->synth->Names();
        for (int i = 0; i < renders->synth->TrackCount(); ++i) {
            Renders::Track track;
            track.name = renders->synth->Track(i).name;
            track.seconds = static_cast<float>(renders->synth->Track(i).Seconds());
            renders->tracks.push_back(std::move(track));
        }
    } catch (const std::exception& e) {
        engine::Log::Error(std::string("Audio: no sound definitions, running silent: ") + e.what());
        renders->synth.reset();
    }
    _trackNames.clear();
    for (const auto& track : renders->tracks) _trackNames.push_back(track.name);
    {
        std::lock_guard lock(_musicLock);
        _renders = renders;
        _track = -1;
        for (size_t i = 0; i < _trackNames.size(); ++i)
            if (_trackNames[i] == _clip) _track = static_cast<int>(i);
        _renders->wantedTrack = _track;
        _trackSamples.reset();
    }
    _worker = std::thread(&MixerAudio::RenderAll, renders);
    Mix_HookMusic(&MixerAudio::MixMusic, this);
    return true;
}

void MixerAudio::Close() {
    if (!_open) return;
    Mix_HookMusic(nullptr, nullptr);
    Mix_HaltChannel(-1);
    FreeChunks();
    Mix_CloseAudio();
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    _open = false;
    if (_worker.joinable()) {
        _renders->stop = true;
        bool done;
        {
            std::lock_guard lock(_renders->lock);
            done = _renders->musicDone;
        }
        // A track render cannot be interrupted; rather than hold up the exit, let it run out alone.
        if (done)
            _worker.join();
        else
            _worker.detach();
    }
    std::lock_guard lock(_musicLock);
    _renders.reset();
    _trackSamples.reset();
    _track = -1;
    _playing = false;
}

void MixerAudio::FreeChunks() {
    for (auto& [name, effect] : _chunks)
        if (effect.chunk) Mix_FreeChunk(effect.chunk);
    _chunks.clear();
}

std::string MixerAudio::DriverName() const {
    const char* name = _open ? SDL_GetCurrentAudioDriver() : nullptr;
    return name ? name : "";
}

void MixerAudio::WaitUntilRendered(bool music) {
    std::shared_ptr<Renders> renders;
    {
        std::lock_guard lock(_musicLock);
        renders = _renders;
    }
    if (!renders) return;
    std::unique_lock lock(renders->lock);
    renders->changed.wait(lock, [&] { return music ? renders->musicDone : renders->effectsDone; });
}

// ---------------------------------------------------------------------------------------------------
// Rendering (worker thread): pure computation on the shared state, no mixer calls.

void MixerAudio::RenderAll(std::shared_ptr<Renders> renders) {
    const game::SoundSynth* synth = renders->synth.get();
    for (const std::string& name : renders->effectNames) {
        if (renders->stop || !synth) break;
        std::shared_ptr<std::vector<int16_t>> samples;
        try {
            samples = std::make_shared<std::vector<int16_t>>(ToDeviceFormat(synth->Clip(name)));
        } catch (const std::exception& e) {
            engine::Log::Error("Audio: sound clip \"" + name + "\" could not be rendered: " + e.what());
            continue;
        }
        if (samples->empty()) continue;
        std::lock_guard lock(renders->lock);
        renders->effects[name] = std::move(samples);
    }
    {
        std::lock_guard lock(renders->lock);
        renders->effectsDone = true;
    }
    renders->changed.notify_all();

    while (!renders->stop && synth) {
        int next = -1;
        {
            std::lock_guard lock(renders->lock);
            auto pending = [&](int i) {
                const Renders::Track& track = renders->tracks[static_cast<size_t>(i)];
                return !track.samples && !track.failed;
            };
            if (renders->wantedTrack >= 0 && pending(renders->wantedTrack)) next = renders->wantedTrack;
            for (int i = 0; next < 0 && i < static_cast<int>(renders->tracks.size()); ++i)
                if (pending(i)) next = i;
        }
        if (next < 0) break;
        std::shared_ptr<std::vector<int16_t>> samples;
        try {
            samples = std::make_shared<std::vector<int16_t>>(ToDeviceFormat(synth->Music(next)));
        } catch (const std::exception& e) {
            engine::Log::Error("Audio: music track " + std::to_string(next) + " could not be rendered: " + e.what());
        }
        std::lock_guard lock(renders->lock);
        Renders::Track& track = renders->tracks[static_cast<size_t>(next)];
        if (samples && !samples->empty()) {
            track.seconds = static_cast<float>(samples->size() / DeviceChannels) / SampleRate;
            track.samples = std::move(samples);
        } else {
            track.failed = true;
        }
    }
    {
        std::lock_guard lock(renders->lock);
        renders->effectsDone = renders->musicDone = true;
    }
    renders->changed.notify_all();
}

// ---------------------------------------------------------------------------------------------------
// Effects

void MixerAudio::SetEffectsVolume(float volume) { _effectsVolume = Clamp01(volume); }

void MixerAudio::PlayEffect(std::string_view clip, float volumeScale) {
    if (!_open) return;
    auto it = _chunks.find(clip);
    if (it == _chunks.end()) {
        std::shared_ptr<const std::vector<int16_t>> samples;
        {
            std::lock_guard lock(_renders->lock);
            auto found = _renders->effects.find(clip);
            if (found != _renders->effects.end()) samples = found->second;
        }
        // Not rendered yet (or unknown): this play is skipped.
        if (!samples) return;
        Effect effect;
        effect.chunk = Mix_QuickLoad_RAW(reinterpret_cast<Uint8*>(const_cast<int16_t*>(samples->data())),
                                         static_cast<Uint32>(samples->size() * sizeof(int16_t)));
        effect.samples = std::move(samples);
        it = _chunks.emplace(std::string(clip), std::move(effect)).first;
    }
    Mix_Chunk* chunk = it->second.chunk;
    if (!chunk) return;
    const int volume = static_cast<int>(std::lround(Clamp01(_effectsVolume * volumeScale) * MIX_MAX_VOLUME));
    if (volume <= 0) return;
    // A free channel, or else the one that has played longest: a new shot matters more than an old tail.
    int channel = Mix_GroupAvailable(-1);
    if (channel < 0) channel = Mix_GroupOldest(-1);
    if (channel < 0) return;
    Mix_Volume(channel, volume);
    Mix_PlayChannel(channel, chunk, 0);
}

// ---------------------------------------------------------------------------------------------------
// Music (main thread side)

void MixerAudio::SetMusicClip(std::string_view clip) {
    std::lock_guard lock(_musicLock);
    _clip = std::string(clip);
    _track = -1;
    for (size_t i = 0; i < _trackNames.size(); ++i)
        if (_trackNames[i] == clip) _track = static_cast<int>(i);
    if (_track < 0 && !clip.empty() && !_trackNames.empty())
        engine::Log::Warning("Audio: no music track named \"" + _clip + "\"");
    _trackSamples.reset();
    if (_renders) {
        std::lock_guard renders(_renders->lock);
        _renders->wantedTrack = _track;
    }
    _frame = 0;
    _playing = false;
}

std::string MixerAudio::MusicClip() const {
    std::lock_guard lock(_musicLock);
    return _clip;
}

void MixerAudio::PlayMusic() {
    std::lock_guard lock(_musicLock);
    if (!_enabled || _clip.empty()) return;
    _frame = 0;
    _playing = true;
}

void MixerAudio::StopMusic() {
    std::lock_guard lock(_musicLock);
    _playing = false;
    _frame = 0;
}

bool MixerAudio::MusicPlaying() const {
    std::lock_guard lock(_musicLock);
    return _playing;
}

void MixerAudio::SetMusicLoop(bool loop) {
    std::lock_guard lock(_musicLock);
    _loop = loop;
}

bool MixerAudio::MusicLoop() const {
    std::lock_guard lock(_musicLock);
    return _loop;
}

float MixerAudio::MusicVolume() const {
    std::lock_guard lock(_musicLock);
    return _musicVolume;
}

void MixerAudio::SetMusicVolume(float volume) {
    std::lock_guard lock(_musicLock);
    _musicVolume = Clamp01(volume);
}

float MixerAudio::MusicPosition() const {
    std::lock_guard lock(_musicLock);
    return _playing ? static_cast<float>(_frame) / SampleRate : 0.0f;
}

float MixerAudio::MusicClipLength() const {
    std::lock_guard lock(_musicLock);
    if (_track < 0 || !_renders) return 0;
    std::lock_guard renders(_renders->lock);
    const Renders::Track& track = _renders->tracks[static_cast<size_t>(_track)];
    return track.failed ? 0 : track.seconds;
}

void MixerAudio::SetMusicEnabled(bool enabled) {
    std::lock_guard lock(_musicLock);
    _enabled = enabled;
    if (!enabled) {
        _playing = false;
        _frame = 0;
    }
}

bool MixerAudio::MusicEnabled() const {
    std::lock_guard lock(_musicLock);
    return _enabled;
}

// ---------------------------------------------------------------------------------------------------
// Music (audio thread)

void MixerAudio::MixMusic(void* self, uint8_t* stream, int bytes) {
    static_cast<MixerAudio*>(self)->Mix(reinterpret_cast<int16_t*>(stream),
                                        static_cast<size_t>(bytes) / (sizeof(int16_t) * DeviceChannels));
}

void MixerAudio::Mix(int16_t* out, size_t frames) {
    std::lock_guard lock(_musicLock);
    if (!_playing || _track < 0 || !_renders) return;
    if (!_trackSamples) {
        std::lock_guard renders(_renders->lock);
        _trackSamples = _renders->tracks[static_cast<size_t>(_track)].samples;
    }
    // Still rendering: the clip starts from its beginning once it is ready.
    if (!_trackSamples) return;
    const std::vector<int16_t>& samples = *_trackSamples;
    const size_t length = samples.size() / DeviceChannels;
    const float volume = _musicVolume;
    for (size_t i = 0; i < frames; ++i) {
        if (_frame >= length) {
            if (!_loop) {
                _playing = false;
                _frame = 0;
                break;
            }
            _frame = 0;
        }
        for (size_t c = 0; c < DeviceChannels; ++c) {
            const size_t at = i * DeviceChannels + c;
            const float mixed = out[at] + samples[_frame * DeviceChannels + c] * volume;
            out[at] = static_cast<int16_t>(std::clamp(mixed, -32768.0f, 32767.0f));
        }
        ++_frame;
    }
}

}  // namespace app
