#pragma once
// The music theory the track composer needs: chord symbols ("Dm9", "Bbmaj7", "F/A"), scales by mode, and
// voice leading (each chord of a pad is placed close to the one before, so pads glide instead of jump).
// Pitches are MIDI note numbers (60 is middle C); pitch classes are 0..11 from C.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace game {

class SynthHarmony {
public:
    struct Chord {
        int root = 0;                // pitch class
        int bass = 0;                // pitch class of the lowest note (the root unless a slash chord)
        std::vector<int> intervals;  // semitones above the root, ascending, the first 0
        std::vector<int> PitchClasses() const;
    };

    static std::optional<Chord> ParseChord(std::string_view symbol);
    // A note name ("C", "F#", "Bb") as a pitch class.
    static std::optional<int> ParsePitchClass(std::string_view name);
    static std::vector<std::string_view> ModeNames();
    // Semitone steps of a mode above its tonic, ascending; empty for an unknown mode.
    static std::vector<int> ModeIntervals(std::string_view mode);

    // Up to voiceCount chord tones as pitches near `low`..`low`+ 2 octaves, moving as little as possible
    // from `previous` (empty for the first chord, which is then voiced from `low` up). The fifth and then
    // the root are left out first when the chord has more tones than voices (the bass has the root).
    static std::vector<int> Voice(const Chord& chord, int voiceCount, int low, const std::vector<int>& previous);

    static float Frequency(float midiPitch);
};

}  // namespace game
