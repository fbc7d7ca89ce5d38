/*
 * Produces one waveform sample per call from a phase counted in cycles, which Next reads, shapes
 * by wave type and then advances by the limited increment. Saw and pulse edges are smoothed by
 * PolyBlep, while sine and FM read one shared table. The noise types ignore the phase and draw
 * from the seeded random source, some of them filtering it through state kept between calls.
 */
#include "presentation/SynthOscillator.h"

#include <array>
#include <cmath>

namespace game {

namespace {

constexpr int sineSize = 4096;

const std::array<float, sineSize + 1>& SineTable() {
    // The extra entry at the end lets Sine interpolate from index 4095 without wrapping.
    static const std::array<float, sineSize + 1> table = [] {
        std::array<float, sineSize + 1> values{};
        for (int i = 0; i <= sineSize; ++i) values[i] = static_cast<float>(std::sin(2.0 * M_PI * i / sineSize));
        return values;
    }();
    return table;
}

// Residual that rounds off a unit step at phase 0 over one sample (polynomial band-limited step).
inline float PolyBlep(float t, float dt) {
    // With dt 0.1, t 0.05 gives -0.25 and t 0.95 gives 0.25; a dt of 0 takes neither branch, so
    // nothing divides by zero.
    if (t < dt) {
        t /= dt;
        return t + t - t * t - 1.0f;
    }
    if (t > 1.0f - dt) {
        t = (t - 1.0f) / dt;
        return t * t + t + t + 1.0f;
    }
    return 0.0f;
}

inline float Wrap(float phase) { return phase - std::floor(phase); }

}  // namespace

SynthOscillator::SynthOscillator(SynthWave wave, uint64_t seed, float startPhase)
    : _wave(wave), _random(seed), _phase(Wrap(startPhase)) {}

float SynthOscillator::Sine(float phase) {
    const auto& table = SineTable();
    float position = Wrap(phase) * sineSize;
    int index = static_cast<int>(position);
    // Wrap can round a tiny negative phase up to exactly 1, and index 4096 would make the lookup
    // below read past the table.
    if (index >= sineSize) index = sineSize - 1;
    float fraction = position - static_cast<float>(index);
    return table[index] + (table[index + 1] - table[index]) * fraction;
}

bool SynthOscillator::IsNoise(SynthWave wave) {
    return wave == SynthWave::Noise || wave == SynthWave::Pink || wave == SynthWave::Brown ||
           wave == SynthWave::Crackle;
}

float SynthOscillator::Next(float increment, float fmIndex) {
    // Keep the step below Nyquist: a sweep that overshoots must not fold back down.
    float dt = increment < 0.49f ? (increment > 0 ? increment : 0) : 0.49f;
    float t = _phase;
    float out = 0;
    switch (_wave) {
        case SynthWave::Sine: out = Sine(t); break;
        case SynthWave::Triangle: out = 1.0f - 4.0f * std::fabs(t - 0.5f); break;
        case SynthWave::Saw: out = 2.0f * t - 1.0f - PolyBlep(t, dt); break;
        case SynthWave::Square:
        case SynthWave::Pulse: {
            float width = _wave == SynthWave::Square ? 0.5f : _width;
            // The second residual is shifted so that the falling edge at t = width lands on its
            // phase 0.
            out = (t < width ? 1.0f : -1.0f) + PolyBlep(t, dt) - PolyBlep(Wrap(t + 1.0f - width), dt);
            // At width 0.25 the mean is 0.25 - 0.75 = -0.5, exactly what is subtracted.
            out -= 2.0f * width - 1.0f;  // a narrow pulse carries DC; remove it at the source
            break;
        }
        case SynthWave::Fm: {
            float modulator = Sine(_modPhase);
            // The index is in radians, so dividing by 2 pi converts it to cycles.
            out = Sine(t + fmIndex * (1.0f / (2.0f * static_cast<float>(M_PI))) * modulator);
            _modPhase = Wrap(_modPhase + dt * _fmRatio);
            break;
        }
        case SynthWave::Noise: out = _random.Bipolar(); break;
        case SynthWave::Pink: {
            // Three one-pole filters summed approximate a -3 dB/octave slope.
            float white = _random.Bipolar();
            _b0 = 0.99765f * _b0 + white * 0.0990460f;
            _b1 = 0.96300f * _b1 + white * 0.2965164f;
            _b2 = 0.57000f * _b2 + white * 1.0526913f;
            out = (_b0 + _b1 + _b2 + white * 0.1848f) * 0.25f;
            break;
        }
        case SynthWave::Brown: {
            float white = _random.Bipolar();
            _b0 = (_b0 + 0.02f * white) / 1.02f;
            out = _b0 * 3.5f;
            break;
        }
        case SynthWave::Crackle: {
            float impulse = 0;
            // The density is a chance per sample, so the click rate follows the sample rate.
            if (_random.Unit() < _density) impulse = (_random.Unit() < 0.5f ? -1.0f : 1.0f) * (0.4f + 0.6f * _random.Unit());
            _b0 = _b0 * 0.55f + impulse;
            out = _b0;
            break;
        }
    }
    _phase = Wrap(t + dt);
    return out;
}

}  // namespace game
