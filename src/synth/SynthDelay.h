#pragma once
// A stereo ping-pong echo: each repeat crosses to the other side and loses some treble, which spreads an
// arpeggio or a chime across the stereo field without muddying it.
#include <cstddef>
#include <vector>

namespace game {

struct SynthDelaySettings {
    float mix = 0;          // level of the echoes; 0 is no delay
    float time = 0.3f;      // seconds between repeats
    float feedback = 0.35f; // 0..0.9
    float damping = 0.3f;   // treble lost per repeat, 0..0.95
};

class SynthDelay {
public:
    SynthDelay(const SynthDelaySettings& settings, float sampleRate);

    // Replaces count samples of input with the echoes alone.
    void Process(float* left, float* right, size_t count);

    // How long the echoes take to fall by 60 dB.
    static float TailSeconds(const SynthDelaySettings& settings);

private:
    std::vector<float> _left, _right;
    size_t _position = 0;
    float _feedback, _damping;
    float _lowLeft = 0, _lowRight = 0;
};

}  // namespace game
