/*
 * Turns voice fields into settings and plays one note of them into mix buses. The player's
 * constructor works out what stays fixed for the note: gains, detune ratios, glide and sweep
 * rates. Play then walks the note in chunks of up to 64 samples. RenderChunk fills a chunk through
 * oscillators, filter, drive and envelope, and Play adds the part that falls in the window to each
 * send. Oscillators, filters, envelope and the gliding pitch carry state from chunk to chunk, so
 * chunks must be computed once each and in order.
 */
#include "synth/SynthVoice.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <vector>

#include "synth/SynthFieldReader.h"

namespace game {

namespace {

constexpr int maxUnison = 8;

inline float SoftClip(float x) {
    // The curve reaches exactly 1 at the clamp, 3 * 36 / 108, so limiting the input there leaves
    // no step in the output.
    x = std::clamp(x, -3.0f, 3.0f);
    return x * (27.0f + x * x) / (27.0f + 9.0f * x * x);
}

void PanGains(float pan, float& left, float& right) {
    // Maps pan -1..1 to an angle of 0 to a quarter turn, so left² + right² stays 1 and loudness
    // holds across the field. The centre gives about 0.707 on both sides.
    float angle = (std::clamp(pan, -1.0f, 1.0f) + 1.0f) * std::numbers::pi_v<float> * 0.25f;
    left = std::cos(angle);
    right = std::sin(angle);
}

}  // namespace

SynthVoiceSettings SynthVoiceSettings::Parse(SynthFieldReader& reader) {
    SynthVoiceSettings settings;
    // The choice is cast straight to the enum, so the order of these names must match SynthWave.
    settings.wave = static_cast<SynthWave>(reader.Choice(
        "wave", {"sine", "triangle", "saw", "square", "pulse", "fm", "noise", "pink", "brown", "crackle"}, 0));
    settings.width = reader.Real("width", 0.05, 0.95, settings.width);
    settings.fmRatio = reader.Real("fmRatio", 0.05, 16, settings.fmRatio);
    settings.fmIndex = reader.Real("fmIndex", 0, 30, settings.fmIndex);
    // Falls back to the fmIndex just read, so it must be read after it; without an end value the
    // depth stays constant.
    settings.fmIndexEnd = reader.Real("fmIndexEnd", 0, 30, settings.fmIndex);
    settings.density = reader.Real("density", 1, 20000, settings.density);
    settings.unison = reader.Integer("unison", 1, maxUnison, settings.unison);
    settings.detune = reader.Real("detune", 0, 200, settings.detune);
    settings.spread = reader.Real("spread", 0, 1, settings.spread);
    settings.phase = reader.Real("phase", 0, 1, settings.phase);

    auto& env = settings.envelope;
    env.attack = reader.Real("attack", 0.0005, 20, env.attack);
    env.hold = reader.Real("hold", 0, 20, env.hold);
    env.decay = reader.Real("decay", 0.001, 30, env.decay);
    env.sustain = reader.Real("sustain", 0, 1, env.sustain);
    env.release = reader.Real("release", 0.001, 20, env.release);
    env.curve = reader.Real("curve", 0, 12, env.curve);

    if (reader.Has("filter")) {
        SynthFieldReader filter = reader.Child("filter");
        // The list has no name for None, which is what a voice without a "filter" object keeps, so
        // the choice is shifted by one.
        settings.filter = static_cast<SynthFilterType>(1 + filter.Choice("type", {"lowpass", "highpass", "bandpass"}, 0));
        settings.cutoff = filter.RequiredReal("cutoff", 20, 20000);
        settings.cutoffEnd = filter.Real("cutoffEnd", 20, 20000, -1);
        settings.q = filter.Real("q", 0.3, 20, settings.q);
        settings.poles = filter.Integer("poles", 2, 4, settings.poles);
        // The range check above lets 3 through, and the renderer can only run one or two whole
        // stages.
        if (settings.poles != 2 && settings.poles != 4) filter.Fail("poles", "must be 2 or 4");
        settings.sweep = filter.Real("sweep", 0.001, 60, -1);
        settings.filterLfoRate = filter.Real("lfoRate", 0, 20, 0);
        settings.filterLfoDepth = filter.Real("lfoDepth", 0, 4, 0);
        filter.RejectUnknown();
    }
    settings.glide = reader.Real("glide", 0.001, 60, -1);
    if (reader.Has("vibrato")) {
        SynthFieldReader vibrato = reader.Child("vibrato");
        settings.vibratoRate = vibrato.RequiredReal("rate", 0.01, 30);
        settings.vibratoDepth = vibrato.RequiredReal("depth", 0, 200);
        settings.vibratoDelay = vibrato.Real("delay", 0, 10, 0);
        vibrato.RejectUnknown();
    }
    if (reader.Has("tremolo")) {
        SynthFieldReader tremolo = reader.Child("tremolo");
        settings.tremoloRate = tremolo.RequiredReal("rate", 0.01, 100);
        settings.tremoloDepth = tremolo.RequiredReal("depth", 0, 1);
        tremolo.RejectUnknown();
    }
    settings.drive = reader.Real("drive", 0, 1, settings.drive);
    // Decibels to a linear factor: -20 dB gives 0.1 and the default 0 dB gives 1.
    settings.gain = std::pow(10.0f, reader.Real("gainDb", -60, 12, 0) / 20.0f);
    settings.pan = reader.Real("pan", -1, 1, settings.pan);
    return settings;
}

float SynthVoice::Seconds(const SynthVoiceSettings& settings, float gate) { return gate + settings.envelope.release; }

// Plays the whole note in one call, with the buses as a window starting at frame 0. The first send
// sets the sample rate for all of them. A note whose rounded start is before frame 0 is not played
// at all, rather than cut.
void SynthVoice::Render(const SynthVoiceSettings& settings, const SynthNote& note, std::span<const SynthSend> sends) {
    if (sends.empty()) return;
    SynthVoicePlayer player(settings, note, sends.front().buffer->sampleRate);
    if (player.StartFrame() < 0) return;
    player.Play(sends, 0);
}

SynthVoicePlayer::SynthVoicePlayer(const SynthVoiceSettings& settings, const SynthNote& note, float sampleRate)
    : _settings(&settings),
      _envelope(settings.envelope, note.gate, sampleRate),
      _fs(sampleRate),
      _inverseRate(1.0f / sampleRate),
      _startFrame(std::llround(note.start * sampleRate)),
      _length(std::max<int64_t>(0, _envelope.Length())) {
    // Phases and oscillator seeds are drawn from the note's seed in a fixed order, so adding,
    // removing or reordering a draw changes how existing seeds sound.
    SynthRandom random(note.seed);
    _unison = std::clamp(settings.unison, 1, MaxUnison);
    _stereo = _unison > 1;
    _oscillators.reserve(static_cast<size_t>(_unison));
    for (int u = 0; u < _unison; ++u) {
        // A phase from the settings applies to the first copy only; the others start at random so
        // that they do not all line up.
        float phase = settings.phase >= 0 && u == 0 ? settings.phase : random.Unit();
        if (settings.phase < 0 && _unison == 1) phase = 0;  // a single voice starts at a zero crossing
        _oscillators.emplace_back(settings.wave, random.Next(), phase);
        _oscillators.back().SetPulseWidth(settings.width);
        _oscillators.back().SetFmRatio(settings.fmRatio);
        _oscillators.back().SetDensity(settings.density, _fs);
        // Spaces the copies evenly over -1..1: three copies get -1, 0 and 1. The same position
        // sets detune and pan, so with some spread the lower copies sit to the left.
        float position = _unison > 1 ? static_cast<float>(u) / static_cast<float>(_unison - 1) * 2.0f - 1.0f : 0.0f;
        // Half the detune goes to each side: 20 cents over three copies gives ratios of about
        // 0.9942, 1 and 1.0058.
        _ratio[u] = std::exp2(settings.detune * 0.5f * position / 1200.0f);
        PanGains(settings.pan + note.pan + settings.spread * position, _gainLeft[u], _gainRight[u]);
        // Copies add up about as their square root; keep the total near one voice's level.
        _gainLeft[u] /= std::sqrt(static_cast<float>(_unison));
        _gainRight[u] /= std::sqrt(static_cast<float>(_unison));
    }
    PanGains(settings.pan + note.pan, _monoLeft, _monoRight);

    // At least one sample, since the glide and sweep lengths taken from it are used as divisors.
    const float gateSamples = std::max(1.0f, note.gate * _fs);
    _glideSamples = settings.glide > 0 ? settings.glide * _fs : gateSamples;
    _sweepSamples = settings.sweep > 0 ? settings.sweep * _fs : gateSamples;
    _glides = note.freqEnd > 0 && note.freqEnd != note.freq;
    // A factor applied once per sample, which makes the glide even in octaves. From 440 to 880 Hz
    // over 4800 samples it is about 1.000144, and 4800 multiplications double the pitch.
    _glideFactor = _glides ? std::exp(std::log(note.freqEnd / note.freq) / _glideSamples) : 1.0f;
    _filtered = settings.filter != SynthFilterType::None;
    const float cutoffEnd = settings.cutoffEnd > 0 ? settings.cutoffEnd : settings.cutoff;
    // The log of the ratio makes the sweep even in octaves: from 200 to 800 Hz the halfway point
    // is 400. Without an end cutoff it is 0 and the sweep multiplies by 1.
    _cutoffLog = std::log(cutoffEnd / settings.cutoff);
    _fmIndexEnd = settings.fmIndexEnd >= 0 ? settings.fmIndexEnd : settings.fmIndex;
    _stages = settings.poles == 4 ? 2 : 1;
    for (auto& channel : _filters)
        for (auto& stage : channel) stage = SynthFilter(settings.filter, settings.cutoff, settings.q, _fs);
    _drivePre = 1.0f + settings.drive * 6.0f;
    // Scales the curve so that an input of 1 still comes out as 1: at drive 0.1 the input gain is
    // 1.6, SoftClip gives about 0.945, and this is about 1.058.
    _drivePost = settings.drive > 0 ? 1.0f / SoftClip(_drivePre) : 1.0f;
    _level = settings.gain * note.velocity;
    _vibratoScale = 0.000577623f * settings.vibratoDepth;  // cents to a frequency factor, near 1
    _freq = note.freq;
    _bends = _glides || settings.vibratoDepth > 0;
    if (!_bends) std::fill(_increments, _increments + Chunk, _freq * _inverseRate);
}

// Computes the next chunk and marks it unused. Play calls it only when the last chunk is used up
// and samples remain, so count is at least 1; a note of 100 samples comes as 64 and then 36.
void SynthVoicePlayer::RenderChunk() {
    const SynthVoiceSettings& settings = *_settings;
    const int64_t offset = _rendered;
    const int count = static_cast<int>(std::min<int64_t>(Chunk, _length - offset));
    // Sweeps move once a chunk (1.5 ms): smooth to the ear, and it keeps the filter maths cheap.
    const float progress = std::min(1.0f, static_cast<float>(offset) / _sweepSamples);
    // Progress stops at 1, so the end values hold for the rest of the note when the sweep is
    // shorter.
    const float fmIndex = settings.fmIndex + (_fmIndexEnd - settings.fmIndex) * progress;
    if (_filtered) {
        float cutoff = settings.cutoff * std::exp(_cutoffLog * progress);
        if (settings.filterLfoDepth > 0) {
            // In the timeline's time, so the wander carries on smoothly from one chord to the next.
            double absolute = static_cast<double>(_startFrame + offset) * _inverseRate;
            // The cycle's fraction is taken in double before narrowing, because a float would lose
            // the phase far into a long track.
            float phase = static_cast<float>(std::fmod(absolute * settings.filterLfoRate, 1.0));
            cutoff *= std::exp2(settings.filterLfoDepth * SynthOscillator::Sine(phase));
        }
        for (auto& channel : _filters)
            for (auto& stage : channel) stage.SetCutoff(cutoff);
    }

    // A steady pitch (most music notes) keeps the increments filled in by the constructor.
    if (_bends)
        for (int i = 0; i < count; ++i) {
            const int64_t n = offset + i;
            // Vibrato bends this copy, not _freq, so it never builds up in the glide. The sample
            // also takes its pitch before the glide step below, so the first one plays at the
            // note's own frequency.
            float pitch = _freq;
            if (settings.vibratoDepth > 0) {
                float t = static_cast<float>(n) * _inverseRate;
                if (t > settings.vibratoDelay) {
                    // Fades in over a third of a second, so the pitch does not jump when the delay
                    // ends partway through a vibrato cycle.
                    float fadeIn = std::min(1.0f, (t - settings.vibratoDelay) * 3.0f);
                    pitch *= 1.0f + _vibratoScale * fadeIn * SynthOscillator::Sine(settings.vibratoRate * t);
                }
            }
            if (_glides && static_cast<float>(n) < _glideSamples) _freq *= _glideFactor;
            _increments[i] = pitch * _inverseRate;
        }

    if (_stereo) {
        for (int u = 0; u < _unison; ++u) {
            _oscillators[static_cast<size_t>(u)].Fill(_source, count, _increments, _ratio[u], fmIndex);
            const float gl = _gainLeft[u], gr = _gainRight[u];
            // The first copy overwrites the last chunk and the others add to it, so the buffers
            // need no clearing.
            if (u == 0)
                for (int i = 0; i < count; ++i) {
                    _left[i] = _source[i] * gl;
                    _right[i] = _source[i] * gr;
                }
            else
                for (int i = 0; i < count; ++i) {
                    _left[i] += _source[i] * gl;
                    _right[i] += _source[i] * gr;
                }
        }
        if (_filtered)
            for (int s = 0; s < _stages; ++s) {
                // Each channel has its own filters because each keeps its own state; running both
                // through one would mix their histories.
                _filters[0][s].ProcessBlock(_left, count);
                _filters[1][s].ProcessBlock(_right, count);
            }
        if (settings.drive > 0)
            for (int i = 0; i < count; ++i) {
                _left[i] = SoftClip(_left[i] * _drivePre) * _drivePost;
                _right[i] = SoftClip(_right[i] * _drivePre) * _drivePost;
            }
    } else {
        _oscillators[0].Fill(_source, count, _increments, 1.0f, fmIndex);
        if (_filtered)
            for (int s = 0; s < _stages; ++s) _filters[0][s].ProcessBlock(_source, count);
        if (settings.drive > 0)
            for (int i = 0; i < count; ++i) _source[i] = SoftClip(_source[i] * _drivePre) * _drivePost;
    }

    // Kept apart from the samples and multiplied in by Play, after filter and drive, so the
    // saturation does not thin out as the note fades.
    _envelope.Fill(_amplitude, count);
    if (settings.tremoloDepth > 0)
        for (int i = 0; i < count; ++i) {
            float t = static_cast<float>(offset + i) * _inverseRate;
            float wave = SynthOscillator::Sine(settings.tremoloRate * t);
            // Tremolo only lowers the level: at depth 0.5 it moves between 1 and 0.5.
            _amplitude[i] *= 1.0f - settings.tremoloDepth * 0.5f * (1.0f + wave);
        }
    _rendered += count;
    _count = count;
    _used = 0;
}

void SynthVoicePlayer::Play(std::span<const SynthSend> sends, int64_t busStart) {
    if (sends.empty()) return;
    // The first send's length stands for all, so the other buffers must be at least as long.
    const int64_t busEnd = busStart + static_cast<int64_t>(sends.front().buffer->Frames());
    while (!Done()) {
        if (_used >= _count) RenderChunk();
        // The timeline frame of the chunk's next sample to add.
        const int64_t at = _startFrame + _rendered - _count + _used;
        // Leaves the rest of the chunk in place, and the next call resumes at _used.
        if (at >= busEnd) return;
        // Samples before the window are passed over. With a window of frames 1000 to 1255 and a
        // chunk starting at 980, skip is 20 and sample 20 lands on bus index 0.
        const int skip = static_cast<int>(std::clamp<int64_t>(busStart - at, 0, _count - _used));
        const int first = _used + skip;
        const int end = static_cast<int>(std::min<int64_t>(_count, first + (busEnd - (at + skip))));
        _used = end;
        // The whole remainder lay before the window. It still had to be computed to move the
        // oscillators and filters on.
        if (first >= end) continue;
        const size_t bus = static_cast<size_t>(at + skip - busStart);
        for (const SynthSend& send : sends) {
            float* outLeft = send.buffer->left.data() + bus;
            float* outRight = send.buffer->right.data() + bus;
            if (_stereo) {
                const float g = send.gain * _level;
                for (int i = first; i < end; ++i) {
                    float a = _amplitude[i] * g;
                    outLeft[i - first] += _left[i] * a;
                    outRight[i - first] += _right[i] * a;
                }
            } else {
                // A single voice is panned here, folded into the gains.
                const float gl = send.gain * _level * _monoLeft, gr = send.gain * _level * _monoRight;
                for (int i = first; i < end; ++i) {
                    float v = _source[i] * _amplitude[i];
                    outLeft[i - first] += v * gl;
                    outRight[i - first] += v * gr;
                }
            }
        }
    }
}

}  // namespace game
