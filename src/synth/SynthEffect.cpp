/*
 * Reads an effect recipe from JSON and renders it to a stereo buffer. Parse fills the layers and
 * the optional room and echo; Seconds then derives the clip length from the layers' ends plus a
 * tail, and Render sizes its buffers from that. Voices are mixed into a dry buffer and, when an
 * effect is on, into a send buffer that feeds the echo first and the room second. The finishing
 * steps run last, with the level set once nothing else will change it.
 */
#include "synth/SynthEffect.h"

#include <algorithm>
#include <cmath>
#include <nlohmann/json.hpp>

#include "synth/SynthRandom.h"
#include "synth/SynthFieldReader.h"

namespace game {

using Json = nlohmann::ordered_json;

namespace {

SynthReverbSettings ParseReverb(SynthFieldReader& reader) {
    SynthReverbSettings settings;
    SynthFieldReader room = reader.Child("reverb");
    settings.mix = room.RequiredReal("mix", 0, 2);
    settings.time = room.Real("time", 0.05, 20, settings.time);
    settings.size = room.Real("size", 0.2, 3, settings.size);
    settings.damping = room.Real("damping", 0, 0.95, settings.damping);
    settings.predelay = room.Real("predelay", 0, 0.5, settings.predelay);
    room.RejectUnknown();
    return settings;
}

SynthDelaySettings ParseDelay(SynthFieldReader& reader) {
    SynthDelaySettings settings;
    SynthFieldReader echo = reader.Child("delay");
    settings.mix = echo.RequiredReal("mix", 0, 2);
    settings.time = echo.RequiredReal("time", 0.005, 3);
    settings.feedback = echo.Real("feedback", 0, 0.9, settings.feedback);
    settings.damping = echo.Real("damping", 0, 0.95, settings.damping);
    echo.RejectUnknown();
    return settings;
}

}  // namespace

float SynthEffect::Layer::Gate() const {
    // An explicit gate wins; otherwise the note is held just long enough for the envelope to reach
    // its sustain level.
    if (gate > 0) return gate;
    const auto& env = voice.envelope;
    return env.attack + env.hold + env.decay;
}

float SynthEffect::Layer::End() const {
    // Counts the gaps between notes, not the notes: four notes 0.1 s apart span 0.3 s.
    float notesSpan = notes.size() > 1 ? step * static_cast<float>(notes.size() - 1) : 0.0f;
    // A note that decays to nothing is silent at the end of its gate; only a sustained one needs its release.
    const auto& env = voice.envelope;
    // A gate shorter than attack, hold and decay cuts the note while it still sounds, so the
    // release has to be counted even when sustain is 0.
    bool decaysWithinGate = env.sustain == 0 && Gate() >= env.attack + env.hold + env.decay;
    float length = decaysWithinGate ? Gate() : SynthVoice::Seconds(voice, Gate());
    return start + notesSpan + length;
}

SynthEffect SynthEffect::Parse(const Json& data, const std::string& name, const std::string& source) {
    SynthEffect effect;
    effect.name = name;
    const std::string entry = "clip \"" + name + "\"";
    SynthFieldReader reader(data, source, entry);
    effect.peakDb = reader.Real("peakDb", -30, -0.5, effect.peakDb);
    if (reader.Has("reverb")) effect.reverb = ParseReverb(reader);
    if (reader.Has("delay")) effect.delay = ParseDelay(reader);
    // The fallback -1 lies outside the accepted range, which lets Seconds() tell an absent tail
    // from one deliberately set to 0.
    effect.tail = reader.Real("tail", 0, 10, -1);
    const Json* layers = reader.Find("layers", true);
    if (!layers->is_array() || layers->empty()) reader.Fail("layers", "must be a non-empty array of layers");
    for (size_t i = 0; i < layers->size(); ++i) {
        // Layers are counted from 1 in messages, so index 0 is reported as "layer 1".
        SynthFieldReader fields((*layers)[i], source, entry + ", layer " + std::to_string(i + 1));
        Layer layer;
        // The voice settings sit in the same JSON object as the fields below and go through the
        // same reader, so RejectUnknown must wait until both have been read.
        layer.voice = SynthVoiceSettings::Parse(fields);
        layer.start = fields.Real("start", 0, 30, 0);
        layer.freq = fields.Real("freq", 10, 20000, layer.freq);
        layer.freqEnd = fields.Real("freqEnd", 10, 20000, -1);
        layer.gate = fields.Real("gate", 0.001, 30, -1);
        layer.notes = fields.Reals("notes", -48, 48);
        layer.step = fields.Real("step", 0, 5, layer.step);
        layer.velocities = fields.Reals("velocities", 0, 2);
        layer.reverb = fields.Real("reverb", 0, 4, layer.reverb);
        // The layer's index is the default seed, so otherwise identical layers get different ones.
        // Reordering layers that have no seed of their own therefore changes their seeds.
        layer.seed = fields.Seed("seed", i);
        fields.RejectUnknown();
        effect.layers.push_back(std::move(layer));
    }
    reader.RejectUnknown();
    return effect;
}

double SynthEffect::Seconds() const {
    float end = 0;
    for (const Layer& layer : layers) end = std::max(end, layer.End());
    float extra = tail;
    if (extra < 0) {
        extra = 0;
        // The longer of the two tails wins; they are not added. An echo of 0.3 s with feedback
        // 0.35 takes about 2.27 s to fade and asks for 60 percent of that, about 1.36 s.
        if (reverb.mix > 0) extra = std::max(extra, reverb.time * 0.7f);
        if (delay.mix > 0) extra = std::max(extra, SynthDelay::TailSeconds(delay) * 0.6f);
    }
    return end + extra;
}

SynthBuffer SynthEffect::Render(float sampleRate) const {
    const size_t frames = static_cast<size_t>(std::ceil(Seconds() * sampleRate)) + 1;
    SynthBuffer dry(frames, sampleRate);
    const bool wet = reverb.mix > 0 || delay.mix > 0;
    SynthBuffer send(wet ? frames : 0, sampleRate);
    const uint64_t clipSeed = SynthRandom::Hash(name);

    for (size_t l = 0; l < layers.size(); ++l) {
        const Layer& layer = layers[l];
        SynthSend sends[2] = {{&dry, 1.0f}, {&send, layer.reverb}};
        // Without echo or room the send buffer has no frames, so it must not be offered to the
        // voices.
        const size_t sendCount = wet && layer.reverb > 0 ? 2 : 1;
        // A layer without notes still plays once, at its own freq.
        const size_t count = std::max<size_t>(1, layer.notes.size());
        for (size_t n = 0; n < count; ++n) {
            float semitones = layer.notes.empty() ? 0.0f : layer.notes[n];
            // Equal temperament: 12 semitones give a ratio of 2 and -12 give 0.5. The glide's end
            // is scaled by the same ratio below, so the sweep covers the same interval on every
            // note.
            float ratio = std::exp2(semitones / 12.0f);
            SynthNote note;
            note.start = layer.start + layer.step * static_cast<float>(n) * (layer.notes.empty() ? 0.0f : 1.0f);
            note.gate = layer.Gate();
            note.freq = layer.freq * ratio;
            note.freqEnd = layer.freqEnd > 0 ? layer.freqEnd * ratio : -1.0f;
            // Velocities repeat in a cycle: with 1 and 0.5, three notes get 1, 0.5 and 1.
            note.velocity = layer.velocities.empty() ? 1.0f : layer.velocities[n % layer.velocities.size()];
            // The seed depends on the clip's name, the layer's seed and the note's index, with no
            // clock or global state, so renders repeat. Renaming a clip changes its seeds.
            note.seed = SynthRandom::Mix(SynthRandom::Mix(clipSeed, layer.seed), n);
            SynthVoice::Render(layer.voice, note, std::span<const SynthSend>(sends, sendCount));
        }
    }

    if (wet) {
        if (delay.mix > 0) {
            // The echoes are heard and also go into the room with everything else.
            SynthBuffer echoes = send;
            // Process overwrites its input with the echoes, so it works on a copy; the original
            // send is still needed for the room.
            SynthDelay(delay, sampleRate).Process(echoes.left.data(), echoes.right.data(), frames);
            for (size_t i = 0; i < frames; ++i) {
                dry.left[i] += echoes.left[i] * delay.mix;
                dry.right[i] += echoes.right[i] * delay.mix;
                send.left[i] += echoes.left[i] * delay.mix;
                send.right[i] += echoes.right[i] * delay.mix;
            }
        }
        if (reverb.mix > 0) {
            SynthReverb(reverb, sampleRate).Process(send.left.data(), send.right.data(), frames);
            for (size_t i = 0; i < frames; ++i) {
                dry.left[i] += send.left[i] * reverb.mix;
                dry.right[i] += send.right[i] * reverb.mix;
            }
        }
    }

    // The order matters: the high-pass would disturb ends already faded to zero, and both steps
    // can change the peak that the final scaling measures.
    dry.RemoveDc();
    dry.FadeIn(0.001);
    // The room's tail is faded over most of its length so the clip ends in silence, not mid-ring.
    float end = 0;
    for (const Layer& layer : layers) end = std::max(end, layer.End());
    // The difference is the tail. With a tail of 0 the fade falls back to 4 ms, which then lies
    // over the end of the last layer.
    dry.FadeOut(std::max(0.004, (Seconds() - end) * 0.9));
    float peak = dry.Peak();
    // A silent clip is left as it is, which avoids dividing by zero. For peakDb = -3 the peak ends
    // at about 0.708.
    if (peak > 0) dry.Scale(std::pow(10.0f, peakDb / 20.0f) / peak);
    return dry;
}

}  // namespace game
