#pragma once
// One sound effect recipe: layers of voices (a tone sweep, a noise burst, a sub thump, a run of chime
// notes) mixed, sent through an optional echo and room, and finished to a target peak level. Recipes
// are data in the sound definitions, so a new effect is a new entry rather than new code.
#include <cstdint>
#include <nlohmann/json_fwd.hpp>
#include <string>
#include <vector>

#include "synth/SynthBuffer.h"
#include "synth/SynthDelay.h"
#include "synth/SynthReverb.h"
#include "synth/SynthVoice.h"

namespace game {

class SynthEffect {
public:
    struct Layer {
        SynthVoiceSettings voice;
        float start = 0;            // seconds after the clip starts
        float freq = 440;           // Hz
        float freqEnd = -1;         // Hz at the end of the glide; below 0 is a steady pitch
        float gate = -1;            // seconds held; below 0 is the envelope's attack + hold + decay
        std::vector<float> notes;   // semitones above freq, one note each, `step` seconds apart
        float step = 0.1f;
        std::vector<float> velocities;  // per note, repeated when shorter than the notes
        float reverb = 1;           // how much of this layer goes to the room (sub-bass stays dry)
        uint64_t seed = 0;

        float Gate() const;
        float End() const;  // seconds after the clip starts at which the layer is silent
    };

    std::string name;
    std::vector<Layer> layers;
    float peakDb = -3;
    SynthReverbSettings reverb;
    SynthDelaySettings delay;
    float tail = -1;  // seconds after the last layer; below 0 is worked out from the room and the echo

    // Throws std::runtime_error naming the source and the clip (and the layer).
    static SynthEffect Parse(const nlohmann::ordered_json& data, const std::string& name, const std::string& source);

    double Seconds() const;
    SynthBuffer Render(float sampleRate) const;
};

}  // namespace game
