/*
 * Runs stereo input through chained ring buffers, ending in eight lines that feed back into one
 * another. The constructor sizes the buffers and derives a gain per line from the wanted decay
 * time; Process then overwrites its input with signed sums of the line outputs. Buffers, positions
 * and damping state persist between calls, so a track can be processed in consecutive blocks.
 */
#include "synth/SynthReverb.h"

#include <algorithm>
#include <cmath>

namespace game {

namespace {

// Mutually prime lengths (samples at 44.1 kHz), spread so no two lines reinforce the same echo.
constexpr int lineLengths[8] = {1123, 1291, 1453, 1601, 1777, 1931, 2083, 2239};
constexpr int diffuserLeft[3] = {142, 379, 107};
constexpr int diffuserRight[3] = {151, 397, 113};
constexpr float diffusion = 0.6f;

size_t Samples(float lengthAt44k, float sampleRate) {
    // At least one sample, since Process reads an element before it checks for the wrap.
    return std::max<size_t>(1, static_cast<size_t>(std::lround(lengthAt44k * sampleRate / 44100.0f)));
}

}  // namespace

SynthReverb::SynthReverb(const SynthReverbSettings& settings, float sampleRate)
    : _damping(std::clamp(settings.damping, 0.0f, 0.95f)) {
    size_t pre = std::max<size_t>(1, static_cast<size_t>(std::lround(settings.predelay * sampleRate)));
    _preLeft.buffer.assign(pre, 0.0f);
    _preRight.buffer.assign(pre, 0.0f);
    float size = std::clamp(settings.size, 0.2f, 3.0f);
    for (int i = 0; i < diffuserCount; ++i) {
        _diffuseLeft[i].buffer.assign(Samples(diffuserLeft[i] * size, sampleRate), 0.0f);
        _diffuseRight[i].buffer.assign(Samples(diffuserRight[i] * size, sampleRate), 0.0f);
    }
    float time = std::max(0.05f, settings.time);
    for (int i = 0; i < lineCount; ++i) {
        size_t length = Samples(lineLengths[i] * size, sampleRate);
        _lines[i].buffer.assign(length, 0.0f);
        // Repeated trips must multiply to 10^-3, or -60 dB, after time seconds: at 44100 Hz and 1
        // second, a 2205-sample line gets 10^-0.15, and 20 trips make 10^-3.
        _gains[i] = std::pow(10.0f, -3.0f * static_cast<float>(length) / (time * sampleRate));
    }
}

void SynthReverb::Process(float* left, float* right, size_t count) {
    // Every line's buffer, length and position in plain locals: this loop runs for every sample of a
    // track, and it must stay quick in unoptimised builds too.
    constexpr int allCount = 2 + 2 * diffuserCount + lineCount;
    Line* all[allCount] = {&_preLeft, &_preRight};
    // Left diffusers land on even indices and right ones on odd, which side[k & 1] below depends
    // on.
    for (int d = 0; d < diffuserCount; ++d) {
        all[2 + 2 * d] = &_diffuseLeft[d];
        all[3 + 2 * d] = &_diffuseRight[d];
    }
    for (int l = 0; l < lineCount; ++l) all[2 + 2 * diffuserCount + l] = &_lines[l];
    float* data[allCount];
    size_t length[allCount], position[allCount];
    for (int k = 0; k < allCount; ++k) {
        data[k] = all[k]->buffer.data();
        length[k] = all[k]->buffer.size();
        position[k] = all[k]->position;
    }
    const float damping = _damping;
    float gains[lineCount], damp[lineCount];
    for (int l = 0; l < lineCount; ++l) {
        gains[l] = _gains[l];
        damp[l] = _damp[l];
    }

    for (size_t i = 0; i < count; ++i) {
        float side[2] = {left[i], right[i]};
        for (int c = 0; c < 2; ++c) {
            // Reading before writing makes the delay exactly the buffer length.
            float delayed = data[c][position[c]];
            data[c][position[c]] = side[c];
            if (++position[c] == length[c]) position[c] = 0;
            side[c] = delayed;
        }
        // Schroeder all-passes smear the onset so the first echoes do not flutter.
        for (int k = 2; k < 2 + 2 * diffuserCount; ++k) {
            float& x = side[k & 1];
            float delayed = data[k][position[k]];
            float v = x + diffusion * delayed;
            data[k][position[k]] = v;
            if (++position[k] == length[k]) position[k] = 0;
            x = delayed - diffusion * v;
        }

        float out[lineCount], v[lineCount];
        float sum = 0;
        for (int l = 0; l < lineCount; ++l) {
            const int k = 2 + 2 * diffuserCount + l;
            out[l] = data[k][position[k]];
            // A one-pole low-pass inside the loop, so highs fade faster than lows; damping 0
            // passes out unchanged.
            damp[l] = out[l] + damping * (damp[l] - out[l]);
            v[l] = damp[l] * gains[l];
            sum += v[l];
        }
        // Householder reflection: energy preserving, every line feeds every other.
        const float reflect = sum * (2.0f / lineCount);
        float wetLeft = 0, wetRight = 0;
        // Needs the complete sum, hence a second loop. If the eight v values are 1, reflect is 2
        // and each line gets -1, so the energy stays 8.
        for (int l = 0; l < lineCount; ++l) {
            const int k = 2 + 2 * diffuserCount + l;
            // The sign patterns + - + - and + + - - make the sides differ although they sum the
            // same lines.
            wetLeft += (l & 1) ? -out[l] : out[l];
            wetRight += (l & 2) ? -out[l] : out[l];
            data[k][position[k]] = v[l] - reflect + side[l & 1] * 0.5f;
            if (++position[k] == length[k]) position[k] = 0;
        }
        left[i] = wetLeft * 0.35f;
        right[i] = wetRight * 0.35f;
    }

    // Samples were written straight into the buffers, but positions and damping are local copies
    // that the next call needs back.
    for (int k = 0; k < allCount; ++k) all[k]->position = position[k];
    for (int l = 0; l < lineCount; ++l) _damp[l] = damp[l];
}

}  // namespace game
