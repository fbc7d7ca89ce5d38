#pragma once
// The loudness shape of one note: a soft (S-curved) attack, an optional hold, an exponential-looking
// decay to the sustain level, the sustain while the note is held, and a release to silence. Decays and
// releases are normalised exponentials that land exactly on their target, so a note always ends at 0.
#include <cstdint>

namespace game {

struct SynthEnvelopeSettings {
    float attack = 0.005f;   // seconds
    float hold = 0;          // seconds at full level after the attack
    float decay = 0.2f;      // seconds to fall to the sustain level
    float sustain = 0;       // 0..1
    float release = 0.05f;   // seconds from the end of the note to silence
    float curve = 4;         // how quickly decays fall at first; near 0 is a straight line
};

class SynthEnvelope {
public:
    SynthEnvelope(const SynthEnvelopeSettings& settings, float gateSeconds, float sampleRate);

    float Next();
    // The next count levels.
    void Fill(float* out, int count);
    // Samples until the envelope is silent for good.
    int64_t Length() const { return _gate + _release; }

private:
    float Shape(float y) const;

    int64_t _attack, _hold, _decay, _gate, _release;
    float _sustain;
    float _curveEnd;  // e^-curve, the raw value a decay ends on
    float _ratio;     // per-sample factor of a decay
    float _releaseRatio;
    float _level = 0;
    float _releaseFrom = 0;
    float _y = 1;
    int64_t _n = 0;
    bool _linear;
};

}  // namespace game
