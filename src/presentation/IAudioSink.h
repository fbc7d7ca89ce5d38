#pragma once
// Where the sound controller's effects end up. The desktop front end implements it over its mixer; the
// game itself never touches an audio device, so it runs the same with or without one.
#include <string_view>

namespace game {

class IAudioSink {
public:
    virtual ~IAudioSink() = default;
    // Plays the named clip once on the effects channel, over any effect still playing; volumeScale is
    // relative to the channel's volume.
    virtual void PlayEffect(std::string_view clip, float volumeScale) = 0;
};

}  // namespace game
