/*
 * Parses chord symbols and note names against fixed tables, and places a chord's tones as MIDI
 * pitches. ParseChord produces the Chord that Voice consumes; Voice scores a small set of
 * stackings and returns the cheapest. A caller links chords by passing one result as the next
 * call's previous, since nothing but the constant tables is kept between calls. Text that cannot
 * be parsed gives nullopt, not an exception.
 */
#include "synth/SynthHarmony.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <utility>

namespace game {

namespace {

// Intervals above 11 lie beyond the octave, such as 14 for a ninth. Their order matters, because
// Voice drops surplus tones from the end.
struct Quality {
    std::string_view name;
    std::vector<int> intervals;
};

const std::vector<Quality>& Qualities() {
    static const std::vector<Quality> qualities = {
        {"", {0, 4, 7}},          {"m", {0, 3, 7}},           {"5", {0, 7}},
        {"6", {0, 4, 7, 9}},      {"m6", {0, 3, 7, 9}},       {"7", {0, 4, 7, 10}},
        {"m7", {0, 3, 7, 10}},    {"maj7", {0, 4, 7, 11}},    {"9", {0, 4, 7, 10, 14}},
        {"m9", {0, 3, 7, 10, 14}}, {"maj9", {0, 4, 7, 11, 14}}, {"add9", {0, 4, 7, 14}},
        {"madd9", {0, 3, 7, 14}}, {"sus2", {0, 2, 7}},        {"sus4", {0, 5, 7}},
        {"7sus4", {0, 5, 7, 10}}, {"dim", {0, 3, 6}},         {"m7b5", {0, 3, 6, 10}},
        {"m11", {0, 3, 7, 10, 14, 17}}, {"maj7#11", {0, 4, 7, 11, 18}}, {"6add9", {0, 4, 7, 9, 14}},
    };
    return qualities;
}

const std::vector<std::pair<std::string_view, std::vector<int>>>& Modes() {
    // The names view string literals, so what ModeNames returns stays valid for the whole run.
    static const std::vector<std::pair<std::string_view, std::vector<int>>> modes = {
        {"major", {0, 2, 4, 5, 7, 9, 11}},       {"minor", {0, 2, 3, 5, 7, 8, 10}},
        {"dorian", {0, 2, 3, 5, 7, 9, 10}},      {"phrygian", {0, 1, 3, 5, 7, 8, 10}},
        {"lydian", {0, 2, 4, 6, 7, 9, 11}},      {"mixolydian", {0, 2, 4, 5, 7, 9, 10}},
        {"harmonicMinor", {0, 2, 3, 5, 7, 8, 11}}, {"majorPentatonic", {0, 2, 4, 7, 9}},
        {"minorPentatonic", {0, 3, 5, 7, 10}},
    };
    return modes;
}

// Reads a note name at the start of text; returns the pitch class and how many characters it used.
std::optional<std::pair<int, size_t>> ReadNote(std::string_view text) {
    static constexpr int letters[7] = {9, 11, 0, 2, 4, 5, 7};  // A B C D E F G
    if (text.empty() || text[0] < 'A' || text[0] > 'G') return std::nullopt;
    int pc = letters[text[0] - 'A'];
    size_t used = 1;
    if (text.size() > 1 && (text[1] == '#' || text[1] == 'b')) {
        pc += text[1] == '#' ? 1 : -1;
        used = 2;
    }
    // Adding 12 before the remainder keeps Cb from going negative: 0 - 1 + 12 is 11, while B#
    // wraps from 12 to 0.
    return std::make_pair((pc + 12) % 12, used);
}

}  // namespace

std::vector<int> SynthHarmony::Chord::PitchClasses() const {
    std::vector<int> classes;
    for (int interval : intervals) classes.push_back((root + interval) % 12);
    return classes;
}

std::optional<int> SynthHarmony::ParsePitchClass(std::string_view name) {
    auto note = ReadNote(name);
    if (!note || note->second != name.size()) return std::nullopt;
    return note->first;
}

// "Dm9/A" gives root 2 and leaves "m9/A"; the slash sets bass 9, and "m9" is looked up as the
// quality. An unknown quality or bass fails the whole symbol.
std::optional<SynthHarmony::Chord> SynthHarmony::ParseChord(std::string_view symbol) {
    auto root = ReadNote(symbol);
    if (!root) return std::nullopt;
    std::string_view rest = symbol.substr(root->second);
    Chord chord;
    chord.root = root->first;
    chord.bass = root->first;
    size_t slash = rest.rfind('/');
    // "6/9" style names have no slash chords in our table, so a slash always introduces the bass.
    if (slash != std::string_view::npos) {
        auto bass = ParsePitchClass(rest.substr(slash + 1));
        if (!bass) return std::nullopt;
        chord.bass = *bass;
        rest = rest.substr(0, slash);
    }
    for (const Quality& quality : Qualities())
        if (quality.name == rest) {
            chord.intervals = quality.intervals;
            return chord;
        }
    return std::nullopt;
}

std::vector<std::string_view> SynthHarmony::ModeNames() {
    std::vector<std::string_view> names;
    for (const auto& mode : Modes()) names.push_back(mode.first);
    return names;
}

std::vector<int> SynthHarmony::ModeIntervals(std::string_view mode) {
    for (const auto& entry : Modes())
        if (entry.first == mode) return entry.second;
    return {};
}

// Picks the tones, then scores three octaves of each rotation. For Dm9 with three voices and low
// 50, the intervals shrink to 3, 10, 14, which are classes 5, 0, 4; with no previous chord the
// result is 53, 60, 64 at cost 1.
std::vector<int> SynthHarmony::Voice(const Chord& chord, int voiceCount, int low, const std::vector<int>& previous) {
    std::vector<int> tones = chord.intervals;
    auto drop = [&](int interval) {
        auto it = std::find(tones.begin(), tones.end(), interval);
        if (static_cast<int>(tones.size()) > voiceCount && it != tones.end()) tones.erase(it);
    };
    // drop checks the size itself, so with one tone too many the fifth goes and the root stays. A
    // chord without a 7, like dim, loses the root first.
    drop(7);
    drop(0);
    while (static_cast<int>(tones.size()) > voiceCount) tones.pop_back();
    std::vector<int> classes;
    for (int interval : tones) classes.push_back((chord.root + interval) % 12);

    // Every rotation of the tones, stacked upwards from each possible lowest note in range.
    std::vector<int> best;
    long bestCost = LONG_MAX;
    const int count = static_cast<int>(classes.size());
    for (int rotation = 0; rotation < count; ++rotation) {
        for (int octave = -1; octave <= 1; ++octave) {
            std::vector<int> candidate;
            int first = classes[rotation];
            // The double remainder turns a negative difference into 0..11: for low 50 and class 5,
            // -45 % 12 is -9, which becomes 3, giving pitch 53.
            int pitch = low + ((first - low) % 12 + 12) % 12 + 12 * octave;
            candidate.push_back(pitch);
            for (int k = 1; k < count; ++k) {
                int pc = classes[(rotation + k) % count];
                // The nearest pitch of this class strictly above the last one, 1 to 12 semitones
                // up: from 53, class 0 lands on 60.
                int next = pitch + 1 + ((pc - (pitch + 1)) % 12 + 12) % 12;
                candidate.push_back(next);
                pitch = next;
            }
            long cost = 0;
            // Both lists hold at least one note in this branch, so nearest cannot return INT_MAX.
            // Against a previous {53, 60, 64}, a candidate {53, 60} costs 0 one way and 4 the
            // other.
            if (!previous.empty()) {
                // Each note's distance to the nearest note of the other chord, both ways, so chords of
                // different sizes compare too.
                auto nearest = [](int pitch, const std::vector<int>& notes) {
                    int best = INT_MAX;
                    for (int note : notes) best = std::min(best, std::abs(note - pitch));
                    return best;
                };
                for (int note : candidate) cost += nearest(note, previous);
                for (int note : previous) cost += nearest(note, candidate);
            } else {
                // The first chord aims its lowest note four semitones above low, and pays 3 for
                // not starting on the first kept tone.
                cost += std::abs(candidate.front() - (low + 4)) + (rotation == 0 ? 0 : 3);
            }
            // Seconds (and minor seconds all the more) low in the register sound like a smudge, not a chord.
            for (size_t k = 1; k < candidate.size(); ++k) {
                int gap = candidate[k] - candidate[k - 1];
                if (gap == 1) cost += candidate[k] < 72 ? 12 : 4;
                if (gap == 2 && candidate[k] < 60) cost += 3;
            }
            // Stay inside the pad's register: below it turns to mud, above it gets thin.
            if (candidate.front() < low - 2) cost += 40 * (low - 2 - candidate.front());
            if (candidate.back() > low + 26) cost += 40 * (candidate.back() - low - 26);
            // Strictly less, so a tie keeps the earlier rotation and, within it, the lower octave.
            if (cost < bestCost) {
                bestCost = cost;
                best = candidate;
            }
        }
    }
    return best;
}

// Pitch 69 gives 440 Hz and 81 gives 880; fractional pitches work too.
float SynthHarmony::Frequency(float midiPitch) { return 440.0f * std::exp2((midiPitch - 69.0f) / 12.0f); }

}  // namespace game
