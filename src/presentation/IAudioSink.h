#pragma once
// Where the sound controller's sound ends up: an effects channel that plays clips over each other, and a
// music channel that holds one clip at a time. The desktop front end implements it over its mixer; the
// game itself never touches an audio device, so it runs the same with or without one. Clips are named;
// the implementation turns a name into sound (and knows how long it is).
#include <string>
#include <string_view>

namespace game {

class IAudioSink {
public:
    virtual ~IAudioSink() = default;

    // Effects channel.
    // Plays the named clip once, over any effect still playing; volumeScale is relative to the channel's
    // volume. An unknown clip is silence.
    virtual void PlayEffect(std::string_view clip, float volumeScale) = 0;
    virtual float EffectsVolume() const = 0;
    virtual void SetEffectsVolume(float volume) = 0;  // clamped to [0, 1]

    // Music channel.
    // Replaces the clip; whatever played stops and the position goes back to the start.
    virtual void SetMusicClip(std::string_view clip) = 0;
    virtual std::string MusicClip() const = 0;
    // Plays the clip from its beginning. Nothing happens while the channel is disabled or has no clip.
    virtual void PlayMusic() = 0;
    virtual void StopMusic() = 0;
    virtual bool MusicPlaying() const = 0;
    // A looping clip starts over when it ends; otherwise the channel stops. May change while playing.
    virtual void SetMusicLoop(bool loop) = 0;
    virtual bool MusicLoop() const = 0;
    virtual float MusicVolume() const = 0;
    virtual void SetMusicVolume(float volume) = 0;  // clamped to [0, 1]
    // Seconds into the clip while it plays; 0 when stopped.
    virtual float MusicPosition() const = 0;
    // Length of the current clip in seconds; 0 without a clip (or one that cannot be heard).
    virtual float MusicClipLength() const = 0;
    // A disabled channel is silent and ignores PlayMusic; disabling stops the clip.
    virtual void SetMusicEnabled(bool enabled) = 0;
    virtual bool MusicEnabled() const = 0;
};

}  // namespace game
