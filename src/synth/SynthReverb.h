#pragma once
// A stereo room: pre-delay, a few all-pass diffusers per side, then an eight-line feedback delay network
// with a Householder mix and damping in every line, so the tail is dense and smooth instead of the
// metallic ring of a few combs.
#include <cstddef>
#include <vector>

namespace game {

struct SynthReverbSettings {
    float mix = 0;           // wet level added to the dry signal; 0 is no reverb
    float time = 1.5f;       // seconds for the tail to fall by 60 dB
    float size = 1;          // scales the delay lengths: small rooms sound tighter
    float damping = 0.4f;    // 0 bright .. 0.95 dark
    float predelay = 0.015f; // seconds before the first reflection
};

class SynthReverb {
public:
    SynthReverb(const SynthReverbSettings& settings, float sampleRate);

    // Replaces count samples of input with the room's (wet only) answer.
    void Process(float* left, float* right, size_t count);

private:
    static constexpr int lineCount = 8;
    static constexpr int diffuserCount = 3;
    struct Line {
        std::vector<float> buffer;
        size_t position = 0;
    };
    Line _preLeft, _preRight;
    Line _diffuseLeft[diffuserCount], _diffuseRight[diffuserCount];
    Line _lines[lineCount];
    float _gains[lineCount];
    float _damp[lineCount] = {};
    float _damping;
};

}  // namespace game
