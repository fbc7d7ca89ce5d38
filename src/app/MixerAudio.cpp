#include "app/MixerAudio.h"

#include <SDL.h>
#include <SDL_mixer.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <condition_variable>
#include <deque>
#include <exception>
#include <optional>

#include "engine/Log.h"
#include "synth/SoundSynth.h"

namespace app {

namespace {

constexpr size_t DeviceChannels = 2;
constexpr int ChunkFrames = 1024;
// Music is synthesised this far ahead of the play position, in the stream's blocks.
constexpr size_t MusicAheadFrames = MixerAudio::SampleRate * 2;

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
        size_t frames = 0;
        std::optional<float> gain;  // the level normalisation, once measured
        bool failed = false;
    };
    std::vector<Track> tracks;
    int wantedTrack = -1;  // measured next
    // Measuring a track synthesises all of it, which costs more than playing it; so only the tracks
    // asked for are measured, and the one after the playing track (the music changes tracks in order)
    // once half of it has played, unless someone waits for every track (WaitUntilRendered).
    bool measureAll = false;
    bool effectsDone = false;
    bool musicDone = false;  // every track measured (or failed)
    // The music ahead of the play position: the worker streams `feedTrack` from its start into
    // `feed` (looping at its end); a new generation means start again from the top.
    int feedTrack = -1;
    uint64_t feedGeneration = 0;
    std::deque<int16_t> feed;

    void RestartFeed(int track) {
        feedTrack = track;
        ++feedGeneration;
        feed.clear();
    }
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
            track.frames = static_cast<size_t>(std::ceil(renders->synth->Track(i).Seconds() * SampleRate));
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
        _renders->RestartFeed(_track);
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
        _renders->changed.notify_all();
        // Music goes in short blocks, so the worker stops soon; an effect being rendered finishes first.
        _worker.join();
    }
    std::lock_guard lock(_musicLock);
    _renders.reset();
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
    if (music && !renders->measureAll) {
        renders->measureAll = true;
        renders->changed.notify_all();
    }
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

    // Then, block by block: keep the music ahead of the play position, and with time to spare measure
    // the level of the tracks not measured yet (the one asked for first). Nothing is held but the
    // stream's few seconds.
    struct Measuring {
        int track;
        game::SynthTrackStream stream;
        double squares = 0;
    };
    std::optional<Measuring> measuring;
    std::optional<game::SynthTrackStream> playing;
    int playingTrack = -1;
    uint64_t playingGeneration = 0;
    size_t streamedFrames = 0;  // of the playing track, since it last started from the top
    std::vector<float> left(game::SynthTrackStream::BlockFrames), right(game::SynthTrackStream::BlockFrames);
    std::vector<int16_t> block;
    const auto toSample = [](float value) { return static_cast<int16_t>(std::lrint(std::clamp(value, -1.0f, 1.0f) * 32767.0f)); };
    while (!renders->stop && synth) {
        int feedTrack = -1;
        uint64_t generation = 0;
        size_t buffered = 0;
        std::optional<float> gain;
        int measureNext = -1;
        {
            std::unique_lock lock(renders->lock);
            feedTrack = renders->feedTrack;
            generation = renders->feedGeneration;
            buffered = renders->feed.size() / DeviceChannels;
            const bool feedable = feedTrack >= 0 && !renders->tracks[static_cast<size_t>(feedTrack)].failed;
            if (feedable) gain = renders->tracks[static_cast<size_t>(feedTrack)].gain;
            auto pending = [&](int i) {
                const Renders::Track& track = renders->tracks[static_cast<size_t>(i)];
                return !track.gain && !track.failed;
            };
            if (feedable && pending(feedTrack)) measureNext = feedTrack;
            else if (renders->wantedTrack >= 0 && pending(renders->wantedTrack)) measureNext = renders->wantedTrack;
            bool anyPending = false;
            for (int i = 0; i < static_cast<int>(renders->tracks.size()); ++i) {
                if (!pending(i)) continue;
                anyPending = true;
                if (measureNext < 0 && renders->measureAll) measureNext = i;
            }
            if (measureNext < 0 && feedable && playing && playingTrack == feedTrack) {
                const int after = (feedTrack + 1) % static_cast<int>(renders->tracks.size());
                if (pending(after) && streamedFrames * 2 >= renders->tracks[static_cast<size_t>(feedTrack)].frames)
                    measureNext = after;
            }
            if (!anyPending && !renders->musicDone) {
                renders->musicDone = true;
                lock.unlock();
                renders->changed.notify_all();
                lock.lock();
            }
            const bool feedWanted = feedable && gain && (buffered < MusicAheadFrames || generation != playingGeneration);
            if (!feedWanted && measureNext < 0) {
                // Nothing to do until the mixer has played some of the feed or the music changes.
                renders->changed.wait_for(lock, std::chrono::milliseconds(50));
                continue;
            }
        }
        try {
            if (feedTrack >= 0 && gain && (generation != playingGeneration || playingTrack != feedTrack || !playing)) {
                playing.emplace(synth->Track(feedTrack), static_cast<float>(SampleRate), *gain);
                playingTrack = feedTrack;
                playingGeneration = generation;
                buffered = 0;
                streamedFrames = 0;
            }
            if (playing && gain && buffered < MusicAheadFrames) {
                if (playing->Ended()) playing.emplace(synth->Track(playingTrack), static_cast<float>(SampleRate), *gain);
                const size_t n = playing->Next(left.data(), right.data());
                streamedFrames += n;
                block.resize(n * DeviceChannels);
                for (size_t i = 0; i < n; ++i) {
                    block[i * DeviceChannels] = toSample(left[i]);
                    block[i * DeviceChannels + 1] = toSample(right[i]);
                }
                std::lock_guard lock(renders->lock);
                // The music may have changed meanwhile; then this block belongs to nothing.
                if (renders->feedGeneration == playingGeneration) renders->feed.insert(renders->feed.end(), block.begin(), block.end());
                continue;
            }
            if (measureNext >= 0) {
                if (!measuring || measuring->track != measureNext)
                    measuring.emplace(Measuring{measureNext, game::SynthTrackStream(synth->Track(measureNext), static_cast<float>(SampleRate), 1.0f, false)});
                const size_t n = measuring->stream.Next(left.data(), right.data());
                for (size_t i = 0; i < n; ++i)
                    measuring->squares += static_cast<double>(left[i]) * left[i] + static_cast<double>(right[i]) * right[i];
                if (measuring->stream.Ended()) {
                    const float level = synth->Track(measureNext).GainForRms(static_cast<float>(
                        std::sqrt(measuring->squares / (2.0 * std::max<double>(1, static_cast<double>(measuring->stream.Frames()))))));
                    measuring.reset();
                    std::lock_guard lock(renders->lock);
                    renders->tracks[static_cast<size_t>(measureNext)].gain = level;
                }
            }
        } catch (const std::exception& e) {
            const int track = measureNext >= 0 ? measureNext : feedTrack;
            engine::Log::Error("Audio: music track " + std::to_string(track) + " could not be rendered: " + e.what());
            measuring.reset();
            playing.reset();
            std::lock_guard lock(renders->lock);
            if (track >= 0) renders->tracks[static_cast<size_t>(track)].failed = true;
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
    _frame = 0;
    _playing = false;
    RestartMusicFeed(true);
}

std::string MixerAudio::MusicClip() const {
    std::lock_guard lock(_musicLock);
    return _clip;
}

void MixerAudio::PlayMusic() {
    std::lock_guard lock(_musicLock);
    if (!_enabled || _clip.empty()) return;
    if (_playing || _frame != 0) RestartMusicFeed(false);
    _frame = 0;
    _playing = true;
}

void MixerAudio::RestartMusicFeed(bool wanted) {
    // Caller holds _musicLock. The next play starts from the top: the worker streams it from there.
    if (!_renders) return;
    std::lock_guard renders(_renders->lock);
    if (wanted) _renders->wantedTrack = _track;
    _renders->RestartFeed(_track);
}

void MixerAudio::StopMusic() {
    std::lock_guard lock(_musicLock);
    if (_playing || _frame != 0) RestartMusicFeed(false);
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
    return track.failed ? 0 : static_cast<float>(track.frames) / SampleRate;
}

void MixerAudio::SetMusicEnabled(bool enabled) {
    std::lock_guard lock(_musicLock);
    _enabled = enabled;
    if (!enabled) {
        if (_playing || _frame != 0) RestartMusicFeed(false);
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
    std::lock_guard renders(_renders->lock);
    const Renders::Track& track = _renders->tracks[static_cast<size_t>(_track)];
    // Still being measured or synthesised: the clip starts from its beginning once it is ready.
    if (_renders->feedTrack != _track || track.failed || track.frames == 0) return;
    std::deque<int16_t>& feed = _renders->feed;
    const float volume = _musicVolume;
    for (size_t i = 0; i < frames && feed.size() >= DeviceChannels; ++i) {
        for (size_t c = 0; c < DeviceChannels; ++c) {
            const size_t at = i * DeviceChannels + c;
            const float mixed = out[at] + feed.front() * volume;
            feed.pop_front();
            out[at] = static_cast<int16_t>(std::clamp(mixed, -32768.0f, 32767.0f));
        }
        if (++_frame >= track.frames) {
            _frame = 0;
            if (!_loop) {
                // The feed goes on with the loop's start; a later play wants the top afresh.
                _playing = false;
                _renders->RestartFeed(_track);
                break;
            }
        }
    }
}

}  // namespace app
