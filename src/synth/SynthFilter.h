#pragma once
// A state-variable filter in the trapezoidal (zero-delay feedback) form: it stays stable and quiet while
// its cutoff sweeps every block, which is what most of the effects do.
namespace game {

enum class SynthFilterType { None, Lowpass, Highpass, Bandpass };

class SynthFilter {
public:
    SynthFilter() = default;
    SynthFilter(SynthFilterType type, float cutoffHz, float q, float sampleRate);

    void SetCutoff(float cutoffHz);
    float Process(float input);
    // Filters count samples in place.
    void ProcessBlock(float* samples, int count);

private:
    SynthFilterType _type = SynthFilterType::None;
    float _sampleRate = 44100;
    float _k = 1.414f;  // 1 / Q
    float _a1 = 0, _a2 = 0, _a3 = 0;
    float _s1 = 0, _s2 = 0;
};

}  // namespace game
