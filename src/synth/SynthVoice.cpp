#include "synth/SynthVoice.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <vector>

#include "synth/SynthFieldReader.h"

namespace game {

namespace {

constexpr int maxUnison = 8;
constexpr int block = 64;  // samples rendered at a time

inline float SoftClip(float x) {
    x = std::clamp(x, -3.0f, 3.0f);
    return x * (27.0f + x * x) / (27.0f + 9.0f * x * x);
}

void PanGains(float pan, float& left, float& right) {
    float angle = (std::clamp(pan, -1.0f, 1.0f) + 1.0f) * std::numbers::pi_v<float> * 0.25f;
    left = std::cos(angle);
    right = std::sin(angle);
}

}  // namespace

SynthVoiceSettings SynthVoiceSettings::Parse(SynthFieldReader& reader) {
    SynthVoiceSettings settings;
    settings.wave = static_cast<SynthWave>(reader.Choice(
        "wave", {"sine", "triangle", "saw", "square", "pulse", "fm", "noise", "pink", "brown", "crackle"}, 0));
    settings.width = reader.Real("width", 0.05, 0.95, settings.width);
    settings.fmRatio = reader.Real("fmRatio", 0.05, 16, settings.fmRatio);
    settings.fmIndex = reader.Real("fmIndex", 0, 30, settings.fmIndex);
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
        settings.filter = static_cast<SynthFilterType>(1 + filter.Choice("type", {"lowpass", "highpass", "bandpass"}, 0));
        settings.cutoff = filter.RequiredReal("cutoff", 20, 20000);
        settings.cutoffEnd = filter.Real("cutoffEnd", 20, 20000, -1);
        settings.q = filter.Real("q", 0.3, 20, settings.q);
        settings.poles = filter.Integer("poles", 2, 4, settings.poles);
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
    settings.gain = std::pow(10.0f, reader.Real("gainDb", -60, 12, 0) / 20.0f);
    settings.pan = reader.Real("pan", -1, 1, settings.pan);
    return settings;
}

float SynthVoice::Seconds(const SynthVoiceSettings& settings, float gate) { return gate + settings.envelope.release; }

void SynthVoice::Render(const SynthVoiceSettings& settings, const SynthNote& note, std::span<const SynthSend> sends) {
    if (sends.empty()) return;
    const SynthBuffer& first = *sends.front().buffer;
    const float fs = first.sampleRate;
    const int64_t frames = static_cast<int64_t>(first.Frames());
    const int64_t startFrame = std::llround(note.start * fs);
    SynthEnvelope envelope(settings.envelope, note.gate, fs);
    const int64_t total = std::min(frames - startFrame, envelope.Length());
    if (total <= 0 || startFrame < 0) return;

    SynthRandom random(note.seed);
    const int unison = std::clamp(settings.unison, 1, maxUnison);
    const bool stereo = unison > 1;
    std::vector<SynthOscillator> oscillators;
    oscillators.reserve(static_cast<size_t>(unison));
    float ratio[maxUnison], gainLeft[maxUnison], gainRight[maxUnison];
    for (int u = 0; u < unison; ++u) {
        float phase = settings.phase >= 0 && u == 0 ? settings.phase : random.Unit();
        if (settings.phase < 0 && unison == 1) phase = 0;  // a single voice starts at a zero crossing
        oscillators.emplace_back(settings.wave, random.Next(), phase);
        oscillators.back().SetPulseWidth(settings.width);
        oscillators.back().SetFmRatio(settings.fmRatio);
        oscillators.back().SetDensity(settings.density, fs);
        float position = unison > 1 ? static_cast<float>(u) / static_cast<float>(unison - 1) * 2.0f - 1.0f : 0.0f;
        ratio[u] = std::exp2(settings.detune * 0.5f * position / 1200.0f);
        PanGains(settings.pan + note.pan + settings.spread * position, gainLeft[u], gainRight[u]);
        // Copies add up about as their square root; keep the total near one voice's level.
        gainLeft[u] /= std::sqrt(static_cast<float>(unison));
        gainRight[u] /= std::sqrt(static_cast<float>(unison));
    }
    float monoLeft, monoRight;
    PanGains(settings.pan + note.pan, monoLeft, monoRight);

    const float gateSamples = std::max(1.0f, note.gate * fs);
    const float glideSamples = settings.glide > 0 ? settings.glide * fs : gateSamples;
    const float sweepSamples = settings.sweep > 0 ? settings.sweep * fs : gateSamples;
    const bool glides = note.freqEnd > 0 && note.freqEnd != note.freq;
    const float glideFactor = glides ? std::exp(std::log(note.freqEnd / note.freq) / glideSamples) : 1.0f;
    const bool filtered = settings.filter != SynthFilterType::None;
    const float cutoffEnd = settings.cutoffEnd > 0 ? settings.cutoffEnd : settings.cutoff;
    const float cutoffLog = std::log(cutoffEnd / settings.cutoff);
    const float fmIndexEnd = settings.fmIndexEnd >= 0 ? settings.fmIndexEnd : settings.fmIndex;
    const int stages = settings.poles == 4 ? 2 : 1;
    SynthFilter filters[2][2];
    for (auto& channel : filters)
        for (auto& stage : channel) stage = SynthFilter(settings.filter, settings.cutoff, settings.q, fs);
    const float drivePre = 1.0f + settings.drive * 6.0f;
    const float drivePost = settings.drive > 0 ? 1.0f / SoftClip(drivePre) : 1.0f;
    const float level = settings.gain * note.velocity;
    const float vibratoScale = 0.000577623f * settings.vibratoDepth;  // cents to a frequency factor, near 1
    const float inverseRate = 1.0f / fs;

    float increments[block], source[block], left[block], right[block], amplitude[block];
    float freq = note.freq;
    const bool bends = glides || settings.vibratoDepth > 0;
    if (!bends) std::fill(increments, increments + block, freq * inverseRate);
    for (int64_t offset = 0; offset < total; offset += block) {
        const int count = static_cast<int>(std::min<int64_t>(block, total - offset));
        // Sweeps move once a block (1.5 ms): smooth to the ear, and it keeps the filter maths cheap.
        const float progress = std::min(1.0f, static_cast<float>(offset) / sweepSamples);
        const float fmIndex = settings.fmIndex + (fmIndexEnd - settings.fmIndex) * progress;
        if (filtered) {
            float cutoff = settings.cutoff * std::exp(cutoffLog * progress);
            if (settings.filterLfoDepth > 0) {
                // In track time, so the wander carries on smoothly from one chord to the next.
                double absolute = note.bufferStart + static_cast<double>(startFrame + offset) * inverseRate;
                float phase = static_cast<float>(std::fmod(absolute * settings.filterLfoRate, 1.0));
                cutoff *= std::exp2(settings.filterLfoDepth * SynthOscillator::Sine(phase));
            }
            for (auto& channel : filters)
                for (auto& stage : channel) stage.SetCutoff(cutoff);
        }

        // A steady pitch (most music notes) keeps the increments filled in before the loop.
        if (bends)
            for (int i = 0; i < count; ++i) {
                const int64_t n = offset + i;
                float pitch = freq;
                if (settings.vibratoDepth > 0) {
                    float t = static_cast<float>(n) * inverseRate;
                    if (t > settings.vibratoDelay) {
                        float fadeIn = std::min(1.0f, (t - settings.vibratoDelay) * 3.0f);
                        pitch *= 1.0f + vibratoScale * fadeIn * SynthOscillator::Sine(settings.vibratoRate * t);
                    }
                }
                if (glides && static_cast<float>(n) < glideSamples) freq *= glideFactor;
                increments[i] = pitch * inverseRate;
            }

        if (stereo) {
            for (int u = 0; u < unison; ++u) {
                oscillators[static_cast<size_t>(u)].Fill(source, count, increments, ratio[u], fmIndex);
                const float gl = gainLeft[u], gr = gainRight[u];
                if (u == 0)
                    for (int i = 0; i < count; ++i) {
                        left[i] = source[i] * gl;
                        right[i] = source[i] * gr;
                    }
                else
                    for (int i = 0; i < count; ++i) {
                        left[i] += source[i] * gl;
                        right[i] += source[i] * gr;
                    }
            }
            if (filtered)
                for (int s = 0; s < stages; ++s) {
                    filters[0][s].ProcessBlock(left, count);
                    filters[1][s].ProcessBlock(right, count);
                }
            if (settings.drive > 0)
                for (int i = 0; i < count; ++i) {
                    left[i] = SoftClip(left[i] * drivePre) * drivePost;
                    right[i] = SoftClip(right[i] * drivePre) * drivePost;
                }
        } else {
            oscillators[0].Fill(source, count, increments, 1.0f, fmIndex);
            if (filtered)
                for (int s = 0; s < stages; ++s) filters[0][s].ProcessBlock(source, count);
            if (settings.drive > 0)
                for (int i = 0; i < count; ++i) source[i] = SoftClip(source[i] * drivePre) * drivePost;
        }

        envelope.Fill(amplitude, count);
        if (settings.tremoloDepth > 0)
            for (int i = 0; i < count; ++i) {
                float t = static_cast<float>(offset + i) * inverseRate;
                float wave = SynthOscillator::Sine(settings.tremoloRate * t);
                amplitude[i] *= 1.0f - settings.tremoloDepth * 0.5f * (1.0f + wave);
            }
        const size_t at = static_cast<size_t>(startFrame + offset);
        for (const SynthSend& send : sends) {
            float* outLeft = send.buffer->left.data() + at;
            float* outRight = send.buffer->right.data() + at;
            if (stereo) {
                const float g = send.gain * level;
                for (int i = 0; i < count; ++i) {
                    float a = amplitude[i] * g;
                    outLeft[i] += left[i] * a;
                    outRight[i] += right[i] * a;
                }
            } else {
                // A single voice is panned here, folded into the gains.
                const float gl = send.gain * level * monoLeft, gr = send.gain * level * monoRight;
                for (int i = 0; i < count; ++i) {
                    float v = source[i] * amplitude[i];
                    outLeft[i] += v * gl;
                    outRight[i] += v * gr;
                }
            }
        }
    }
}

}  // namespace game
