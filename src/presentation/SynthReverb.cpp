/*
 * Turns a stereo dry sample into a wet-only stereo reverb sample. Each channel passes its predelay
 * and three all-pass diffusers, then both enter eight feedback lines that are damped, attenuated
 * and mixed into each other. The constructor sizes the buffers; Process runs once per sample and
 * carries its state in those buffers and _damp.
 */
#include "presentation/SynthReverb.h"

#include <algorithm>
#include <cmath>

namespace game {

namespace {

// Mutually prime lengths (samples at 44.1 kHz), spread so no two lines reinforce the same echo.
constexpr int lineLengths[8] = {1123, 1291, 1453, 1601, 1777, 1931, 2083, 2239};
constexpr int diffuserLeft[3] = {142, 379, 107};
constexpr int diffuserRight[3] = {151, 397, 113};

size_t Samples(float lengthAt44k, float sampleRate) {
    return std::max<size_t>(1, static_cast<size_t>(std::lround(lengthAt44k * sampleRate / 44100.0f)));
}

}  // namespace

// Smears an echo without colouring its steady spectrum: from silence, an impulse of 1 comes out at
// once as -0.6, then as 1 - 0.36 = 0.64 one line length later.
float SynthReverb::AllPass::Process(float input) {
    constexpr float g = 0.6f;
    float delayed = line.Read();
    float v = input + g * delayed;
    line.Write(v);
    return delayed - g * v;
}

SynthReverb::SynthReverb(const SynthReverbSpec& spec, float sampleRate) : _damping(std::clamp(spec.damping, 0.0f, 0.95f)) {
    size_t pre = std::max<size_t>(1, static_cast<size_t>(std::lround(spec.predelay * sampleRate)));
    _preLeft.buffer.assign(pre, 0.0f);
    _preRight.buffer.assign(pre, 0.0f);
    float size = std::clamp(spec.size, 0.2f, 3.0f);
    for (int i = 0; i < 3; ++i) {
        _diffuseLeft[i].line.buffer.assign(Samples(diffuserLeft[i] * size, sampleRate), 0.0f);
        _diffuseRight[i].line.buffer.assign(Samples(diffuserRight[i] * size, sampleRate), 0.0f);
    }
    float time = std::max(0.05f, spec.time);
    for (int i = 0; i < lineCount; ++i) {
        size_t length = Samples(lineLengths[i] * size, sampleRate);
        _lines[i].buffer.assign(length, 0.0f);
        // Gives a loss of 60 dB after `time` seconds whatever the line's length: 1123 samples at
        // 44.1 kHz and 1 s yield 10^-0.076, about 0.84 per pass.
        _gains[i] = std::pow(10.0f, -3.0f * static_cast<float>(length) / (time * sampleRate));
    }
}

void SynthReverb::Process(float inLeft, float inRight, float& outLeft, float& outRight) {
    float left = _preLeft.Read();
    float right = _preRight.Read();
    _preLeft.Write(inLeft);
    _preRight.Write(inRight);
    for (int i = 0; i < 3; ++i) {
        left = _diffuseLeft[i].Process(left);
        right = _diffuseRight[i].Process(right);
    }

    float v[lineCount];
    float sum = 0;
    for (int i = 0; i < lineCount; ++i) {
        float out = _lines[i].Read();
        // One-pole low-pass: a higher _damping keeps more of the last value, so highs die faster;
        // at 1 the state would never change.
        _damp[i] = out + _damping * (_damp[i] - out);
        v[i] = _damp[i] * _gains[i];
        sum += v[i];
    }
    // Householder reflection: energy preserving, every line feeds every other.
    float reflect = sum * (2.0f / lineCount);
    float wetLeft = 0, wetRight = 0;
    for (int i = 0; i < lineCount; ++i) {
        float out = _lines[i].Read();
        wetLeft += (i & 1) ? -out : out;
        wetRight += (i & 2) ? -out : out;
        float input = (i & 1) ? right : left;
        _lines[i].Write(v[i] - reflect + input * 0.5f);
    }
    outLeft = wetLeft * 0.35f;
    outRight = wetRight * 0.35f;
}

}  // namespace game
