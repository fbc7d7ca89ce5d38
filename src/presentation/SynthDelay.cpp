#include "presentation/SynthDelay.h"

#include <algorithm>
#include <cmath>

namespace game {

SynthDelay::SynthDelay(const SynthDelaySpec& spec, float sampleRate)
    : _feedback(std::clamp(spec.feedback, 0.0f, 0.9f)), _damping(std::clamp(spec.damping, 0.0f, 0.95f)) {
    size_t length = std::max<size_t>(1, static_cast<size_t>(std::lround(spec.time * sampleRate)));
    _left.assign(length, 0.0f);
    _right.assign(length, 0.0f);
}

void SynthDelay::Process(float inLeft, float inRight, float& outLeft, float& outRight) {
    float left = _left[_position];
    float right = _right[_position];
    _lowLeft = left + _damping * (_lowLeft - left);
    _lowRight = right + _damping * (_lowRight - right);
    // The input enters on the left only; the feedback crossing sides makes the ping-pong.
    _left[_position] = (inLeft + inRight) * 0.5f + _lowRight * _feedback;
    _right[_position] = _lowLeft * _feedback;
    if (++_position == _left.size()) _position = 0;
    outLeft = left;
    outRight = right;
}

float SynthDelay::TailSeconds(const SynthDelaySpec& spec) {
    float feedback = std::clamp(spec.feedback, 0.01f, 0.9f);
    // Each round trip is two repeats; -60 dB is a factor of 1000.
    return spec.time * (1.0f + std::log(1000.0f) / -std::log(feedback));
}

}  // namespace game
