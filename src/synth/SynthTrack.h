#pragma once
// One music track: a chord progression, a tempo and a key, a set of parts (pad, bass, arpeggio, lead,
// drums) and an arrangement of sections saying which parts play. The composer turns that into notes
// (voice-led pad chords, bass patterns, arpeggios, a seeded melody that repeats with the progression so it
// is memorable) and mixes them through a shared echo and room. The same data and seed always give the
// same music.
#include <cmath>
#include <cstddef>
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
    // The gain Render's level normalisation applies, found by streaming the track once (a player of
    // the stream needs it before the first block).
    float LevelGain(float sampleRate) const;
    // The gain that brings a track of this (unnormalised) RMS level to rmsDb.
    float GainForRms(float rms) const { return rms > 0 ? std::pow(10.0f, rmsDb / 20.0f) / rms : 1.0f; }

private:
    friend class SynthTrackStream;
    const SynthHarmony::Chord& ChordAt(int bar) const;
    std::vector<SynthNote> Notes(const Part& part, int firstBar, int endBar) const;
    std::vector<SynthNote> LeadNotes(const Part& part, uint64_t partSeed, int firstBar, int endBar) const;
};

// A track rendered ahead in short blocks, in order, for a player that cannot hold whole tracks: the
// same notes, echo, room, fades and limiter as SynthTrack::Render, holding only a block of sound and
// the notes that are ringing (each carried on from block to block). It differs from Render only in the
// DC removal, which keeps the 10 Hz high-pass but cannot take out the whole track's remaining mean, far
// below hearing.
class SynthTrackStream {
public:
    static constexpr size_t BlockFrames = 4096;

    // The track must outlive the stream. gain is LevelGain's; without it the stream is raw (no level
    // normalisation and no limiter), which is how LevelGain measures.
    SynthTrackStream(const SynthTrack& track, float sampleRate, float gain, bool finish = true);
    // Frames in the whole track, as Render's buffer.
    size_t Frames() const { return _frames; }
    size_t Position() const { return _position; }
    bool Ended() const { return _position >= _frames; }
    // The next block (fewer frames at the end, none after it) into left and right; returns the frames.
    size_t Next(float* left, float* right);

private:
    struct Voice {
        int64_t startFrame;
        size_t part;
        SynthNote note;
    };
    struct Sounding {
        size_t part;
        SynthVoicePlayer player;
    };
    const SynthTrack& _track;
    float _sampleRate;
    float _gain;
    bool _finish;
    size_t _frames = 0;
    size_t _position = 0;
    std::vector<Voice> _voices;  // by start
    size_t _nextVoice = 0;
    std::vector<Sounding> _sounding;  // by start, as Render adds them
    // One block of the dry mix and the sends to the room and the echo.
    SynthBuffer _dry, _room, _echo;
    SynthDelay _delay;
    SynthReverb _reverb;
    // The DC high-pass's state per channel.
    float _previousIn[2] = {0, 0}, _previousOut[2] = {0, 0};
};

}  // namespace game
