/*
 * Generates blocks of one waveform, chosen at construction, by advancing a phase counted in
 * cycles. For the pitched waves, Fill computes a sample from the phase and then steps it by
 * increments[i] * ratio, which Step holds between 0 and 0.49. The noise waves ignore the pitch and
 * draw from the seeded generator instead. Phases and noise state carry over between calls, so
 * consecutive blocks join up.
 */
#include "synth/SynthOscillator.h"

#include <array>
#include <cmath>
#include <numbers>

namespace game {

namespace {

constexpr int sineSize = 4096;

const float* SineTable() {
    // The extra entry closes the cycle, so interpolation can read index + 1 at the last index,
    // 4095.
    static const std::array<float, sineSize + 1> table = [] {
        std::array<float, sineSize + 1> values{};
        for (int i = 0; i <= sineSize; ++i) values[i] = static_cast<float>(std::sin(2.0 * std::numbers::pi * i / sineSize));
        return values;
    }();
    return table.data();
}

// Keeps the step below Nyquist: a sweep that overshoots must not fold back down.
inline float Step(float increment) { return increment < 0.49f ? (increment > 0 ? increment : 0) : 0.49f; }

}  // namespace

SynthOscillator::SynthOscillator(SynthWave wave, uint64_t seed, float startPhase)
    : _wave(wave), _random(seed), _phase(startPhase - std::floor(startPhase)) {}

float SynthOscillator::Sine(float phase) {
    const float* table = SineTable();
    float position = (phase - std::floor(phase)) * sineSize;
    int index = static_cast<int>(position);
    // A tiny negative phase can round to exactly 1.0 once its floor is subtracted; index 4096
    // would then read past the table.
    if (index >= sineSize) index = sineSize - 1;
    return table[index] + (table[index + 1] - table[index]) * (position - static_cast<float>(index));
}

void SynthOscillator::Fill(float* out, int count, const float* increments, float ratio, float fmIndex) {
    const float* table = SineTable();
    float t = _phase;
    // The band-limited step residual (polyBLEP) is written out in each loop: these loops are the
    // synthesiser's hottest code.
    switch (_wave) {
        case SynthWave::Sine:
            for (int i = 0; i < count; ++i) {
                float position = t * sineSize;
                int index = static_cast<int>(position);
                out[i] = table[index] + (table[index + 1] - table[index]) * (position - static_cast<float>(index));
                t += Step(increments[i] * ratio);
                // One subtraction is enough because a step is at most 0.49. It keeps t below 1, so
                // the index above needs no clamp.
                if (t >= 1.0f) t -= 1.0f;
            }
            break;
        case SynthWave::Triangle:
            for (int i = 0; i < count; ++i) {
                out[i] = 1.0f - 4.0f * std::fabs(t - 0.5f);
                t += Step(increments[i] * ratio);
                if (t >= 1.0f) t -= 1.0f;
            }
            break;
        case SynthWave::Saw:
            for (int i = 0; i < count; ++i) {
                float dt = Step(increments[i] * ratio);
                float value = 2.0f * t - 1.0f;
                // Within one step of the wrap, the jump from 1 to -1 is bent so that both sides
                // meet at 0: at t = 0, x is 0 and the value moves from -1 to 0. When dt is 0
                // neither branch is taken, which avoids a division by zero.
                if (t < dt) {
                    float x = t / dt;
                    value -= x + x - x * x - 1.0f;
                } else if (t > 1.0f - dt) {
                    float x = (t - 1.0f) / dt;
                    value -= x * x + x + x + 1.0f;
                }
                out[i] = value;
                t += dt;
                if (t >= 1.0f) t -= 1.0f;
            }
            break;
        case SynthWave::Square:
        case SynthWave::Pulse: {
            const float width = _wave == SynthWave::Square ? 0.5f : _width;
            // With width 0.25 the raw mean is 0.25 - 0.75 = -0.5, which equals this offset.
            const float offset = 2.0f * width - 1.0f;  // a narrow pulse carries DC; remove it at the source
            for (int i = 0; i < count; ++i) {
                float dt = Step(increments[i] * ratio);
                float value = (t < width ? 1.0f : -1.0f) - offset;
                if (t < dt) {
                    float x = t / dt;
                    value += x + x - x * x - 1.0f;
                } else if (t > 1.0f - dt) {
                    float x = (t - 1.0f) / dt;
                    value += x * x + x + x + 1.0f;
                }
                // The falling edge sits at width, so u is the phase since that edge and its
                // correction has the opposite sign. Width 0.25 and t 0.24 give u 0.99, just before
                // the edge.
                float u = t - width;
                if (u < 0) u += 1.0f;
                if (u < dt) {
                    float x = u / dt;
                    value -= x + x - x * x - 1.0f;
                } else if (u > 1.0f - dt) {
                    float x = (u - 1.0f) / dt;
                    value -= x * x + x + x + 1.0f;
                }
                out[i] = value;
                t += dt;
                if (t >= 1.0f) t -= 1.0f;
            }
            break;
        }
        case SynthWave::Fm: {
            // Converts radians to cycles: an index of 2 pi shifts the carrier by up to one whole
            // cycle.
            const float depth = fmIndex * (1.0f / (2.0f * std::numbers::pi_v<float>));
            float m = _modPhase;
            for (int i = 0; i < count; ++i) {
                float dt = Step(increments[i] * ratio);
                float position = m * sineSize;
                int index = static_cast<int>(position);
                float modulator = table[index] + (table[index + 1] - table[index]) * (position - static_cast<float>(index));
                float carrier = t + depth * modulator;
                carrier -= std::floor(carrier);
                position = carrier * sineSize;
                index = static_cast<int>(position);
                if (index >= sineSize) index = sineSize - 1;
                out[i] = table[index] + (table[index + 1] - table[index]) * (position - static_cast<float>(index));
                t += dt;
                if (t >= 1.0f) t -= 1.0f;
                m += dt * _fmRatio;
                // Unlike a single subtraction, floor copes with a step longer than a cycle, such
                // as 0.3 * 4.
                m -= std::floor(m);
            }
            _modPhase = m;
            break;
        }
        case SynthWave::Noise:
            for (int i = 0; i < count; ++i) out[i] = _random.Bipolar();
            break;
        case SynthWave::Pink:
            // Three one-pole filters summed approximate a -3 dB/octave slope.
            for (int i = 0; i < count; ++i) {
                float white = _random.Bipolar();
                _b0 = 0.99765f * _b0 + white * 0.0990460f;
                _b1 = 0.96300f * _b1 + white * 0.2965164f;
                _b2 = 0.57000f * _b2 + white * 1.0526913f;
                out[i] = (_b0 + _b1 + _b2 + white * 0.1848f) * 0.25f;
            }
            break;
        case SynthWave::Brown:
            for (int i = 0; i < count; ++i) {
                // The division leaks the sum back towards 0, so the random walk cannot drift off:
                // starting from 0, _b0 stays within -1..1.
                _b0 = (_b0 + 0.02f * _random.Bipolar()) / 1.02f;
                out[i] = _b0 * 3.5f;
            }
            break;
        case SynthWave::Crackle:
            for (int i = 0; i < count; ++i) {
                float impulse = 0;
                // _density is the chance per sample: 441 impulses a second at 44100 Hz make 0.01.
                if (_random.Unit() < _density)
                    impulse = (_random.Unit() < 0.5f ? -1.0f : 1.0f) * (0.4f + 0.6f * _random.Unit());
                // An impulse of 1 dies away as 0.55, 0.3025 and so on.
                _b0 = _b0 * 0.55f + impulse;
                out[i] = _b0;
            }
            break;
    }
    _phase = t;
}

}  // namespace game
