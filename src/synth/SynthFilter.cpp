/*
 * Derives three coefficients from a cutoff and Q and steps two state variables per sample; the
 * state survives SetCutoff, so a sweep carries on from the signal already in the filter.
 */
#include "synth/SynthFilter.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace game {

SynthFilter::SynthFilter(SynthFilterType type, float cutoffHz, float q, float sampleRate)
    : _type(type), _sampleRate(sampleRate), _k(1.0f / std::max(0.1f, q)) {
    SetCutoff(cutoffHz);
}

void SynthFilter::SetCutoff(float cutoffHz) {
    // The upper limit keeps tan away from its pole at half the sample rate: at 44100 Hz the cutoff
    // stops at 19845 Hz.
    float fc = std::clamp(cutoffHz, 10.0f, _sampleRate * 0.45f);
    float g = std::tan(std::numbers::pi_v<float> * fc / _sampleRate);
    _a1 = 1.0f / (1.0f + g * (g + _k));
    _a2 = g * _a1;
    _a3 = g * _a2;
}

float SynthFilter::Process(float input) {
    ProcessBlock(&input, 1);
    return input;
}

void SynthFilter::ProcessBlock(float* samples, int count) {
    if (_type == SynthFilterType::None) return;
    const float a1 = _a1, a2 = _a2, a3 = _a3, k = _k;
    float s1 = _s1, s2 = _s2;
    // Relies on the enum order; reordering SynthFilterType would swap the outputs below.
    const int mode = static_cast<int>(_type);
    for (int i = 0; i < count; ++i) {
        float input = samples[i];
        float v3 = input - s2;
        float v1 = a1 * s1 + a2 * v3;
        float v2 = s2 + a2 * s1 + a3 * v3;
        s1 = 2.0f * v1 - s1;
        s2 = 2.0f * v2 - s2;
        // Low-pass, high-pass, or band-pass at unity gain in the centre.
        samples[i] = mode == 1 ? v2 : mode == 2 ? input - k * v1 - v2 : v1 * k;
    }
    _s1 = s1;
    _s2 = s2;
}

}  // namespace game
