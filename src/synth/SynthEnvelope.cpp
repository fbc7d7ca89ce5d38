/*
 * Produces a note's level sample by sample from a running counter. Stage lengths are fixed in
 * whole samples by the constructor, and Fill picks the stage from the counter, with the gate
 * taking priority over the others. Counter, level and decay value persist between calls, so the
 * block sizes a caller chooses do not alter the result.
 */
#include "synth/SynthEnvelope.h"

#include <algorithm>
#include <cmath>

namespace game {

SynthEnvelope::SynthEnvelope(const SynthEnvelopeSettings& settings, float gateSeconds, float sampleRate)
    : _attack(std::max<int64_t>(1, std::llround(settings.attack * sampleRate))),
      _hold(std::llround(settings.hold * sampleRate)),
      _decay(std::max<int64_t>(1, std::llround(settings.decay * sampleRate))),
      _gate(std::max<int64_t>(1, std::llround(gateSeconds * sampleRate))),
      _release(std::max<int64_t>(1, std::llround(settings.release * sampleRate))),
      _sustain(settings.sustain),
      _linear(settings.curve < 0.01f) {
    // A curve of 0 would make _curveEnd 1 and Shape divide by zero, so linear envelopes use a
    // stand-by value of 1.
    float curve = _linear ? 1.0f : settings.curve;
    _curveEnd = std::exp(-curve);
    _ratio = std::exp(-curve / static_cast<float>(_decay));
    _releaseRatio = std::exp(-curve / static_cast<float>(_release));
}

// Maps the raw fall from 1 to e^-curve onto 1 to 0. With curve 4, halfway through y is 0.135 and
// the result about 0.119.
float SynthEnvelope::Shape(float y) const { return (y - _curveEnd) / (1.0f - _curveEnd); }

float SynthEnvelope::Next() {
    float level;
    Fill(&level, 1);
    return level;
}

void SynthEnvelope::Fill(float* out, int count) {
    for (int i = 0; i < count; ++i) {
        const int64_t n = _n++;
        if (n < _gate) {
            if (n < _attack) {
                float x = static_cast<float>(n) / static_cast<float>(_attack);
                _level = x * x * (3.0f - 2.0f * x);
            } else if (n < _attack + _hold) {
                _level = 1.0f;
            } else if (n < _attack + _hold + _decay) {
                const int64_t k = n - _attack - _hold;
                float x;
                if (_linear) {
                    x = 1.0f - static_cast<float>(k) / static_cast<float>(_decay);
                } else {
                    // _y serves both decay and release, so each restarts it at its first sample.
                    if (k == 0) _y = 1.0f;
                    x = Shape(_y);
                    _y *= _ratio;
                }
                _level = _sustain + (1.0f - _sustain) * (x > 0 ? x : 0.0f);
            } else {
                _level = _sustain;
            }
            out[i] = _level;
            continue;
        }
        const int64_t k = n - _gate;
        if (k == 0) {
            // The release starts from the level last reached, so a gate that ends during the
            // attack or decay causes no jump.
            _releaseFrom = _level;
            _y = 1.0f;
        }
        if (k >= _release) {
            out[i] = 0.0f;
            continue;
        }
        float x = _linear ? 1.0f - static_cast<float>(k) / static_cast<float>(_release) : Shape(_y);
        _y *= _releaseRatio;
        out[i] = _releaseFrom * (x > 0 ? x : 0.0f);
    }
}

}  // namespace game
