/*
 * Tests sound synthesis from its smallest blocks up to whole clips and tracks. Definitions are
 * parsed into a SoundSynth, rendered to float buffers and turned into 16-bit PcmClips, which
 * Measure and Similarity reduce to numbers that can be held against limits in decibels. Harmony,
 * envelope, voice, filter, reverb and delay are tested on their own with inputs whose answers can
 * be worked out by hand. Where music or notes are made in pieces, the pieces are compared with the
 * whole render. Tests that use the game's own definitions need the resource root that
 * SoundSynthTest adds before its first test.
 */
#include "synth/SoundSynth.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <numbers>
#include <map>
#include <nlohmann/json.hpp>
#include <stdexcept>
#include <string>
#include <vector>

#include "engine/Resources.h"
#include "synth/SynthDelay.h"
#include "synth/SynthEnvelope.h"
#include "synth/SynthFilter.h"
#include "synth/SynthHarmony.h"
#include "synth/SynthReverb.h"
#include "synth/SynthVoice.h"

namespace {

using game::PcmClip;
using game::SoundSynth;
using Json = nlohmann::ordered_json;

// What a listener would notice about a rendered clip, in full-scale units (1 is the largest sample).
struct Levels {
    double peak = 0;
    double rms = 0;
    double meanLeft = 0, meanRight = 0;
    double loudestWindowRms = 0;  // RMS of the loudest window of the given length
    double edgeStart = 0, edgeEnd = 0;  // largest sample in the first and last edge window
    // Square root of the energy of l - r over that of l + r; a sound on one side only gives 1.
    double sideToMid = 0;         // how different the channels are (0 is mono)
    bool fullScale = false;       // some sample sits at the 16-bit limit
};

// Amplitude to decibels: 0.5 is about -6 dB. The floor turns silence into -240 dB instead of minus
// infinity, so comparisons still work.
double Db(double value) { return 20.0 * std::log10(std::max(value, 1e-12)); }

// Expects interleaved stereo with at least one frame, and a window of at least one frame, since
// both counts are divided by.
Levels Measure(const PcmClip& clip, double windowSeconds, double edgeSeconds) {
    Levels levels;
    const size_t frames = clip.Frames();
    std::vector<double> power(frames);
    double sum = 0, side = 0, mid = 0;
    for (size_t i = 0; i < frames; ++i) {
        double l = clip.samples[2 * i] / 32768.0, r = clip.samples[2 * i + 1] / 32768.0;
        levels.peak = std::max({levels.peak, std::fabs(l), std::fabs(r)});
        // Either limit counts. The samples widen to int before abs, so -32768 becomes 32768
        // without overflow.
        levels.fullScale = levels.fullScale || std::abs(clip.samples[2 * i]) >= 32767 ||
                           std::abs(clip.samples[2 * i + 1]) >= 32767;
        levels.meanLeft += l;
        levels.meanRight += r;
        // Mean of both channels, so a sound on one side only has half the power of the same sound
        // on both.
        power[i] = (l * l + r * r) / 2;
        sum += power[i];
        side += (l - r) * (l - r);
        mid += (l + r) * (l + r);
    }
    levels.meanLeft /= static_cast<double>(frames);
    levels.meanRight /= static_cast<double>(frames);
    levels.rms = std::sqrt(sum / static_cast<double>(frames));
    // The check avoids dividing by 0 for silence or for channels that cancel exactly.
    levels.sideToMid = mid > 0 ? std::sqrt(side / mid) : 0;
    // A clip shorter than the window is measured as one window of its own length.
    size_t window = std::min(frames, static_cast<size_t>(windowSeconds * clip.sampleRate));
    double running = 0, loudest = 0;
    for (size_t i = 0; i < frames; ++i) {
        running += power[i];
        // Sliding sum: the frame that enters is added and the one that leaves is taken off. With a
        // window of 2, step 2 adds power[2] and drops power[0], so the cost does not grow with the
        // window.
        if (i >= window) running -= power[i - window];
        // Sums from before the first full window are skipped.
        if (i + 1 >= window) loudest = std::max(loudest, running);
    }
    levels.loudestWindowRms = std::sqrt(std::max(0.0, loudest) / static_cast<double>(window));
    size_t edge = std::min(frames, static_cast<size_t>(edgeSeconds * clip.sampleRate));
    for (size_t i = 0; i < edge; ++i) {
        for (int c = 0; c < 2; ++c) {
            levels.edgeStart = std::max(levels.edgeStart, std::abs(clip.samples[2 * i + c]) / 32768.0);
            // Counts back from the last frame, so i = 0 reads the very end of the clip.
            levels.edgeEnd = std::max(levels.edgeEnd, std::abs(clip.samples[2 * (frames - 1 - i) + c]) / 32768.0);
        }
    }
    return levels;
}

// Normalised correlation of the first `frames` frames: near 1 for the same sound at another level.
double Similarity(const PcmClip& a, const PcmClip& b) {
    // Samples past the end of the shorter clip are left out of the comparison.
    size_t n = std::min(a.samples.size(), b.samples.size());
    double ab = 0, aa = 0, bb = 0;
    for (size_t i = 0; i < n; ++i) {
        // Summed in double: one product can pass a billion, so a 32-bit integer sum would overflow
        // after a few samples.
        ab += double(a.samples[i]) * b.samples[i];
        aa += double(a.samples[i]) * a.samples[i];
        bb += double(b.samples[i]) * b.samples[i];
    }
    // Dividing by both energies cancels the level, so a clip and its copy at half volume give
    // about 1. A silent clip gives 0 instead of a division by 0.
    return aa > 0 && bb > 0 ? ab / std::sqrt(aa * bb) : 0;
}

class SoundSynthTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        const auto& roots = engine::Resources::Roots();
        // This runs again for SoundSynthMusicTest, which inherits it, so the check keeps the same
        // root from being added twice.
        if (std::find(roots.begin(), roots.end(), STARWAKE_RESOURCES_DIR) == roots.end())
            engine::Resources::AddRoot(STARWAKE_RESOURCES_DIR);
    }
};

// Bounds in seconds, both inclusive.
struct ClipExpectation {
    const char* name;
    double minSeconds, maxSeconds;
};

// Every clip the game plays, with the length it should have to do its job.
const ClipExpectation expectedClips[] = {
    {"playerShot", 0.08, 0.25},   {"hit", 0.1, 0.5},       {"explosion", 0.5, 1.2},  {"bossExplosion", 1.5, 4.0},
    {"warp", 1.6, 2.6},           {"tabOpen", 0.05, 0.3},  {"tabClose", 0.05, 0.3},  {"reward", 0.3, 1.5},
    {"buy", 0.2, 1.0},            {"click", 0.005, 0.08},  {"bossAlarm", 0.5, 2.0},  {"allyShot1", 0.05, 0.8},
    {"allyShot2", 0.05, 0.8},     {"allyShot3", 0.05, 0.8}, {"allyShot4", 0.05, 0.8},
    // The restart's whoosh lasts as long as its sequence to black, and dies away in the fade back.
    {"restart", 3.0, 4.5},
    // An achievement's chime plays under its toast and must be over well before the toast fades.
    {"achievement", 0.5, 2.5},
};

TEST_F(SoundSynthTest, EveryEffectRendersCleanlyAtItsLength) {
    // The names come from the definitions, so a clip missing from expectedClips still gets the
    // level checks below, just no length check.
    const std::vector<std::string> names = SoundSynth::ClipNames();
    for (const ClipExpectation& expected : expectedClips)
        EXPECT_NE(std::find(names.begin(), names.end(), expected.name), names.end()) << expected.name << " has no recipe";

    for (const std::string& name : names) {
        SCOPED_TRACE(name);
        PcmClip clip = SoundSynth::RenderClip(name);
        ASSERT_EQ(clip.sampleRate, 44100);
        ASSERT_EQ(clip.channels, 2);
        ASSERT_EQ(clip.samples.size() % 2, 0u);
        for (const ClipExpectation& expected : expectedClips)
            if (name == expected.name) {
                EXPECT_GE(clip.Seconds(), expected.minSeconds);
                EXPECT_LE(clip.Seconds(), expected.maxSeconds);
            }
        // An edge of 0.0002 s is 8 frames at 44100 Hz, short enough that an effect with a fast
        // attack can still pass.
        Levels levels = Measure(clip, 0.05, 0.0002);
        EXPECT_FALSE(levels.fullScale) << "clipped";
        // Effects peak a few dB under full scale; the quietest (interface ticks) are still clearly heard.
        EXPECT_LE(Db(levels.peak), -2.5);
        EXPECT_GE(Db(levels.peak), -12.0);
        EXPECT_GE(Db(levels.rms), -40.0) << "nearly silent";
        EXPECT_LT(std::fabs(levels.meanLeft), 1e-3) << "DC offset";
        EXPECT_LT(std::fabs(levels.meanRight), 1e-3) << "DC offset";
        // No click at either end: the first and last samples are silent and the edges rise from nothing.
        EXPECT_LE(std::abs(clip.samples.front()), 1);
        EXPECT_LE(std::abs(clip.samples.back()), 1);
        // Measured against the clip's own peak, so quiet and loud clips are held to the same
        // shape.
        EXPECT_LT(levels.edgeStart, 0.1 * levels.peak);
        EXPECT_LT(levels.edgeEnd, 0.1 * levels.peak);
    }
}

TEST_F(SoundSynthTest, EffectsAreDeterministicAndEachSoundsDifferent) {
    const std::vector<std::string> names = SoundSynth::ClipNames();
    std::vector<PcmClip> clips;
    for (const std::string& name : names) {
        clips.push_back(SoundSynth::RenderClip(name));
        // A second render must match sample for sample, noise included, so nothing may depend on
        // state left by the first.
        EXPECT_EQ(SoundSynth::RenderClip(name).samples, clips.back().samples) << name << " differs between renders";
    }
    // b starts after a, so each pair is compared once and no clip is compared with itself.
    for (size_t a = 0; a < clips.size(); ++a)
        for (size_t b = a + 1; b < clips.size(); ++b)
            EXPECT_LT(Similarity(clips[a], clips[b]), 0.9) << names[a] << " and " << names[b] << " sound alike";
}

TEST_F(SoundSynthTest, UnknownClipOrTrackIsAClearError) {
    // Caught by hand instead of with EXPECT_THROW because the message is checked too: it must
    // quote the name that was asked for.
    try {
        SoundSynth::RenderClip("laserBlast");
        FAIL() << "no error";
    } catch (const std::invalid_argument& error) {
        EXPECT_NE(std::string(error.what()).find("\"laserBlast\""), std::string::npos) << error.what();
    }
    // Valid tracks run from 0 to the count minus 1; these two calls sit just outside either end.
    EXPECT_THROW(SoundSynth::RenderMusic(-1), std::out_of_range);
    EXPECT_THROW(SoundSynth::RenderMusic(SoundSynth::MusicTrackCount()), std::out_of_range);
}

// A whole track takes seconds to render in a sanitised build, so each test renders one track once.
class SoundSynthMusicTest : public SoundSynthTest, public ::testing::WithParamInterface<int> {};

TEST_P(SoundSynthMusicTest, TrackIsLoopableStereoBackgroundMusic) {
    // Tied to the list of parameters below the test: a fourth track fails here until it is added
    // there and so gets tested.
    ASSERT_EQ(SoundSynth::MusicTrackCount(), 3);
    PcmClip music = SoundSynth::RenderMusic(GetParam());
    ASSERT_EQ(music.sampleRate, 44100);
    ASSERT_EQ(music.channels, 2);
    EXPECT_GE(music.Seconds(), 60.0);
    EXPECT_LE(music.Seconds(), 120.0);

    // A window of one second suits music, where the effects use 0.05 s; the edges are 10 ms, or
    // 441 frames.
    Levels levels = Measure(music, 1.0, 0.01);
    EXPECT_FALSE(levels.fullScale);
    EXPECT_LE(Db(levels.peak), -3.0);
    EXPECT_GE(Db(levels.rms), -28.0) << "too quiet to carry the game";
    EXPECT_LE(Db(levels.rms), -16.0);
    EXPECT_LT(std::fabs(levels.meanLeft), 1e-3);
    EXPECT_LT(std::fabs(levels.meanRight), 1e-3);
    EXPECT_GT(levels.sideToMid, 0.05) << "no stereo image";
    // Fades at both ends, so the player's cross-fades and loops never click.
    EXPECT_LT(levels.edgeStart, 0.002);
    EXPECT_LT(levels.edgeEnd, 0.002);

    // Sits under the effects: its loudest second is quieter than a typical effect at its loudest.
    std::vector<double> effectLevels;
    for (const std::string& name : SoundSynth::ClipNames())
        effectLevels.push_back(Measure(SoundSynth::RenderClip(name), 0.05, 0.0005).loudestWindowRms);
    // Sorted to take the median, which one very loud or very soft effect hardly moves. With 17
    // effects it is entry 8, and the music has to stay 3 dB below it.
    std::sort(effectLevels.begin(), effectLevels.end());
    EXPECT_LT(Db(levels.loudestWindowRms), Db(effectLevels[effectLevels.size() / 2]) - 3.0);
}

INSTANTIATE_TEST_SUITE_P(Tracks, SoundSynthMusicTest, ::testing::Values(0, 1, 2));

TEST_F(SoundSynthTest, MusicIsDeterministicAndEachTrackIsItsOwn) {
    // Every part of each track playing together for a few bars: the same composer and mix as the
    // full track, at a fraction of the rendering time.
    const SoundSynth& synth = SoundSynth::Default();
    std::vector<PcmClip> excerpts;
    for (int track = 0; track < synth.TrackCount(); ++track) {
        SCOPED_TRACE(synth.Track(track).name);
        // A copy, so replacing its sections leaves the shared default synth as it was for other
        // tests.
        game::SynthTrack excerpt = synth.Track(track);
        game::SynthTrack::Section everything;
        // The single section lists each part by its index, which replaces the track's own
        // arrangement and brings the parts in together.
        everything.bars = 2;
        for (size_t part = 0; part < excerpt.parts.size(); ++part) everything.parts.push_back(static_cast<int>(part));
        excerpt.sections = {everything};
        excerpts.push_back(SoundSynth::ToPcm(excerpt.Render(44100)));
        EXPECT_EQ(SoundSynth::ToPcm(excerpt.Render(44100)).samples, excerpts.back().samples) << "not deterministic";
        // Silent excerpts would pass both the repeat check and the similarity check, so the level
        // is checked as well.
        EXPECT_GT(Db(Measure(excerpts.back(), 0.5, 0.01).rms), -30.0);
    }
    for (size_t a = 0; a < excerpts.size(); ++a)
        for (size_t b = a + 1; b < excerpts.size(); ++b)
            EXPECT_LT(Similarity(excerpts[a], excerpts[b]), 0.5)
                << "tracks " << a + 1 << " and " << b + 1 << " sound alike";
}

TEST_F(SoundSynthTest, StreamedMusicMatchesTheWholeRender) {
    // The mixer plays music from a stream of short blocks; it must be the track Render makes, across
    // block edges, with notes far longer than a block and the echo and room carried between blocks.
    const SoundSynth& synth = SoundSynth::Default();
    for (int track = 0; track < synth.TrackCount(); ++track) {
        SCOPED_TRACE(synth.Track(track).name);
        game::SynthTrack excerpt = synth.Track(track);
        game::SynthTrack::Section everything;
        everything.bars = 3;
        for (size_t part = 0; part < excerpt.parts.size(); ++part) everything.parts.push_back(static_cast<int>(part));
        excerpt.sections = {everything};
        const game::SynthBuffer whole = excerpt.Render(44100);

        // The gain is worked out beforehand and handed over, since the stream gives out its first
        // blocks before the later ones are made.
        game::SynthTrackStream stream(excerpt, 44100, excerpt.LevelGain(44100));
        ASSERT_EQ(stream.Frames(), whole.Frames());
        // Enough blocks that notes, echo and room have to cross several block edges.
        ASSERT_GT(stream.Frames(), 4 * game::SynthTrackStream::BlockFrames);
        std::vector<float> left(game::SynthTrackStream::BlockFrames), right(game::SynthTrackStream::BlockFrames);
        double maxDifference = 0, differenceSquares = 0, signalSquares = 0;
        size_t at = 0;
        // Next returns how many frames it wrote and 0 at the end. The last block may be short, so
        // only n frames of the buffers are read.
        while (size_t n = stream.Next(left.data(), right.data())) {
            // Stops the test before whole is read past its end if the stream runs too long.
            ASSERT_LE(at + n, whole.Frames());
            for (size_t i = 0; i < n; ++i, ++at) {
                // Both channels go into the same totals, the streamed sample first and the
                // rendered one second.
                for (auto [streamed, rendered] : {std::pair{left[i], whole.left[at]}, std::pair{right[i], whole.right[at]}}) {
                    const double d = static_cast<double>(streamed) - rendered;
                    maxDifference = std::max(maxDifference, std::fabs(d));
                    differenceSquares += d * d;
                    signalSquares += static_cast<double>(rendered) * rendered;
                }
            }
        }
        // Together with the check inside the loop this shows that no frame is missing or extra.
        EXPECT_EQ(at, whole.Frames());
        EXPECT_TRUE(stream.Ended());
        EXPECT_EQ(stream.Next(left.data(), right.data()), 0u);
        // Only the whole track's leftover mean differs (Render takes it out, a stream cannot): tens of
        // decibels below the music and never near a sixteen-bit step's worth of click.
        EXPECT_LT(Db(std::sqrt(differenceSquares / std::max(signalSquares, 1e-30))), -40.0);
        EXPECT_LT(maxDifference, 2e-3);
    }
}

// A small valid definition file; each error case below breaks one thing in it.
const char* const smallDefinitions = R"({
  "clips": {
    "zap": {
      "peakDb": -6,
      "reverb": {"mix": 0.2, "time": 0.5},
      "tail": 0.1,
      "layers": [
        {"wave": "saw", "freq": 800, "freqEnd": 200, "attack": 0.01, "decay": 0.19},
        {"wave": "noise", "attack": 0.001, "decay": 0.05, "filter": {"type": "highpass", "cutoff": 3000}}
      ]
    }
  },
  "music": [
    {
      "name": "Test", "seed": 3, "tempo": 120, "key": "C", "mode": "major",
      "progression": ["C", "Am7"], "chordBars": 1, "fadeIn": 0.2, "fadeOut": 0.5,
      "parts": {
        "pad": {"kind": "pad", "wave": "triangle", "attack": 0.1, "sustain": 0.8, "release": 0.2},
        "bass": {"kind": "bass", "octave": 1, "pattern": "x.x.o.x.", "wave": "sine", "sustain": 0.5}
      },
      "sections": [{"bars": 1, "parts": ["pad"]}, {"bars": 1, "parts": ["pad", "bass"]}]
    }
  ]
})";

TEST_F(SoundSynthTest, RecipesComeFromTheDefinitions) {
    // Parses the text itself; the second argument names the source in error messages.
    SoundSynth synth = SoundSynth::ParseText(smallDefinitions, "Sounds/Test.json");
    ASSERT_EQ(synth.Names(), std::vector<std::string>{"zap"});
    PcmClip zap = synth.Clip("zap");
    // The longest layer lasts attack + decay = 0.2 s, then the room's 0.1 s tail.
    EXPECT_NEAR(zap.Seconds(), 0.3, 0.001);
    // The rendered peak has to match the recipe's peakDb, whatever its layers and reverb add up
    // to.
    EXPECT_NEAR(Db(Measure(zap, 0.05, 0.001).peak), -6.0, 0.1);
    // Parsed definitions stand alone: a clip of the game's own file is not mixed in.
    EXPECT_FALSE(synth.HasClip("playerShot"));

    ASSERT_EQ(synth.TrackCount(), 1);
    // Two bars of 4/4 at 120 bpm, plus a short settle for the room.
    PcmClip music = synth.Music(0);
    // Two bars of four beats at 0.5 s a beat make 4 s; the upper limit leaves 2 s for the room to
    // settle.
    EXPECT_GE(music.Seconds(), 4.0);
    EXPECT_LE(music.Seconds(), 6.0);
    EXPECT_GT(Db(Measure(music, 0.5, 0.01).rms), -30.0);
}

// One edit that breaks smallDefinitions: the first occurrence of from is replaced by to, so from
// must be long enough to hit the intended place.
struct BadDefinition {
    const char* what;
    const char* from;  // text in smallDefinitions
    const char* to;
    const char* message;  // must appear in the error
};

// Messages count layers, tracks and sections from 1 but list entries in brackets from 0, so
// "progression[1]" is the second chord, Am7.
const BadDefinition badDefinitions[] = {
    {"unknown wave", R"("wave": "saw")", R"("wave": "saws")", R"(clip "zap", layer 1: "wave" "saws" is not one of)"},
    {"cutoff out of range", R"("cutoff": 3000)", R"("cutoff": 50000)",
     R"(clip "zap", layer 2: "filter.cutoff" 50000 is out of range)"},
    {"misspelt clip field", R"("peakDb": -6)", R"("peakdB": -6)", R"(clip "zap": "peakdB" is not a known field)"},
    {"no layers", R"("layers")", R"("layer")", R"(clip "zap": "layers" is missing)"},
    {"reverb without mix", R"("mix": 0.2, )", "", R"(clip "zap": "reverb.mix" is missing)"},
    {"bad chord", R"("Am7")", R"("Hm7")", R"(track 1 "Test": "progression[1]" "Hm7" is not a chord symbol)"},
    {"bad key", R"("key": "C")", R"("key": "Do")", R"(track 1 "Test": "key" "Do")"},
    {"unknown part kind", R"("kind": "pad")", R"("kind": "choir")", R"(track 1 "Test", part "pad": "kind" "choir")"},
    {"bad bass pattern", R"("x.x.o.x.")", R"("x.x.q.x.")", R"(track 1 "Test", part "bass": "pattern" has 'q')"},
    {"section plays a missing part", R"(["pad", "bass"])", R"(["pad", "drums"])",
     R"(track 1 "Test", section 2: "parts[1]" "drums" is not a part of this track)"},
    {"tempo out of range", R"("tempo": 120)", R"("tempo": 400)", R"(track 1 "Test": "tempo" 400 is out of range)"},
    {"not JSON", R"("clips": {)", R"("clips": {{)", "Sounds/Test.json: not valid JSON"},
};

TEST_F(SoundSynthTest, DefinitionErrorsNameTheFileAndTheEntry) {
    for (const BadDefinition& bad : badDefinitions) {
        SCOPED_TRACE(bad.what);
        // Each case edits its own copy, so the errors do not pile up from one case to the next.
        std::string text = smallDefinitions;
        size_t at = text.find(bad.from);
        // Catches an entry that no longer matches after smallDefinitions is edited; otherwise the
        // text would stay valid and the case would test nothing.
        ASSERT_NE(at, std::string::npos);
        text.replace(at, std::string(bad.from).size(), bad.to);
        try {
            SoundSynth::ParseText(text, "Sounds/Test.json");
            // Records the failure without leaving the test, so the remaining cases still run.
            ADD_FAILURE() << "accepted";
        } catch (const std::runtime_error& error) {
            std::string message = error.what();
            // rfind with position 0 can only match at the start, so this asks whether the message
            // begins with the file name.
            EXPECT_EQ(message.rfind("Sounds/Test.json: ", 0), 0u) << message;
            EXPECT_NE(message.find(bad.message), std::string::npos) << message;
        }
    }
}

TEST(SynthHarmonyTest, ReadsChordSymbols) {
    struct Case {
        const char* symbol;
        // Semitones above C, wrapped to 0 to 11 and listed from the root upwards: Am is A, C, E,
        // hence 9, 0, 4.
        std::vector<int> pitchClasses;
        // The root, unless a slash names another note: F/A keeps the notes of F but has bass 9.
        int bass;
    };
    const Case cases[] = {
        {"C", {0, 4, 7}, 0},           {"Am", {9, 0, 4}, 9},           {"Dm9", {2, 5, 9, 0, 4}, 2},
        {"Bbmaj7", {10, 2, 5, 9}, 10}, {"F#m7b5", {6, 9, 0, 4}, 6},   {"C#m7", {1, 4, 8, 11}, 1},
        {"F/A", {5, 9, 0}, 9},         {"Gsus4", {7, 0, 2}, 7},        {"Ebadd9/G", {3, 7, 10, 5}, 7},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.symbol);
        auto chord = game::SynthHarmony::ParseChord(c.symbol);
        ASSERT_TRUE(chord.has_value());
        EXPECT_EQ(chord->PitchClasses(), c.pitchClasses);
        EXPECT_EQ(chord->bass, c.bass);
    }
    // A bad symbol gives an empty result, not an exception. The list covers an empty symbol, a
    // letter that is no note here, lower case, an unsupported chord type and a slash without a
    // valid bass.
    for (const char* bad : {"", "H", "c", "Cmaj13", "C/", "C/X", "Dm9/"})
        EXPECT_FALSE(game::SynthHarmony::ParseChord(bad).has_value()) << bad;
}

TEST(SynthHarmonyTest, PadChordsMoveSmoothlyAndStayOpen) {
    // A long progression through distant keys: each chord must keep the previous one's notes close.
    std::vector<int> previous;
    // A multiple of 12, so it is a C, matching the pitch % 12 below that counts classes from C.
    int low = 48;
    for (const char* symbol : {"Cmaj7", "Am9", "Fmaj7", "G6", "Ebmaj7", "Bbsus2", "F#m7", "Bmaj9", "Emaj7", "C"}) {
        SCOPED_TRACE(symbol);
        auto chord = game::SynthHarmony::ParseChord(symbol);
        ASSERT_TRUE(chord);
        // Asks for at most four notes near low. previous is empty for the first chord, which
        // therefore has nothing to stay close to.
        std::vector<int> voicing = game::SynthHarmony::Voice(*chord, 4, low, previous);
        ASSERT_FALSE(voicing.empty());
        EXPECT_LE(static_cast<int>(voicing.size()), 4);
        std::vector<int> classes = chord->PitchClasses();
        for (int pitch : voicing) {
            EXPECT_NE(std::find(classes.begin(), classes.end(), pitch % 12), classes.end())
                << pitch << " is not in the chord";
            // With low at 48 the voicing has to lie between 46 and 74.
            EXPECT_GE(pitch, low - 2);
            EXPECT_LE(pitch, low + 26);
        }
        EXPECT_TRUE(std::is_sorted(voicing.begin(), voicing.end()));
        // Neighbours have to be at least two semitones apart. This relies on the ascending order
        // checked just before.
        for (size_t k = 1; k < voicing.size(); ++k)
            EXPECT_GT(voicing[k] - voicing[k - 1], 1) << "a minor-second cluster at " << voicing[k - 1];
        if (!previous.empty()) {
            // Nearest-note movement per voice stays within a third on average.
            int movement = 0;
            for (int pitch : voicing) {
                // Larger than any distance between two pitches in the allowed range, which is at
                // most 28, so the first comparison replaces it.
                int nearest = 99;
                for (int p : previous) nearest = std::min(nearest, std::abs(p - pitch));
                movement += nearest;
            }
            // Four semitones, a major third, per voice: a chord of four notes may move 16 in
            // total.
            EXPECT_LE(movement, 4 * static_cast<int>(voicing.size())) << "jumps instead of gliding";
        }
        previous = voicing;
    }
}

TEST(SynthEnvelopeTest, ShapesRiseHoldAndEndInSilence) {
    struct Case {
        const char* what;
        game::SynthEnvelopeSettings settings;
        // Seconds from the note's start to its release.
        float gate;
    };
    const float rate = 1000;  // one sample per millisecond keeps the arithmetic readable
    // The settings are attack, hold, decay, sustain, release and last the bend of the curves,
    // where 0 gives straight lines. In the third case the gate closes at 0.05 s, well inside the
    // 0.2 s attack.
    const Case cases[] = {
        {"percussive", {0.01f, 0, 0.2f, 0, 0.05f, 4}, 0.21f},
        {"sustained", {0.05f, 0.02f, 0.1f, 0.6f, 0.3f, 4}, 0.5f},
        {"released during the attack", {0.2f, 0, 0.1f, 0.5f, 0.1f, 4}, 0.05f},
        {"straight lines", {0.01f, 0, 0.1f, 0.5f, 0.1f, 0}, 0.3f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        game::SynthEnvelope envelope(c.settings, c.gate, rate);
        std::vector<float> levels;
        // Five calls beyond Length() check that the envelope goes on returning 0 once it is over.
        for (int64_t i = 0; i < envelope.Length() + 5; ++i) levels.push_back(envelope.Next());
        EXPECT_EQ(levels.front(), 0.0f) << "starts with a click";
        float top = *std::max_element(levels.begin(), levels.end());
        EXPECT_LE(top, 1.0f);
        // A note released during its attack does not reach the top, so only the upper bound
        // applies to it.
        if (c.gate >= c.settings.attack) {
            EXPECT_NEAR(top, 1.0f, 0.01f);
        }
        for (size_t i = static_cast<size_t>(envelope.Length()); i < levels.size(); ++i) EXPECT_EQ(levels[i], 0.0f);
        // Held at the sustain level until the gate closes.
        int64_t held = std::llround((c.settings.attack + c.settings.hold + c.settings.decay) * rate) + 1;
        // In samples, at one per millisecond. The sustained case is checked from 50 + 20 + 100 + 1
        // = 171 up to 500; in the percussive case and the one released early, held lies past the
        // gate and the next loop does nothing.
        int64_t gate = std::llround(c.gate * rate);
        for (int64_t i = held; i < gate; ++i) EXPECT_NEAR(levels[static_cast<size_t>(i)], c.settings.sustain, 1e-3) << i;
        // The release falls without steps back up.
        for (size_t i = static_cast<size_t>(gate) + 1; i < levels.size(); ++i) EXPECT_LE(levels[i], levels[i - 1] + 1e-6f);
    }
}

TEST(SynthVoiceTest, ANotePlayedInStretchesIsTheWholeNote) {
    // The streamed music carries each note through block-long buses; however the note is cut, it must
    // be the note Render makes in one go, sample for sample, with its sweeps, wander and tails intact.
    game::SynthVoiceSettings plain;
    plain.wave = game::SynthWave::Saw;
    plain.envelope = {0.01f, 0, 0.05f, 0.6f, 0.04f, 4};
    // Takes over the plain voice and adds unison, a swept filter, vibrato, drive and tremolo,
    // because their running state is what a cut at the wrong moment would upset.
    game::SynthVoiceSettings busy = plain;
    busy.unison = 3;
    busy.detune = 12;
    busy.filter = game::SynthFilterType::Lowpass;
    busy.cutoff = 800;
    busy.cutoffEnd = 3000;
    busy.poles = 4;
    busy.filterLfoRate = 3;
    busy.filterLfoDepth = 1;
    busy.vibratoRate = 5;
    busy.vibratoDepth = 20;
    busy.drive = 0.4f;
    busy.tremoloRate = 7;
    busy.tremoloDepth = 0.3f;
    struct Case {
        const char* what;
        const game::SynthVoiceSettings* settings;
        double start;              // seconds into the timeline
        std::vector<size_t> cuts;  // window lengths, repeated until the note is over
    };
    // The cuts repeat in turn, so {63, 64, 65} puts edges at 63, 127, 192, 255 and so on. A start
    // of 0.05 s is frame 2205: four windows of 512 pass empty and the note begins 157 frames into
    // the fifth.
    const Case cases[] = {
        {"one sample at a time", &busy, 0.0, {1}},
        {"around the chunk size", &busy, 0.0013, {63, 64, 65}},
        {"uneven windows", &busy, 0.02, {1000, 7, 4096, 129}},
        {"starting in a later window", &plain, 0.05, {512}},
        {"a steady single voice", &plain, 0.0, {300, 41}},
    };
    const float rate = 44100;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        game::SynthNote note;
        note.start = c.start;
        note.gate = 0.12f;
        note.freq = 330;
        note.freqEnd = 220;
        note.velocity = 0.8f;
        note.seed = 99;
        // The gate of 0.12 s plus the 0.04 s release fits well inside the 0.3 s after the start.
        const size_t frames = static_cast<size_t>((c.start + 0.3) * rate);
        game::SynthBuffer whole(frames, rate), wholeSend(frames, rate);
        // Two outputs at different gains, as for a dry bus and an effect send, so the test also
        // covers the gain of each.
        const game::SynthSend wholeSends[] = {{&whole, 1.0f}, {&wholeSend, 0.25f}};
        game::SynthVoice::Render(*c.settings, note, wholeSends);

        // One player serves all the windows, since it carries the note's state from one Play call
        // to the next.
        game::SynthVoicePlayer player(*c.settings, note, rate);
        std::vector<float> left, right, sendLeft;
        size_t cut = 0;
        for (int64_t at = 0; !player.Done(); ++cut) {
            const size_t length = c.cuts[cut % c.cuts.size()];
            // New buffers for each window, so what is appended below belongs to that window alone.
            game::SynthBuffer window(length, rate), windowSend(length, rate);
            const game::SynthSend sends[] = {{&window, 1.0f}, {&windowSend, 0.25f}};
            player.Play(sends, at);
            left.insert(left.end(), window.left.begin(), window.left.end());
            right.insert(right.end(), window.right.begin(), window.right.end());
            sendLeft.insert(sendLeft.end(), windowSend.left.begin(), windowSend.left.end());
            at += static_cast<int64_t>(length);
            // Ends the loop if Done() never turns true, and keeps the collected samples shorter
            // than the whole render.
            ASSERT_LT(at, static_cast<int64_t>(frames)) << "the note does not end";
        }
        EXPECT_EQ(player.StartFrame(), std::llround(c.start * rate));
        EXPECT_GT(player.EndFrame(), player.StartFrame() + static_cast<int64_t>(note.gate * rate));
        // EndFrame is a promise that the note is over, so the whole render must be exactly silent
        // from there on.
        for (size_t i = static_cast<size_t>(player.EndFrame()); i < frames; ++i) ASSERT_EQ(whole.left[i], 0.0f) << i;
        // Playing stops with the window in which the note ends; as at stayed below frames,
        // resizing only appends zeros.
        left.resize(frames);
        right.resize(frames);
        sendLeft.resize(frames);
        // Exact equality, not a tolerance: cutting a note must not change even the rounding.
        EXPECT_EQ(left, whole.left);
        EXPECT_EQ(right, whole.right);
        EXPECT_EQ(sendLeft, wholeSend.left);
        // Two silent buffers would also be equal, so the note has to be heard.
        EXPECT_GT(*std::max_element(whole.left.begin(), whole.left.end()), 0.05f) << "the note is silent";
    }
}

TEST(SynthFilterTest, PassesItsBandAndCutsTheRest) {
    struct Case {
        game::SynthFilterType type;
        float cutoff;
        float toneHz;
        bool passes;
    };
    // Each filter type gets one tone it should pass and one far outside its band.
    const Case cases[] = {
        {game::SynthFilterType::Lowpass, 500, 100, true},    {game::SynthFilterType::Lowpass, 500, 8000, false},
        {game::SynthFilterType::Highpass, 4000, 12000, true}, {game::SynthFilterType::Highpass, 4000, 200, false},
        {game::SynthFilterType::Bandpass, 1000, 1000, true},  {game::SynthFilterType::Bandpass, 1000, 12000, false},
    };
    const float rate = 44100;
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(static_cast<int>(c.type)) + " at " + std::to_string(c.toneHz) + " Hz");
        game::SynthFilter filter(c.type, c.cutoff, 0.707f, rate);
        double in = 0, out = 0;
        // 8820 samples are 0.2 s. The second half, 0.1 s, is measured and holds whole cycles of
        // each tone, such as 10 at 100 Hz, so a partial wave does not skew the sums.
        for (int i = 0; i < 8820; ++i) {
            float x = static_cast<float>(std::sin(2 * std::numbers::pi * c.toneHz * i / rate));
            float y = filter.Process(x);
            if (i >= 4410) {  // after the filter has settled
                in += x * x;
                out += y * y;
            }
        }
        // in and out are sums of squares, hence 10 and not 20 before the logarithm. The -20 dB
        // limit means a tenth of the amplitude.
        double gainDb = 10 * std::log10(out / in);
        if (c.passes) {
            EXPECT_GT(gainDb, -3.5);
        } else {
            EXPECT_LT(gainDb, -20.0);
        }
    }
}

TEST(SynthReverbTest, TailFallsBySixtyDecibelsInItsTimeAndIsWide) {
    for (float time : {0.5f, 1.5f, 3.0f}) {
        SCOPED_TRACE(time);
        const float rate = 44100;
        game::SynthReverbSettings settings;
        settings.mix = 1;
        settings.time = time;
        settings.damping = 0;  // damping shortens the treble; the broadband decay is what is measured
        // Long enough for the last window: a time of 0.5 s gives 0.95 s, and the measurement ends
        // at 0.65 s.
        size_t frames = static_cast<size_t>((time * 1.5f + 0.2f) * rate);
        std::vector<float> left(frames, 0.0f), right(frames, 0.0f);
        // The same single pulse on both sides, so a difference between the channels can only come
        // from the reverb.
        left[0] = right[0] = 1.0f;
        game::SynthReverb(settings, rate).Process(left.data(), right.data(), frames);
        // Energy of both channels over 50 ms from the given time, in decibels. One sample would
        // jump about too much in a reverb tail, and the floor avoids the logarithm of 0.
        auto windowDb = [&](float at) {
            size_t from = static_cast<size_t>(at * rate), to = from + static_cast<size_t>(0.05f * rate);
            double energy = 0;
            for (size_t i = from; i < to; ++i) energy += double(left[i]) * left[i] + double(right[i]) * right[i];
            return 10 * std::log10(energy + 1e-30);
        };
        // From 0.1 s (past the first reflections) to 0.1 s + time the level falls by about 60 dB.
        double fall = windowDb(0.1f) - windowDb(0.1f + time);
        // Ten decibels either way leave room for the unevenness of a tail measured over short
        // windows.
        EXPECT_GT(fall, 50.0);
        EXPECT_LT(fall, 70.0);
        double same = 0, energy = 0;
        for (size_t i = 0; i < frames; ++i) {
            same += double(left[i]) * right[i];
            energy += double(left[i]) * left[i];
        }
        // Correlation of the two sides relative to the left side's energy: identical channels
        // would give 1.
        EXPECT_LT(std::fabs(same) / energy, 0.5) << "both sides ring alike";
    }
}

TEST(SynthDelayTest, EchoesAlternateSidesAndFade) {
    const float rate = 1000;
    game::SynthDelaySettings settings;
    settings.time = 0.1f;  // 100 samples
    settings.feedback = 0.5f;
    settings.damping = 0;
    // Room for the repeats at 100, 200, 300 and 400, ending before the fifth at 500.
    std::vector<float> left(450, 0.0f), right(450, 0.0f);
    left[0] = right[0] = 1.0f;
    game::SynthDelay(settings, rate).Process(left.data(), right.data(), left.size());
    struct Echo {
        size_t at;
        float left, right;
    };
    // The dry input is not part of the output; each repeat crosses over at half the level.
    const Echo echoes[] = {{0, 0, 0}, {100, 1, 0}, {200, 0, 0.5f}, {300, 0.25f, 0}, {400, 0, 0.125f}};
    // Both sides receive the pulse, yet the first repeat is on the left only; the levels then run
    // 1, 0.5, 0.25, 0.125 while the side alternates.
    for (const Echo& echo : echoes) {
        SCOPED_TRACE(echo.at);
        EXPECT_FLOAT_EQ(left[echo.at], echo.left);
        EXPECT_FLOAT_EQ(right[echo.at], echo.right);
    }
    double between = 0;
    for (size_t i = 0; i < left.size(); ++i)
        if (i % 100 != 0) between += std::fabs(left[i]) + std::fabs(right[i]);
    // Exactly 0, since with damping at 0 nothing may smear a repeat into the samples around it.
    EXPECT_EQ(between, 0.0);
}

}  // namespace
