#pragma once
// One playable instrument: a description (waveform, unison, envelope, filter, modulation) read from the
// sound definitions, and the renderer that plays one note of it into mix buses. Effects are built from a
// few such notes with pitch sweeps; the music plays many of them.
#include <cstdint>
#include <span>
#include <vector>

#include "synth/SynthBuffer.h"
#include "synth/SynthEnvelope.h"
#include "synth/SynthFilter.h"
#include "synth/SynthOscillator.h"

namespace game {

class SynthFieldReader;

struct SynthVoiceSettings {
    SynthWave wave = SynthWave::Sine;
    float width = 0.5f;       // pulse width
    float fmRatio = 1;        // modulator frequency relative to the note
    float fmIndex = 0;        // modulation depth at the start of the note, radians
    float fmIndexEnd = -1;    // ... at the end of the sweep; below 0 means the same as fmIndex
    float density = 2000;     // crackle impulses per second
    int unison = 1;           // detuned copies spread across the stereo field
    float detune = 0;         // cents between the outermost copies
    float spread = 0.6f;      // stereo width of the copies, 0..1
    float phase = -1;         // start phase in cycles; below 0 picks one from the seed
    SynthEnvelopeSettings envelope;
    SynthFilterType filter = SynthFilterType::None;
    float cutoff = 20000;     // Hz at the start of the note
    float cutoffEnd = -1;     // Hz at the end of the sweep; below 0 means no sweep
    float q = 0.707f;
    int poles = 2;            // 2 or 4 (two filters in a row, a steeper slope)
    float sweep = -1;         // seconds of the cutoff and FM sweeps; below 0 means the note's length
    float filterLfoRate = 0;  // Hz; the cutoff wanders by filterLfoDepth octaves, in track time
    float filterLfoDepth = 0;
    float glide = -1;         // seconds of the pitch sweep; below 0 means the note's length
    float vibratoRate = 0, vibratoDepth = 0, vibratoDelay = 0;  // Hz, cents, seconds
    float tremoloRate = 0, tremoloDepth = 0;                    // Hz, 0..1
    float drive = 0;          // soft saturation, 0..1
    float gain = 1;           // linear (read as "gainDb")
    float pan = 0;            // -1 left .. 1 right

    // Reads the voice fields of an object (the caller reads its own fields from the same reader first
    // or after, and rejects unknown keys at the end).
    static SynthVoiceSettings Parse(SynthFieldReader& reader);
};

struct SynthNote {
    double start = 0;     // seconds into the buses (for a streamed track: into the track)
    float gate = 0.1f;    // seconds the note is held (the release follows)
    float freq = 440;     // Hz at the start
    float freqEnd = -1;   // Hz at the end of the glide; below 0 means a steady pitch
    float velocity = 1;
    float pan = 0;
    uint64_t seed = 0;
};

// A mix bus a note is added to, at a gain.
struct SynthSend {
    SynthBuffer* buffer;
    float gain;
};

// One note played a stretch at a time, so a streamed track can carry a note that rings for seconds
// through buses a block long. The sound is the same however the note is cut into stretches.
class SynthVoicePlayer {
public:
    // settings must outlive the player. The note starts at frame round(note.start * sampleRate) of a
    // timeline the buses given to Play are windows on.
    SynthVoicePlayer(const SynthVoiceSettings& settings, const SynthNote& note, float sampleRate);

    // Adds the note's samples that fall in the buses, whose first frame is frame busStart of the
    // timeline. Each call carries on from the last: a window must not start before the previous
    // window's end (samples that came before a window are dropped).
    void Play(std::span<const SynthSend> sends, int64_t busStart);
    // First frame and one past the last sample of the note, in the timeline.
    int64_t StartFrame() const { return _startFrame; }
    int64_t EndFrame() const { return _startFrame + _length; }
    // True once every sample has been added.
    bool Done() const { return _rendered >= _length && _used >= _count; }

private:
    static constexpr int MaxUnison = 8;
    // Samples computed at a time: sweeps and the filter's cutoff move once a chunk.
    static constexpr int Chunk = 64;
    void RenderChunk();

    const SynthVoiceSettings* _settings;
    SynthEnvelope _envelope;
    float _fs, _inverseRate;
    int64_t _startFrame, _length;
    int64_t _rendered = 0;  // samples of the note computed so far
    int _unison;
    bool _stereo, _glides, _bends, _filtered;
    std::vector<SynthOscillator> _oscillators;
    float _ratio[MaxUnison], _gainLeft[MaxUnison], _gainRight[MaxUnison];
    float _monoLeft, _monoRight;
    float _glideSamples, _sweepSamples, _glideFactor, _cutoffLog, _fmIndexEnd;
    int _stages;
    SynthFilter _filters[2][2];
    float _drivePre, _drivePost, _level, _vibratoScale;
    float _freq;
    // The chunk computed last, and how much of it has been added to the buses.
    float _increments[Chunk], _source[Chunk], _left[Chunk], _right[Chunk], _amplitude[Chunk];
    int _count = 0, _used = 0;
};

class SynthVoice {
public:
    // Seconds from the note's start until it is silent.
    static float Seconds(const SynthVoiceSettings& settings, float gate);
    // Adds the note to every send; the part past the end of the buses is dropped.
    static void Render(const SynthVoiceSettings& settings, const SynthNote& note, std::span<const SynthSend> sends);
};

}  // namespace game
