#pragma once
// One sound source of a synthesiser voice: band-limited classic waveforms (the saw and pulse edges are
// smoothed so high notes do not alias into harsh whistles), two-operator FM for bells and electric
// pianos, and coloured noises and crackle for blasts and whooshes. It works a block at a time: a note
// is tens of thousands of samples, and a tight loop per block keeps even unoptimised builds quick.
#include <cstdint>

#include "synth/SynthRandom.h"

namespace game {

enum class SynthWave { Sine, Triangle, Saw, Square, Pulse, Fm, Noise, Pink, Brown, Crackle };

class SynthOscillator {
public:
    SynthOscillator(SynthWave wave, uint64_t seed, float startPhase);

    void SetPulseWidth(float width) { _width = width; }
    void SetFmRatio(float ratio) { _fmRatio = ratio; }
    // Impulses per second for crackle.
    void SetDensity(float perSecond, float sampleRate) { _density = perSecond / sampleRate; }

    // Writes count samples in [-1, 1]. increments[i] is frequency / sample rate for sample i, scaled by
    // ratio (a unison copy's detune); fmIndex is the modulation depth in radians for the block.
    void Fill(float* out, int count, const float* increments, float ratio, float fmIndex);

    // A sine of a phase given in cycles, from a table (fast, and the same on every machine).
    static float Sine(float phase);

private:
    SynthWave _wave;
    SynthRandom _random;
    float _phase;
    float _modPhase = 0;
    float _width = 0.5f;
    float _fmRatio = 1;
    float _density = 0;
    float _b0 = 0, _b1 = 0, _b2 = 0;  // noise colouring state
};

}  // namespace game
