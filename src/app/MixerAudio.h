#pragma once
// The desktop's audio: the sound controller's two channels over the mixer. Effects play on a pool of
// mixer channels so rapid shots overlap; music is mixed by our own callback hooked into the mixer, which
// gives an exact play position, a loop flag that can change mid-clip and a volume per sample.
//
// Every clip is synthesised from the sound definitions. Opening the device starts a worker thread that
// renders the effects first, so the first shot never waits for a render on the main thread; an effect
// asked for before it is ready is skipped. Music is never held whole: the worker measures a track's
// level once, when the track is first asked for (measuring synthesises all of it), and then synthesises
// the playing track a couple of seconds ahead of the mixer in short blocks; music starts as soon as its
// track is measured and its first blocks are ready.
//
// Without a sound card the device is opened on the dummy driver, so everything behaves the same and
// nothing is heard; SDL_AUDIODRIVER=disk with SDL_DISKAUDIOFILE writes the mixed output to a raw file.
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "presentation/IAudioSink.h"

struct Mix_Chunk;

namespace app {

class MixerAudio final : public game::IAudioSink {
public:
    static constexpr int SampleRate = 44100;
    static constexpr int EffectChannels = 32;

    MixerAudio();
    ~MixerAudio() override;
    MixerAudio(const MixerAudio&) = delete;
    MixerAudio& operator=(const MixerAudio&) = delete;

    // Opens the device (falling back to the dummy driver) and starts rendering. Returns false, with an
    // error in the log, only when not even the dummy driver opens; the sink then stays silent.
    bool Open();
    void Close();
    bool IsOpen() const { return _open; }
    // The audio driver in use ("dummy" after the fallback); empty while closed.
    std::string DriverName() const;
    // Blocks until every effect (and, with music, every track: this also has the tracks nobody asked for
    // measured) is rendered or rendering gave up.
    void WaitUntilRendered(bool music);
    // Track names in the definitions' order: the names SetMusicClip accepts.
    const std::vector<std::string>& MusicTrackNames() const { return _trackNames; }

    void PlayEffect(std::string_view clip, float volumeScale) override;
    float EffectsVolume() const override { return _effectsVolume; }
    void SetEffectsVolume(float volume) override;

    void SetMusicClip(std::string_view clip) override;
    std::string MusicClip() const override;
    void PlayMusic() override;
    void StopMusic() override;
    bool MusicPlaying() const override;
    void SetMusicLoop(bool loop) override;
    bool MusicLoop() const override;
    float MusicVolume() const override;
    void SetMusicVolume(float volume) override;
    float MusicPosition() const override;
    float MusicClipLength() const override;
    void SetMusicEnabled(bool enabled) override;
    bool MusicEnabled() const override;

private:
    struct Effect {
        std::shared_ptr<const std::vector<int16_t>> samples;  // device format: 44.1 kHz, 16-bit, stereo
        Mix_Chunk* chunk = nullptr;                            // made on first play
    };
    struct Renders;

    static void MixMusic(void* self, uint8_t* stream, int bytes);
    void Mix(int16_t* out, size_t frames);
    static void RenderAll(std::shared_ptr<Renders> renders);
    void FreeChunks();
    void RestartMusicFeed(bool wanted);

    bool _open = false;
    float _effectsVolume = 1;
    // Main thread only: the chunks made so far, by clip name.
    std::map<std::string, Effect, std::less<>> _chunks;

    // What the worker rendered. Shared with it, so closing never waits for a track still being rendered:
    // the worker is left to finish on its own and nothing of this object is touched by it.
    std::shared_ptr<Renders> _renders;
    std::thread _worker;
    std::vector<std::string> _trackNames;

    // The music channel, shared with the audio thread's callback. Lock order: this, then the renders.
    mutable std::mutex _musicLock;
    std::string _clip;
    int _track = -1;  // index of _clip among the tracks, -1 when unknown or none
    size_t _frame = 0;
    bool _playing = false;
    bool _loop = false;
    bool _enabled = true;
    float _musicVolume = 1;
};

}  // namespace app
