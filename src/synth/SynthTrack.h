#pragma once
// One music track: a chord progression, a tempo and a key, a set of parts (pad, bass, arpeggio, lead,
// drums) and an arrangement of sections saying which parts play. The composer turns that into notes
// (voice-led pad chords, bass patterns, arpeggios, a seeded melody that repeats with the progression so it
// is memorable) and mixes them through a shared echo and room. The same data and seed always give the
// same music.
#include <cstdint>
#include <nlohmann/json_fwd.hpp>
#include <string>
#include <vector>

#include "synth/SynthBuffer.h"
#include "synth/SynthDelay.h"
#include "synth/SynthHarmony.h"
#include "synth/SynthReverb.h"
#include "synth/SynthVoice.h"

namespace game {

class SynthTrack {
public:
    enum class PartKind { Pad, Bass, Arp, Lead, Drum };
    enum class ArpOrder { Up, Down, UpDown, Random };

    struct Part {
        std::string name;
        PartKind kind = PartKind::Pad;
        SynthVoiceSettings voice;
        float reverb = 0.3f;  // send to the room
        float delay = 0;      // send to the echo
        float humanize = 0.08f;  // random velocity spread
        int octave = 3;       // register: pitches start at the C of this octave (C3 = 48); bass at its E
        int voices = 4;       // pad: notes per chord
        std::string pattern;  // bass and drums: one character per sixteenth
        float gate = 0.9f;    // fraction of a step a note is held
        int octaves = 2;      // arpeggio span
        ArpOrder order = ArpOrder::Up;
        int rate = 2;         // arpeggio steps per beat
        float accent = 0.3f;  // arpeggio: how much quieter the off-beat steps are
        float freq = 60, freqEnd = -1;  // drums: Hz
        int range = 14;       // lead: semitones of its register
        int phraseBars = 2;   // lead
        std::vector<std::string> rhythms;  // lead: one character per eighth ('x' note, '-' hold, '.' rest)
        float rest = 0.1f;    // lead: chance a note is left out
    };

    struct Section {
        int bars = 4;
        std::vector<int> parts;  // indexes into parts
    };

    std::string name;
    uint64_t seed = 1;
    float tempo = 90;
    int key = 0;  // pitch class of the tonic
    std::vector<int> scale;  // semitones above the tonic
    std::vector<SynthHarmony::Chord> progression;
    int chordBars = 2;
    float rmsDb = -22;
    float peakDb = -3;
    float fadeIn = 2, fadeOut = 6;
    SynthReverbSettings reverb;
    float delayBeats = 0.75f;
    SynthDelaySettings delay;
    std::vector<Part> parts;
    std::vector<Section> sections;

    // Throws std::runtime_error naming the source, the track and the part or section.
    static SynthTrack Parse(const nlohmann::ordered_json& data, int index, const std::string& source);

    int Bars() const;
    double BeatSeconds() const { return 60.0 / tempo; }
    double Seconds() const;
    SynthBuffer Render(float sampleRate) const;

private:
    const SynthHarmony::Chord& ChordAt(int bar) const;
    std::vector<SynthNote> Notes(const Part& part, int firstBar, int endBar) const;
    std::vector<SynthNote> LeadNotes(const Part& part, uint64_t partSeed, int firstBar, int endBar) const;
};

}  // namespace game
