#pragma once
// The game's one audio owner. Gameplay and interface code only ever call PlaySound with a clip name; the
// controller decides whether effects are on and hands the clip to the audio sink the front end installed.
// Without a sink (headless runs, tests) nothing is heard, but every play is still counted per clip so the
// console and the tests can see which effects fired.
#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <string_view>

#include "engine/Node.h"

namespace game {

class IAudioSink;

class SoundController : public engine::Component {
public:
    static SoundController* Instance;

    SoundController();
    ~SoundController() override;
    void OnDestroy() override;

    bool soundActive = true;

    void PlaySound(std::string_view clip) { PlaySound(clip, 1.0f); }
    // Plays the clip once at volumeScale if effects are on; otherwise nothing. An empty name is no clip.
    void PlaySound(std::string_view clip, float volumeScale);

    // Not owned; null for silence. The sink must outlive its installation.
    void SetSink(IAudioSink* sink) { _sink = sink; }
    IAudioSink* Sink() const { return _sink; }

    // How often each clip was played (only plays that passed the on/off check count).
    uint64_t PlayCount(std::string_view clip) const;
    uint64_t TotalPlays() const { return _totalPlays; }
    const std::map<std::string, uint64_t, std::less<>>& PlayCounts() const { return _plays; }
    void ResetPlayCounts();

private:
    IAudioSink* _sink = nullptr;
    std::map<std::string, uint64_t, std::less<>> _plays;
    uint64_t _totalPlays = 0;
};

}  // namespace game
