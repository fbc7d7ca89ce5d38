/*
 * Runs two ring buffers of equal length that share one position and feed each other through a
 * one-pole low-pass; this state carries over between Process calls.
 */
#include "synth/SynthDelay.h"

#include <algorithm>
#include <cmath>

namespace game {

SynthDelay::SynthDelay(const SynthDelaySettings& settings, float sampleRate)
    : _feedback(std::clamp(settings.feedback, 0.0f, 0.9f)), _damping(std::clamp(settings.damping, 0.0f, 0.95f)) {
    // At least one sample, so Process has a slot to read; 0.3 s at 44100 Hz gives 13230.
    size_t length = std::max<size_t>(1, static_cast<size_t>(std::lround(settings.time * sampleRate)));
    _left.assign(length, 0.0f);
    _right.assign(length, 0.0f);
}

void SynthDelay::Process(float* left, float* right, size_t count) {
    float* bufferLeft = _left.data();
    float* bufferRight = _right.data();
    const size_t length = _left.size();
    for (size_t i = 0; i < count; ++i) {
        // Read before the slot is overwritten, so an echo is exactly length samples old.
        float echoLeft = bufferLeft[_position];
        float echoRight = bufferRight[_position];
        _lowLeft = echoLeft + _damping * (_lowLeft - echoLeft);
        _lowRight = echoRight + _damping * (_lowRight - echoRight);
        // The input enters on the left only; the feedback crossing sides makes the ping-pong.
        bufferLeft[_position] = (left[i] + right[i]) * 0.5f + _lowRight * _feedback;
        bufferRight[_position] = _lowLeft * _feedback;
        if (++_position == length) _position = 0;
        left[i] = echoLeft;
        right[i] = echoRight;
    }
}

float SynthDelay::TailSeconds(const SynthDelaySettings& settings) {
    // The floor keeps the logarithm finite. Feedback 0.35 needs about 6.6 repeats to fall 60 dB,
    // so 0.3 s gives roughly 2.27 s.
    float feedback = std::clamp(settings.feedback, 0.01f, 0.9f);
    // -60 dB is a factor of 1000.
    return settings.time * (1.0f + std::log(1000.0f) / -std::log(feedback));
}

}  // namespace game
