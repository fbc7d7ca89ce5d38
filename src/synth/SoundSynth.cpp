/*
 * Builds the sound library from JSON definitions and renders its recipes to 16-bit PCM. Load finds
 * the text, ParseText turns it into JSON, and Parse checks the two sections and hands their
 * entries to SynthEffect and SynthTrack, so a fault throws before the caller gets an object.
 * Rendering happens on request and the result is not kept: a recipe fills a float buffer, which
 * ToPcm converts. Default holds the one shared instance behind the static helpers.
 */
#include "synth/SoundSynth.h"

#include <algorithm>
#include <cmath>
#include <nlohmann/json.hpp>
#include <stdexcept>

#include "engine/Resources.h"

namespace game {

using Json = nlohmann::ordered_json;

SoundSynth SoundSynth::Parse(const Json& data, const std::string& source) {
    if (!data.is_object()) throw std::runtime_error(source + ": must be an object with \"clips\" and \"music\"");
    // Unknown sections are turned down first, so a misspelt "clip" is reported by its own name
    // rather than as missing "clips".
    for (auto it = data.begin(); it != data.end(); ++it)
        if (it.key() != "clips" && it.key() != "music")
            throw std::runtime_error(source + ": \"" + it.key() +
                                     "\" is not a known section (use \"clips\" and \"music\")");
    SoundSynth synth;
    auto clips = data.find("clips");
    if (clips == data.end() || !clips->is_object() || clips->empty())
        throw std::runtime_error(source + ": \"clips\" must be an object of named clips");
    for (auto it = clips->begin(); it != clips->end(); ++it) {
        if (it.key().empty()) throw std::runtime_error(source + ": a clip has an empty name");
        synth._clips.push_back(SynthEffect::Parse(it.value(), it.key(), source));
    }
    auto music = data.find("music");
    if (music == data.end() || !music->is_array() || music->empty())
        throw std::runtime_error(source + ": \"music\" must be a non-empty array of tracks");
    for (size_t i = 0; i < music->size(); ++i)
        synth._tracks.push_back(SynthTrack::Parse((*music)[i], static_cast<int>(i), source));
    return synth;
}

SoundSynth SoundSynth::ParseText(std::string_view text, const std::string& source) {
    Json data;
    try {
        data = Json::parse(text);
    } catch (const nlohmann::json::parse_error& error) {
        // Rethrown as std::runtime_error with the source in front, so callers handle syntax errors
        // and bad definitions alike.
        throw std::runtime_error(source + ": not valid JSON: " + error.what());
    }
    return Parse(data, source);
}

SoundSynth SoundSynth::Load() {
    auto file = engine::Resources::ResolveFile(resourcePath);
    auto text = engine::Resources::LoadText(resourcePath);
    if (!file || !text) throw std::runtime_error("sound definitions \"" + std::string(resourcePath) + "\" not found");
    return ParseText(*text, *file);
}

const SoundSynth& SoundSynth::Default() {
    // A function-local static is initialised once even with several threads calling; if Load
    // throws, it stays uninitialised and the next call tries again.
    static const SoundSynth synth = Load();
    return synth;
}

std::vector<std::string> SoundSynth::Names() const {
    std::vector<std::string> names;
    for (const SynthEffect& clip : _clips) names.push_back(clip.name);
    return names;
}

bool SoundSynth::HasClip(std::string_view name) const {
    return std::any_of(_clips.begin(), _clips.end(), [&](const SynthEffect& clip) { return clip.name == name; });
}

PcmClip SoundSynth::Clip(std::string_view name) const {
    for (const SynthEffect& clip : _clips)
        if (clip.name == name) return ToPcm(clip.Render(static_cast<float>(sampleRate)));
    throw std::invalid_argument("no sound clip named \"" + std::string(name) + "\"");
}

const SynthTrack& SoundSynth::Track(int track) const {
    // The check comes before the cast to size_t, which would turn -1 into a huge index.
    if (track < 0 || track >= TrackCount())
        throw std::out_of_range("no music track " + std::to_string(track) + " (there are " +
                                std::to_string(TrackCount()) + ")");
    return _tracks[static_cast<size_t>(track)];
}

PcmClip SoundSynth::Music(int track) const { return ToPcm(Track(track).Render(static_cast<float>(sampleRate))); }

PcmClip SoundSynth::ToPcm(const SynthBuffer& buffer) {
    PcmClip clip;
    clip.sampleRate = static_cast<int>(buffer.sampleRate);
    clip.channels = 2;
    clip.samples.resize(buffer.Frames() * 2);
    auto convert = [](float value) {
        // Clamping before scaling keeps the result inside int16_t: 1.7 becomes 32767 and -1.7
        // becomes -32767, where an unclamped value would not fit the cast.
        float scaled = std::clamp(value, -1.0f, 1.0f) * 32767.0f;
        return static_cast<int16_t>(std::lrint(scaled));
    };
    for (size_t i = 0; i < buffer.Frames(); ++i) {
        // Frame i takes slots 2i and 2i + 1, so frame 3 lands in samples 6 and 7.
        clip.samples[2 * i] = convert(buffer.left[i]);
        clip.samples[2 * i + 1] = convert(buffer.right[i]);
    }
    return clip;
}

}  // namespace game
