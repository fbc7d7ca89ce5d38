/*
 * Finishes a stereo pair of float channels in place: filtering, fading, scaling, limiting and
 * measuring. Both channels are sized together by the constructor, and the loops that index left
 * and right together rely on the lengths staying equal. The steps affect one another: RemoveDc
 * shifts sample values, so it belongs before the fades that bring the ends to zero, and Peak is
 * worth reading after both when Scale is to hit a target level.
 */
#include "synth/SynthBuffer.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace game {

SynthBuffer::SynthBuffer(size_t frames, float rate) : sampleRate(rate), left(frames, 0.0f), right(frames, 0.0f) {}

void SynthBuffer::RemoveDc() {
    const size_t frames = Frames();
    if (frames == 0) return;
    // Feedback factor of the high-pass, just under 1: at 44100 Hz it is 1 - 62.83 / 44100, about
    // 0.9986. A lower sample rate moves it further from 1 to keep the same cutoff.
    const float r = 1.0f - 2.0f * std::numbers::pi_v<float> * 10.0f / sampleRate;
    for (auto* channel : {&left, &right}) {
        float previousIn = 0, previousOut = 0;
        double sum = 0;
        float* data = channel->data();
        for (size_t i = 0; i < frames; ++i) {
            // The difference cancels a constant input, while the feedback term preserves the
            // audible movement. The raw input has to be saved before data[i] is overwritten, since
            // the next sample needs it.
            float out = data[i] - previousIn + r * previousOut;
            previousIn = data[i];
            previousOut = out;
            data[i] = out;
            sum += out;
        }
        double mean = sum / static_cast<double>(frames);
        // Take the mean out in the shape of a Hann window (area frames / 2): a sub-audible hump that keeps
        // both ends untouched.
        // The window's cosine by rotation rather than a cosine call per sample (tracks are millions long).
        const double step = 2.0 * std::numbers::pi / static_cast<double>(frames);
        const double stepCos = std::cos(step), stepSin = std::sin(step);
        // Starting half a step in samples the window symmetrically. Over the full turn the cosines
        // sum to zero for two or more frames, so the weights 1 - c average 1 and exactly the mean
        // is taken out, up to rounding.
        double c = std::cos(step * 0.5), s = std::sin(step * 0.5);
        float* samples = channel->data();
        for (size_t i = 0; i < frames; ++i) {
            samples[i] -= static_cast<float>(mean * (1.0 - c));
            // The new cosine waits in nextC because the sine update still needs the old one.
            double nextC = c * stepCos - s * stepSin;
            s = s * stepCos + c * stepSin;
            c = nextC;
        }
    }
}

void SynthBuffer::FadeIn(double seconds) {
    // At least one sample and at most the whole buffer, so an empty buffer is left alone. With n =
    // 4 the gains are 0, 0.146, 0.5 and 0.854.
    size_t n = std::min(Frames(), static_cast<size_t>(std::max(1.0, seconds * sampleRate)));
    for (size_t i = 0; i < n; ++i) {
        float g = static_cast<float>(0.5 - 0.5 * std::cos(std::numbers::pi * static_cast<double>(i) /
                                                          static_cast<double>(n)));
        left[i] *= g;
        right[i] *= g;
    }
}

void SynthBuffer::FadeOut(double seconds) {
    const size_t frames = Frames();
    size_t n = std::min(frames, static_cast<size_t>(std::max(1.0, seconds * sampleRate)));
    for (size_t i = 0; i < n; ++i) {
        // i counts back from the last sample, which gets gain 0.
        float g = static_cast<float>(0.5 - 0.5 * std::cos(std::numbers::pi * static_cast<double>(i) /
                                                          static_cast<double>(n)));
        left[frames - 1 - i] *= g;
        right[frames - 1 - i] *= g;
    }
}

void SynthBuffer::Scale(float gain) {
    for (float& s : left) s *= gain;
    for (float& s : right) s *= gain;
}

float SynthBuffer::Peak() const {
    float peak = 0;
    for (float s : left) peak = std::max(peak, std::fabs(s));
    for (float s : right) peak = std::max(peak, std::fabs(s));
    return peak;
}

float SynthBuffer::Rms() const {
    if (Frames() == 0) return 0;
    double sum = 0;
    for (float s : left) sum += double(s) * s;
    for (float s : right) sum += double(s) * s;
    return static_cast<float>(std::sqrt(sum / (2.0 * static_cast<double>(Frames()))));
}

void SynthBuffer::SoftLimit(float threshold, float ceiling) {
    const float range = ceiling - threshold;
    for (auto* channel : {&left, &right})
        for (float& s : *channel) {
            float magnitude = std::fabs(s);
            if (magnitude <= threshold) continue;
            // Above the threshold, tanh squeezes the excess into the range left below the ceiling.
            // With threshold 0.8 and ceiling 1, a sample of 1 gives over = 1 and comes out near
            // 0.952. The curve's slope is 1 at the threshold, so there is no corner.
            float over = (magnitude - threshold) / range;
            float shaped = threshold + range * std::tanh(over);
            s = s < 0 ? -shaped : shaped;
        }
}

}  // namespace game
