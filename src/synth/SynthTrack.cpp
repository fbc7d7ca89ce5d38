/*
 * Turns a JSON description of a piece of music into stereo sound. Parse validates the data into a
 * track, Notes and LeadNotes expand each part into timed notes for a span of bars, and the track
 * is then mixed either whole by Render or block by block by SynthTrackStream. Both paths take
 * their notes from Notes, which draws randomness from generators seeded by track, part name and
 * bar or phrase, so the two agree. Within a mix the order is fixed: voices, then echo, then room,
 * then the finishing steps. LevelGain runs an unfinished stream to its end to find the gain a
 * finished stream is given.
 */
#include "synth/SynthTrack.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <numbers>
#include <nlohmann/json.hpp>

#include "synth/SynthRandom.h"
#include "synth/SynthFieldReader.h"

namespace game {

using Json = nlohmann::ordered_json;

namespace {

// Both counts assume four beats to the bar, as do the 4 * BeatSeconds() sums further down; a
// different meter would have to change all of them together.
constexpr int stepsPerBar = 16;  // sixteenths
constexpr int eighthsPerBar = 8;

// Phrase rhythms in eighths over two bars: a note, a held eighth, a rest. They lean on the beat and leave
// air at the end of each phrase, which is what makes a generated line sound sung rather than typed.
const std::vector<std::string>& DefaultRhythms() {
    // Each string is 16 characters, two bars of eighths. A leading '-' has no note to hold and
    // acts as a rest. LeadNotes picks one by random index, so adding or reordering entries changes
    // the melody of every track that relies on these defaults.
    static const std::vector<std::string> rhythms = {
        "x--x--x-x-------", "x---x---x-x-x---", "x-x-x---x-------", "--x-x-x-x---x---",
        "x-----x-x-x-----", "x--x--x---x-----", "x---x-x-x-------", "x-x---x-x--x----",
    };
    return rhythms;
}

// Rejects an empty pattern because the note generators take positions modulo the pattern's length,
// which must not be zero. A pattern made of rests alone is accepted and plays nothing.
void CheckPattern(SynthFieldReader& reader, std::string_view field, const std::string& pattern,
                  std::string_view allowed) {
    if (pattern.empty()) reader.Fail(field, "must not be empty");
    for (char c : pattern)
        if (allowed.find(c) == std::string_view::npos)
            reader.Fail(field, "has '" + std::string(1, c) + "'; use only \"" + std::string(allowed) + "\"");
}

}  // namespace

// Reads the track's own fields first, then parts, then sections, because later steps use earlier
// results: the echo time needs the tempo, and sections look up parts by name. The code after each
// failed check relies on Fail not returning, for instance where the optional key is dereferenced.
// The index counts from zero and is shown from one in messages.
SynthTrack SynthTrack::Parse(const Json& data, int index, const std::string& source) {
    SynthTrack track;
    std::string entry = "track " + std::to_string(index + 1);
    // The name is looked at by hand because the reader needs this label before it exists. A
    // missing or non-text name leaves just "track 3" here, and RequiredText then deals with the
    // field itself.
    if (data.is_object() && data.contains("name") && data["name"].is_string())
        entry += " \"" + data["name"].get<std::string>() + "\"";
    SynthFieldReader reader(data, source, entry);
    track.name = reader.RequiredText("name");
    track.seed = reader.Seed("seed", track.seed);
    track.tempo = reader.RequiredReal("tempo", 40, 200);
    std::string keyName = reader.RequiredText("key");
    auto key = SynthHarmony::ParsePitchClass(keyName);
    if (!key) reader.Fail("key", "\"" + keyName + "\" is not a note name such as \"D\", \"F#\" or \"Bb\"");
    track.key = *key;
    std::string mode = reader.Text("mode", "minor");
    track.scale = SynthHarmony::ModeIntervals(mode);
    // An empty interval list is the sign of an unknown mode, so the message gathers the accepted
    // names from SynthHarmony rather than repeating them here.
    if (track.scale.empty()) {
        std::string names;
        for (auto name : SynthHarmony::ModeNames()) names += (names.empty() ? "" : ", ") + std::string(name);
        reader.Fail("mode", "\"" + mode + "\" is not one of " + names);
    }
    std::vector<std::string> chords = reader.Texts("progression", true);
    // ChordAt takes the bar's slot modulo the progression's size, so at least one chord is
    // required. The positions named in the loop's messages count from zero, as in progression[0].
    if (chords.empty()) reader.Fail("progression", "must name at least one chord");
    for (size_t i = 0; i < chords.size(); ++i) {
        auto chord = SynthHarmony::ParseChord(chords[i]);
        if (!chord) reader.Fail("progression[" + std::to_string(i) + "]", "\"" + chords[i] + "\" is not a chord symbol");
        track.progression.push_back(*chord);
    }
    track.chordBars = reader.Integer("chordBars", 1, 16, track.chordBars);
    track.rmsDb = reader.Real("rmsDb", -40, -8, track.rmsDb);
    track.peakDb = reader.Real("peakDb", -20, -0.5, track.peakDb);
    track.fadeIn = reader.Real("fadeIn", 0.01, 20, track.fadeIn);
    track.fadeOut = reader.Real("fadeOut", 0.01, 30, track.fadeOut);
    // The room is optional, but once the block is present its mix must be stated; the other
    // settings keep their defaults. RejectUnknown comes after the last read of an object here and
    // below, so a new field has to be read above it.
    if (reader.Has("reverb")) {
        SynthFieldReader room = reader.Child("reverb");
        track.reverb.mix = room.RequiredReal("mix", 0, 2);
        track.reverb.time = room.Real("time", 0.05, 20, track.reverb.time);
        track.reverb.size = room.Real("size", 0.2, 3, track.reverb.size);
        track.reverb.damping = room.Real("damping", 0, 0.95, track.reverb.damping);
        track.reverb.predelay = room.Real("predelay", 0, 0.5, track.reverb.predelay);
        room.RejectUnknown();
    }
    if (reader.Has("delay")) {
        SynthFieldReader echo = reader.Child("delay");
        track.delay.mix = echo.RequiredReal("mix", 0, 2);
        track.delayBeats = echo.Real("beats", 0.0625, 4, track.delayBeats);
        track.delay.feedback = echo.Real("feedback", 0, 0.9, track.delay.feedback);
        track.delay.damping = echo.Real("damping", 0, 0.95, track.delay.damping);
        echo.RejectUnknown();
    }
    // Converts beats to seconds outside the block above, so the default beats follow the tempo
    // too. At tempo 90 a beat lasts 0.667 s, and 0.75 beats give an echo of 0.5 s.
    track.delay.time = static_cast<float>(track.delayBeats * track.BeatSeconds());

    const Json* parts = reader.Find("parts", true);
    if (!parts->is_object() || parts->empty()) reader.Fail("parts", "must be an object of named parts");
    // The ordered JSON type keeps the parts in the order they were written, and that order becomes
    // their index in track.parts, which the sections store.
    for (auto it = parts->begin(); it != parts->end(); ++it) {
        SynthFieldReader fields(it.value(), source, entry + ", part \"" + it.key() + "\"");
        Part part;
        part.name = it.key();
        // Choice is given 0 as its fallback, which would make a part without a kind a pad, so
        // absence is checked first.
        if (!fields.Has("kind")) fields.Fail("kind", "is missing");
        // The chosen position is cast straight to the enum, so this list must stay in the order of
        // PartKind. The arpeggio's order list below is tied to ArpOrder in the same way.
        part.kind = static_cast<PartKind>(fields.Choice("kind", {"pad", "bass", "arp", "lead", "drum"}, 0));
        part.voice = SynthVoiceSettings::Parse(fields);
        part.reverb = fields.Real("reverb", 0, 2, part.reverb);
        part.delay = fields.Real("delay", 0, 2, part.delay);
        part.humanize = fields.Real("humanize", 0, 0.5, part.humanize);
        // Drums take their pitch in Hz from freq, so octave is not read for them.
        if (part.kind != PartKind::Drum) part.octave = fields.Integer("octave", 0, 7, part.octave);
        // Each kind reads just the fields it uses. The others keep the defaults of Part, and
        // giving one to the wrong kind leaves it unread when RejectUnknown runs.
        switch (part.kind) {
            case PartKind::Pad: part.voices = fields.Integer("voices", 1, 6, part.voices); break;
            case PartKind::Bass:
                part.pattern = fields.RequiredText("pattern");
                // 'x' plays the chord's bass note, 'o' the octave above it, '5' and '3' the
                // chord's fifth and its second tone, '-' holds the note before and '.' rests.
                CheckPattern(fields, "pattern", part.pattern, "xo53-.");
                part.gate = fields.Real("gate", 0.05, 1, part.gate);
                break;
            case PartKind::Arp:
                part.octaves = fields.Integer("octaves", 1, 4, part.octaves);
                part.order = static_cast<ArpOrder>(fields.Choice("order", {"up", "down", "updown", "random"}, 0));
                part.rate = fields.Integer("rate", 1, 6, part.rate);
                part.gate = fields.Real("gate", 0.05, 1, part.gate);
                part.accent = fields.Real("accent", 0, 1, part.accent);
                break;
            case PartKind::Lead:
                part.range = fields.Integer("range", 5, 36, part.range);
                part.phraseBars = fields.Integer("phraseBars", 1, 8, part.phraseBars);
                // Leaving this out is valid: an empty list makes LeadNotes use the built-in
                // rhythms.
                part.rhythms = fields.Texts("rhythms", false);
                for (size_t r = 0; r < part.rhythms.size(); ++r)
                    CheckPattern(fields, "rhythms[" + std::to_string(r) + "]", part.rhythms[r], "x-.");
                part.gate = fields.Real("gate", 0.05, 1, part.gate);
                part.rest = fields.Real("rest", 0, 0.9, part.rest);
                break;
            case PartKind::Drum:
                part.pattern = fields.RequiredText("pattern");
                // 'X', 'x' and 'g' are three strengths of hit, played at 1.0, 0.7 and 0.35. There
                // is no hold character, since a drum's length comes from its envelope.
                CheckPattern(fields, "pattern", part.pattern, "Xxg.");
                part.freq = fields.Real("freq", 10, 20000, part.freq);
                // The default of -1 lies outside the accepted range, so it can stand for "not
                // given"; it is handed to the note as it is.
                part.freqEnd = fields.Real("freqEnd", 10, 20000, -1);
                break;
        }
        fields.RejectUnknown();
        track.parts.push_back(std::move(part));
    }

    const Json* sections = reader.Find("sections", true);
    if (!sections->is_array() || sections->empty()) reader.Fail("sections", "must be a non-empty array of sections");
    for (size_t i = 0; i < sections->size(); ++i) {
        SynthFieldReader fields((*sections)[i], source, entry + ", section " + std::to_string(i + 1));
        Section section;
        // Without this check a section with no length would take the default of 4 bars.
        if (!fields.Has("bars")) fields.Fail("bars", "is missing");
        section.bars = fields.Integer("bars", 1, 256, section.bars);
        std::vector<std::string> names = fields.Texts("parts", true);
        for (size_t n = 0; n < names.size(); ++n) {
            // Names are resolved to indexes once all parts are in place, and indexes stay valid
            // when the track is copied or moved. A name listed twice is stored twice, so its notes
            // are played twice on top of each other.
            auto found = std::find_if(track.parts.begin(), track.parts.end(),
                                      [&](const Part& part) { return part.name == names[n]; });
            if (found == track.parts.end())
                fields.Fail("parts[" + std::to_string(n) + "]", "\"" + names[n] + "\" is not a part of this track");
            section.parts.push_back(static_cast<int>(found - track.parts.begin()));
        }
        fields.RejectUnknown();
        track.sections.push_back(std::move(section));
    }
    reader.RejectUnknown();
    return track;
}

int SynthTrack::Bars() const {
    int bars = 0;
    for (const Section& section : sections) bars += section.bars;
    return bars;
}

double SynthTrack::Seconds() const {
    // A little room after the last bar lets the reverb settle under the fade.
    return Bars() * 4 * BeatSeconds() + std::min(2.0f, reverb.time * 0.5f);
}

// Bars count from the start of the track, not of the section, so the harmony runs on across
// section borders. With four chords of 2 bars each, bar 9 is slot 4, which wraps to the first
// chord.
const SynthHarmony::Chord& SynthTrack::ChordAt(int bar) const {
    return progression[static_cast<size_t>(bar / chordBars) % progression.size()];
}

// Produces the notes of one part for bars firstBar up to but not including endBar, with start
// times in seconds from the beginning of the track. The seed mixes in the part's name, so renaming
// a part changes its random choices while moving it in the list does not.
std::vector<SynthNote> SynthTrack::Notes(const Part& part, int firstBar, int endBar) const {
    std::vector<SynthNote> notes;
    const uint64_t partSeed = SynthRandom::Mix(seed, SynthRandom::Hash(part.name));
    // Every bar gets its own stream, so what a bar plays does not depend on where its section starts.
    auto velocity = [&](SynthRandom& random, float base) {
        return std::max(0.05f, base * (1.0f - part.humanize * random.Unit()));
    };
    const double beat = BeatSeconds();
    const double barSeconds = 4 * beat;
    // Note number of the C that opens the part's octave: octave 3 gives 48.
    const int low = 12 * (part.octave + 1);

    switch (part.kind) {
        case PartKind::Pad: {
            std::vector<int> voicing;
            // Starts at bar 0 even when the section begins later, because each voicing is led from
            // the one before it. Starting at firstBar would lose that history and could voice the
            // same chord differently; the earlier slots are voiced and then skipped.
            for (int slotBar = 0; slotBar < endBar; slotBar += chordBars) {
                voicing = SynthHarmony::Voice(ChordAt(slotBar), part.voices, low, voicing);
                // Clips the chord to the section. With 4-bar chords and a section covering bars 6
                // to 10, the slot at 4 sounds for bars 6 and 7 and the slot at 8 for bars 8 and 9,
                // so a section that opens mid-chord strikes it afresh.
                int from = std::max(slotBar, firstBar), to = std::min(slotBar + chordBars, endBar);
                if (from >= to) continue;
                SynthRandom random(SynthRandom::Mix(partSeed, static_cast<uint64_t>(slotBar)));
                for (size_t v = 0; v < voicing.size(); ++v) {
                    SynthNote note;
                    note.start = from * barSeconds;
                    // Ends 20 ms before the slot does, leaving a small gap before the next chord
                    // is struck.
                    note.gate = static_cast<float>((to - from) * barSeconds - 0.02);
                    note.freq = SynthHarmony::Frequency(static_cast<float>(voicing[v]));
                    note.velocity = velocity(random, 1.0f);
                    // Spread low to high notes gently from left to right.
                    float position = voicing.size() > 1 ? static_cast<float>(v) / static_cast<float>(voicing.size() - 1)
                                                        : 0.5f;
                    // Four voices land at -0.3, -0.1, 0.1 and 0.3; a single voice sits in the
                    // centre.
                    note.pan = (position - 0.5f) * 0.6f;
                    note.seed = random.Next();
                    notes.push_back(note);
                }
            }
            break;
        }
        // Both kinds step through a pattern of sixteenths and differ just in how a struck step
        // becomes a note.
        case PartKind::Bass:
        case PartKind::Drum: {
            const double step = beat / 4;
            const int length = static_cast<int>(part.pattern.size());
            for (int bar = firstBar; bar < endBar; ++bar) {
                SynthRandom random(SynthRandom::Mix(partSeed, static_cast<uint64_t>(bar)));
                const SynthHarmony::Chord& chord = ChordAt(bar);
                // Bass notes sit from the E of their octave up to the D# above, the range where a low
                // line is felt and still heard on small speakers.
                const int bass = low + 4 + ((chord.bass - 4) % 12 + 12) % 12;
                for (int k = 0; k < stepsPerBar; ++k) {
                    // The position counts from the start of the track, so a pattern whose length
                    // does not divide 16 shifts against the bar: with 12 steps, bar 1 begins at
                    // step 4. A new section does not restart it.
                    char c = part.pattern[static_cast<size_t>((bar * stepsPerBar + k) % length)];
                    if (c == '.' || c == '-') continue;
                    int held = 1;
                    // Counts the struck step plus the holds after it, stopping at the bar line. A
                    // '-' that opens the next bar is passed over as silence, not tied to this
                    // note.
                    while (k + held < stepsPerBar &&
                           part.pattern[static_cast<size_t>((bar * stepsPerBar + k + held) % length)] == '-')
                        ++held;
                    SynthNote note;
                    note.start = bar * barSeconds + k * step;
                    // Drawn before the velocity here, while the pad and the arpeggio draw the
                    // velocity first. Swapping the two would change how existing tracks sound for
                    // the same seed.
                    note.seed = random.Next();
                    if (part.kind == PartKind::Drum) {
                        // The note lasts as long as its envelope needs to attack, hold and decay;
                        // the part's gate is not used for drums.
                        note.gate = part.voice.envelope.attack + part.voice.envelope.hold + part.voice.envelope.decay;
                        note.freq = part.freq;
                        note.freqEnd = part.freqEnd;
                        note.velocity = velocity(random, c == 'X' ? 1.0f : c == 'x' ? 0.7f : 0.35f);
                    } else {
                        int pitch = bass;
                        if (c == 'o') pitch += 12;
                        // The distance is measured from the sounding bass, not the root, so the
                        // tone lands 0 to 11 semitones above it. For a C chord over E, the fifth
                        // is (0 + 7 - 4) = 3 semitones up, a G.
                        if (c == '5') pitch += ((chord.root + 7 - chord.bass) % 12 + 12) % 12;
                        // Takes the chord's own second interval, so the tone follows the chord's
                        // quality. A chord of one note falls back to the bass.
                        if (c == '3' && chord.intervals.size() > 1)
                            pitch += ((chord.root + chord.intervals[1] - chord.bass) % 12 + 12) % 12;
                        // Gate shortens just the last step of a held note: three steps at gate 0.9
                        // last 2.9 steps. LeadNotes does the same in eighths.
                        note.gate = static_cast<float>((held - (1.0f - part.gate)) * step);
                        note.freq = SynthHarmony::Frequency(static_cast<float>(pitch));
                        note.velocity = velocity(random, k % 4 == 0 ? 1.0f : 0.85f);
                    }
                    notes.push_back(note);
                }
            }
            break;
        }
        case PartKind::Arp: {
            const double step = beat / part.rate;
            const int stepsInBar = 4 * part.rate;
            for (int bar = firstBar; bar < endBar; ++bar) {
                SynthRandom random(SynthRandom::Mix(partSeed, static_cast<uint64_t>(bar)));
                const SynthHarmony::Chord& chord = ChordAt(bar);
                // Folds the chord's pitch classes into the octave above low and repeats them
                // upwards, so figures run by pitch, not by chord spelling. A minor in octave 3
                // over two octaves becomes 48, 52, 57, 60, 64, 69. Repeats are removed so that no
                // tone is played twice in a row by accident, and the indexing below needs at least
                // one tone to remain.
                std::vector<int> tones;
                for (int octave = 0; octave < part.octaves; ++octave)
                    for (int pc : chord.PitchClasses()) tones.push_back(low + ((pc % 12) + 12) % 12 + 12 * octave);
                std::sort(tones.begin(), tones.end());
                tones.erase(std::unique(tones.begin(), tones.end()), tones.end());
                const int n = static_cast<int>(tones.size());
                // The figure restarts with each chord, so every chord change is heard on its first note.
                const int stepOffset = (bar % chordBars) * stepsInBar;
                // Reset for each bar, so the random order avoids repeats within a bar but may
                // repeat across the bar line.
                int last = -1;
                for (int k = 0; k < stepsInBar; ++k) {
                    int s = stepOffset + k, index = 0;
                    switch (part.order) {
                        case ArpOrder::Up: index = s % n; break;
                        case ArpOrder::Down: index = n - 1 - s % n; break;
                        case ArpOrder::UpDown: {
                            // The period leaves out a second top and bottom note: four tones give
                            // 0, 1, 2, 3, 2, 1 and start over. A single tone would make it 0, and
                            // the max keeps the remainder below defined.
                            int period = std::max(1, 2 * n - 2);
                            int p = s % period;
                            index = p < n ? p : period - p;
                            break;
                        }
                        case ArpOrder::Random:
                            index = random.Below(n);
                            // Moves a repeated choice on by 1 to n - 1 places, which cannot lead
                            // back to itself: with four tones and a repeat of 2 the outcome is 3,
                            // 0 or 1.
                            if (index == last && n > 1) index = (index + 1 + random.Below(n - 1)) % n;
                            break;
                    }
                    last = index;
                    SynthNote note;
                    note.start = bar * barSeconds + k * step;
                    note.gate = static_cast<float>(step * part.gate);
                    note.freq = SynthHarmony::Frequency(static_cast<float>(tones[static_cast<size_t>(index)]));
                    note.velocity = velocity(random, k % part.rate == 0 ? 1.0f : 1.0f - part.accent);
                    note.seed = random.Next();
                    notes.push_back(note);
                }
            }
            break;
        }
        case PartKind::Lead: notes = LeadNotes(part, partSeed, firstBar, endBar); break;
    }
    return notes;
}

// Builds the melody phrase by phrase as a walk over the scale. The cursor is an index into
// pitches, not a note number, so a move of 1 is one scale step whatever its size in semitones. The
// register must hold at least one scale note, since the clamps run from 0 to count - 1.
std::vector<SynthNote> SynthTrack::LeadNotes(const Part& part, uint64_t partSeed, int firstBar, int endBar) const {
    std::vector<SynthNote> notes;
    const std::vector<std::string>& rhythms = part.rhythms.empty() ? DefaultRhythms() : part.rhythms;
    const double eighth = BeatSeconds() / 2;
    const int low = 12 * (part.octave + 1);
    std::vector<int> pitches;  // the scale inside the lead's register
    for (int p = low; p <= low + part.range; ++p)
        if (std::find(scale.begin(), scale.end(), ((p - key) % 12 + 12) % 12) != scale.end()) pitches.push_back(p);
    const int count = static_cast<int>(pitches.size());
    const int center = count / 2;
    // With stable set, just the root, either third and the perfect fifth count, so a phrase does
    // not come to rest on a seventh or an added tone.
    auto inChord = [&](int index, const SynthHarmony::Chord& chord, bool stable) {
        int pc = pitches[static_cast<size_t>(index)] % 12;
        for (size_t i = 0; i < chord.intervals.size(); ++i) {
            int interval = chord.intervals[i];
            if (stable && interval != 0 && interval != 3 && interval != 4 && interval != 7) continue;
            if ((chord.root + interval) % 12 == pc) return true;
        }
        return false;
    };
    // Searches outwards from the target, trying the lower side first, so a tie goes to the lower
    // note. If the register holds no fitting tone, the clamped target is returned and may lie
    // outside the chord.
    auto nearestChordTone = [&](int target, const SynthHarmony::Chord& chord, bool stable) {
        target = std::clamp(target, 0, count - 1);
        for (int distance = 0; distance < count; ++distance)
            for (int candidate : {target - distance, target + distance})
                if (candidate >= 0 && candidate < count && inChord(candidate, chord, stable)) return candidate;
        return target;
    };

    // Four chords of 2 bars make a cycle of 8 bars, which holds four 2-bar phrases. A phrase
    // longer than the cycle still gets one slot.
    const int cycleBars = static_cast<int>(progression.size()) * chordBars;
    const int slots = std::max(1, cycleBars / part.phraseBars);
    const int phraseSteps = part.phraseBars * eighthsPerBar;
    // Steps back to the phrase boundary at or before firstBar, because rhythm positions and slots
    // count from there: with 2-bar phrases, firstBar 5 starts at bar 4. Notes outside the
    // requested bars are dropped further down.
    for (int phraseBar = firstBar - firstBar % part.phraseBars; phraseBar < endBar; phraseBar += part.phraseBars) {
        // The same slot of the progression gets the same phrase, with the second half answered
        // differently on every other pass: a shape the ear can follow, not a loop.
        const int slot = (phraseBar / part.phraseBars) % slots;
        const int cycle = phraseBar / std::max(1, cycleBars);
        // With four slots, slots 2 and 3 switch to variant 1 on odd cycles while 0 and 1 stay the
        // same. A lone slot has no second half and does not vary. Multiplying the slot by 16 keeps
        // the seeds of different slots and variants apart.
        const int variant = slot >= (slots + 1) / 2 ? cycle % 2 : 0;
        SynthRandom random(SynthRandom::Mix(partSeed, static_cast<uint64_t>(slot * 16 + variant)));
        const std::string& rhythm = rhythms[static_cast<size_t>(random.Below(static_cast<int>(rhythms.size())))];
        // Collected ahead of the walk so that the last note is known and can be given its resting
        // tone.
        std::vector<int> onsets;
        for (int k = 0; k < phraseSteps; ++k)
            if (rhythm[static_cast<size_t>(k) % rhythm.size()] == 'x') onsets.push_back(k);
        int cursor = center;
        for (size_t j = 0; j < onsets.size(); ++j) {
            const int k = onsets[j];
            const int bar = phraseBar + k / eighthsPerBar;
            const SynthHarmony::Chord& chord = ChordAt(bar);
            const bool lastNote = j + 1 == onsets.size();
            // Single steps are listed twice, so they are twice as likely as leaps of two.
            int move = std::array<int, 6>{-1, -1, 1, 1, -2, 2}[static_cast<size_t>(random.Below(6))];
            // Turns the line back once it strays more than a third of the register from the
            // middle: with 9 pitches the centre is 4, and at index 8 the move is forced downwards.
            if (std::abs(cursor - center) > count / 3) move = cursor > center ? -std::abs(move) : std::abs(move);
            // The opening note falls within two scale steps of the centre before it snaps to the
            // chord. The closing note hardly moves, since move / 2 turns a step of 1 into 0, and
            // lands on a stable tone. Notes on the first and third beat take chord tones, and the
            // rest simply step along the scale.
            if (j == 0) cursor = nearestChordTone(center + random.Below(5) - 2, chord, false);
            else if (lastNote) cursor = nearestChordTone(cursor + move / 2, chord, true);
            else if (k % 4 == 0) {
                int next = nearestChordTone(cursor + move, chord, false);
                // Standing on one note beat after beat goes flat quickly: usually step on to the next chord
                // tone in the direction the line was going.
                if (next == cursor && random.Unit() < 0.7f) {
                    // Walks towards the edge of the register; if no further chord tone lies that
                    // way, the note repeats after all.
                    for (int probe = cursor + (move > 0 ? 1 : -1); probe >= 0 && probe < count; probe += move > 0 ? 1 : -1)
                        if (inChord(probe, chord, false)) {
                            next = probe;
                            break;
                        }
                }
                cursor = next;
            }
            else cursor = std::clamp(cursor + move, 0, count - 1);
            // Decided after the cursor has moved, so a left-out note still shapes the line that
            // follows. The first and last notes of a phrase are exempt.
            bool skip = j > 0 && !lastNote && random.Unit() < part.rest;
            int held = 1;
            while (k + held < phraseSteps && rhythm[static_cast<size_t>(k + held) % rhythm.size()] == '-') ++held;
            if (skip || bar < firstBar || bar >= endBar) continue;
            // Holds were counted to the end of the phrase, not of the bar, so unlike a bass note
            // this one may ring across a bar line.
            SynthNote note;
            note.start = phraseBar * 4 * BeatSeconds() + k * eighth;
            note.gate = static_cast<float>((held - (1.0f - part.gate)) * eighth);
            note.freq = SynthHarmony::Frequency(static_cast<float>(pitches[static_cast<size_t>(cursor)]));
            note.velocity = std::max(0.05f, (k % 4 == 0 ? 1.0f : 0.85f) * (1.0f - part.humanize * random.Unit()));
            note.seed = random.Next();
            notes.push_back(note);
        }
    }
    return notes;
}

// Mixes the whole track in memory using three full-length buffers: the dry sum and the signals
// sent to the room and to the echo. The sections are laid end to end by the running bar count.
SynthBuffer SynthTrack::Render(float sampleRate) const {
    const size_t frames = static_cast<size_t>(std::ceil(Seconds() * sampleRate));
    SynthBuffer dry(frames, sampleRate), room(frames, sampleRate), echo(frames, sampleRate);
    int bar = 0;
    for (const Section& section : sections) {
        for (int index : section.parts) {
            const Part& part = parts[static_cast<size_t>(index)];
            SynthSend sends[3];
            size_t count = 0;
            sends[count++] = {&dry, 1.0f};
            // A send is added when both the part's amount and the track's mix are above zero;
            // otherwise the effect would contribute nothing. The span passed on covers just the
            // entries filled in.
            if (part.reverb > 0 && reverb.mix > 0) sends[count++] = {&room, part.reverb};
            if (part.delay > 0 && delay.mix > 0) sends[count++] = {&echo, part.delay};
            for (const SynthNote& note : Notes(part, bar, bar + section.bars))
                SynthVoice::Render(part.voice, note, std::span<const SynthSend>(sends, count));
        }
        bar += section.bars;
    }

    // The echo is processed in place and has to come before the reverb, because part of its output
    // is fed into the room buffer.
    if (delay.mix > 0) {
        SynthDelay(delay, sampleRate).Process(echo.left.data(), echo.right.data(), frames);
        for (size_t i = 0; i < frames; ++i) {
            dry.left[i] += echo.left[i] * delay.mix;
            dry.right[i] += echo.right[i] * delay.mix;
            // Echoes sit in the same room as everything else.
            room.left[i] += echo.left[i] * delay.mix * 0.5f;
            room.right[i] += echo.right[i] * delay.mix * 0.5f;
        }
    }
    if (reverb.mix > 0) {
        SynthReverb(reverb, sampleRate).Process(room.left.data(), room.right.data(), frames);
        for (size_t i = 0; i < frames; ++i) {
            dry.left[i] += room.left[i] * reverb.mix;
            dry.right[i] += room.right[i] * reverb.mix;
        }
    }

    // The order matters: the level is measured once the offset is gone and the fades are in, so
    // both count towards it, and the limiter comes last because scaling can push peaks past the
    // ceiling. A silent track has no level and is left unscaled.
    dry.RemoveDc();
    dry.FadeIn(fadeIn);
    dry.FadeOut(fadeOut);
    float rms = dry.Rms();
    if (rms > 0) dry.Scale(std::pow(10.0f, rmsDb / 20.0f) / rms);
    // A peakDb of -3 gives a ceiling of about 0.708, with limiting starting at 60 percent of that,
    // about 0.425.
    const float ceiling = std::pow(10.0f, peakDb / 20.0f);
    dry.SoftLimit(ceiling * 0.6f, ceiling);
    return dry;
}

}  // namespace game

namespace game {

// Plays the track once through a raw stream, fades included, and measures its level, at the cost
// of generating every note. The squares are summed in double because a long track adds up millions
// of small values, and the division by twice the frames accounts for the two channels.
float SynthTrack::LevelGain(float sampleRate) const {
    SynthTrackStream raw(*this, sampleRate, 1.0f, false);
    std::vector<float> left(SynthTrackStream::BlockFrames), right(SynthTrackStream::BlockFrames);
    double sum = 0;
    while (size_t n = raw.Next(left.data(), right.data()))
        for (size_t i = 0; i < n; ++i) sum += static_cast<double>(left[i]) * left[i] + static_cast<double>(right[i]) * right[i];
    const double frames = static_cast<double>(raw.Frames());
    const float rms = frames > 0 ? static_cast<float>(std::sqrt(sum / (2 * frames))) : 0.0f;
    return GainForRms(rms);
}

// Plans the whole arrangement up front as note descriptions; players that make sound are created
// in Next when their note is due.
SynthTrackStream::SynthTrackStream(const SynthTrack& track, float sampleRate, float gain, bool finish)
    : _track(track),
      _sampleRate(sampleRate),
      _gain(gain),
      _finish(finish),
      _frames(static_cast<size_t>(std::ceil(track.Seconds() * sampleRate))),
      _dry(BlockFrames, sampleRate),
      _room(BlockFrames, sampleRate),
      _echo(BlockFrames, sampleRate),
      _delay(track.delay, sampleRate),
      _reverb(track.reverb, sampleRate) {
    // Every note of the arrangement, as Render plays them, in the order they start.
    int bar = 0;
    for (const SynthTrack::Section& section : track.sections) {
        for (int index : section.parts) {
            const SynthTrack::Part& part = track.parts[static_cast<size_t>(index)];
            for (const SynthNote& note : track.Notes(part, bar, bar + section.bars)) {
                const int64_t start = std::llround(note.start * sampleRate);
                // Notes that would begin outside the track's frames are dropped.
                if (start < 0 || start >= static_cast<int64_t>(_frames)) continue;
                _voices.push_back({start, static_cast<size_t>(index), note});
            }
        }
        bar += section.bars;
    }
    // Next walks this list with one forward cursor, so it must be sorted by start. The stable sort
    // keeps notes that start together in section and part order, which makes the mixing order
    // repeatable.
    std::stable_sort(_voices.begin(), _voices.end(), [](const Voice& a, const Voice& b) { return a.startFrame < b.startFrame; });
}

// Both output arrays need room for BlockFrames samples. Blocks must be taken in order, since
// ringing voices, echo, reverb and filter all carry their state from one call to the next.
size_t SynthTrackStream::Next(float* left, float* right) {
    if (_position >= _frames) return 0;
    const size_t count = std::min(BlockFrames, _frames - _position);
    // Voices add to what is in the buffers, so the previous block's mix has to be cleared first.
    for (SynthBuffer* b : {&_dry, &_room, &_echo}) {
        std::fill(b->left.begin(), b->left.end(), 0.0f);
        std::fill(b->right.begin(), b->right.end(), 0.0f);
    }
    // The notes that start in this block join the ones still ringing; each adds this block's part.
    const int64_t end = static_cast<int64_t>(_position + count);
    // A note joins in the block that contains its first frame: the first block covers frames 0 to
    // 4095, so a note at 4096 waits for the second.
    while (_nextVoice < _voices.size() && _voices[_nextVoice].startFrame < end) {
        const Voice& v = _voices[_nextVoice++];
        _sounding.push_back({v.part, SynthVoicePlayer(_track.parts[v.part].voice, v.note, _sampleRate)});
    }
    for (Sounding& s : _sounding) {
        const SynthTrack::Part& part = _track.parts[s.part];
        SynthSend sends[3];
        size_t sendCount = 0;
        sends[sendCount++] = {&_dry, 1.0f};
        if (part.reverb > 0 && _track.reverb.mix > 0) sends[sendCount++] = {&_room, part.reverb};
        if (part.delay > 0 && _track.delay.mix > 0) sends[sendCount++] = {&_echo, part.delay};
        // The player is told where the block begins in the track, which it needs because a note
        // can start partway through a block.
        s.player.Play(std::span<const SynthSend>(sends, sendCount), static_cast<int64_t>(_position));
    }
    // Finished players go after they have added their last samples, so the list holds just the
    // notes still ringing.
    std::erase_if(_sounding, [](const Sounding& s) { return s.player.Done(); });

    float* dryL = _dry.left.data();
    float* dryR = _dry.right.data();
    float* roomL = _room.left.data();
    float* roomR = _room.right.data();
    // Follows the same order and amounts as Render. The effects are members rather than locals so
    // that their tails carry over the block borders.
    if (_track.delay.mix > 0) {
        float* echoL = _echo.left.data();
        float* echoR = _echo.right.data();
        _delay.Process(echoL, echoR, count);
        const float mix = _track.delay.mix;
        for (size_t i = 0; i < count; ++i) {
            dryL[i] += echoL[i] * mix;
            dryR[i] += echoR[i] * mix;
            roomL[i] += echoL[i] * mix * 0.5f;
            roomR[i] += echoR[i] * mix * 0.5f;
        }
    }
    if (_track.reverb.mix > 0) {
        _reverb.Process(roomL, roomR, count);
        for (size_t i = 0; i < count; ++i) {
            dryL[i] += roomL[i] * _track.reverb.mix;
            dryR[i] += roomR[i] * _track.reverb.mix;
        }
    }

    // The finishing steps of SynthBuffer, sample by sample: the DC high-pass, the fades, the level and
    // the limiter.
    const float r = 1.0f - 2.0f * std::numbers::pi_v<float> * 10.0f / _sampleRate;
    // Fade lengths are kept between one frame and the whole track. The lower bound keeps the
    // divisions below from dividing by zero.
    const size_t fadeIn = std::min(_frames, static_cast<size_t>(std::max(1.0, static_cast<double>(_track.fadeIn) * _sampleRate)));
    const size_t fadeOut = std::min(_frames, static_cast<size_t>(std::max(1.0, static_cast<double>(_track.fadeOut) * _sampleRate)));
    const float ceiling = std::pow(10.0f, _track.peakDb / 20.0f);
    const float threshold = ceiling * 0.6f, range = ceiling - threshold;
    const float* in[2] = {dryL, dryR};
    float* out[2] = {left, right};
    for (int c = 0; c < 2; ++c) {
        for (size_t i = 0; i < count; ++i) {
            const size_t frame = _position + i;
            float s = in[c][i] - _previousIn[c] + r * _previousOut[c];
            // The filter remembers its own input and output before fades and gain are applied, so
            // those do not feed back into later samples.
            _previousIn[c] = in[c][i];
            _previousOut[c] = s;
            if (frame < fadeIn)
                s *= static_cast<float>(0.5 - 0.5 * std::cos(std::numbers::pi * static_cast<double>(frame) / static_cast<double>(fadeIn)));
            // Counts down to 0 on the last frame, where the raised cosine reaches silence; halfway
            // through a fade it gives 0.5. When the two fades overlap in a short track, their
            // factors multiply.
            const size_t back = _frames - 1 - frame;
            if (back < fadeOut)
                s *= static_cast<float>(0.5 - 0.5 * std::cos(std::numbers::pi * static_cast<double>(back) / static_cast<double>(fadeOut)));
            // A raw stream stops after the fades, which is the signal LevelGain has to measure.
            if (_finish) {
                s *= _gain;
                const float magnitude = std::fabs(s);
                if (magnitude > threshold) {
                    // Below the threshold samples pass unchanged; above it tanh bends them towards
                    // the ceiling without a jump. With a ceiling of 0.708, a threshold of 0.425
                    // and a magnitude of 0.85, the excess is 1.5 ranges and the result about 0.68.
                    const float shaped = threshold + range * std::tanh((magnitude - threshold) / range);
                    s = s < 0 ? -shaped : shaped;
                }
            }
            out[c][i] = s;
        }
    }
    _position += count;
    return count;
}

}  // namespace game
