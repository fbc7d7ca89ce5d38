/*
 * Filters a sound sample by sample with a two-state resonant filter, whose coefficients SetCutoff
 * can recompute between samples because the two states are left untouched.
 */
#include "presentation/SynthFilter.h"

#include <algorithm>
#include <cmath>

namespace game {

SynthFilter::SynthFilter(SynthFilterType type, float cutoffHz, float q, float sampleRate)
    : _type(type), _sampleRate(sampleRate), _k(1.0f / std::max(0.1f, q)) {
    SetCutoff(cutoffHz);
}

void SynthFilter::SetCutoff(float cutoffHz) {
    // The upper clamp stays below half the sample rate, where the tangent would blow up: at 48000
    // Hz the cutoff stops at 21600.
    float fc = std::clamp(cutoffHz, 10.0f, _sampleRate * 0.45f);
    float g = std::tan(static_cast<float>(M_PI) * fc / _sampleRate);
    _a1 = 1.0f / (1.0f + g * (g + _k));
    _a2 = g * _a1;
    _a3 = g * _a2;
}

float SynthFilter::Process(float input) {
    if (_type == SynthFilterType::None) return input;
    float v3 = input - _s2;
    float v1 = _a1 * _s1 + _a2 * v3;
    float v2 = _s2 + _a2 * _s1 + _a3 * v3;
    _s1 = 2.0f * v1 - _s1;
    _s2 = 2.0f * v2 - _s2;
    switch (_type) {
        case SynthFilterType::Lowpass: return v2;
        case SynthFilterType::Highpass: return input - _k * v1 - v2;
        case SynthFilterType::Bandpass: return v1 * _k;  // unity gain at the centre
        default: return input;
    }
}

}  // namespace game
