#pragma once
// A stereo buffer of float samples the synthesiser mixes into, with the finishing steps every clip and
// track goes through: DC removal, click-free fades, level measurement and normalisation.
#include <cstddef>
#include <vector>

namespace game {

class SynthBuffer {
public:
    SynthBuffer(size_t frames, float sampleRate);

    float sampleRate;
    std::vector<float> left, right;

    size_t Frames() const { return left.size(); }
    double Seconds() const { return static_cast<double>(Frames()) / sampleRate; }

    // Removes DC and subsonic drift (a gentle 10 Hz high-pass), then what is left of the mean in a smooth
    // window, so the result averages exactly zero and still starts and ends where it did.
    void RemoveDc();
    // Raised-cosine fades so neither end clicks; the last sample becomes exactly 0.
    void FadeIn(double seconds);
    void FadeOut(double seconds);
    void Scale(float gain);
    float Peak() const;
    // Root mean square over both channels.
    float Rms() const;
    // Keeps peaks under ceiling with a soft knee above threshold (both linear, threshold < ceiling).
    void SoftLimit(float threshold, float ceiling);
};

}  // namespace game
