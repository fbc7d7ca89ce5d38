#pragma once
// The game's sound content, synthesised at start-up instead of shipped as recordings: every effect clip
// and music track is a recipe in resources/Sounds/Sounds.json (layers of voices for effects; chords,
// parts and an arrangement for music), rendered here into 16-bit PCM for the front end's mixer. Rendering
// is deterministic: the same definitions give the same bytes on every run.
#include <cstdint>
#include <nlohmann/json_fwd.hpp>
#include <string>
#include <string_view>
#include <vector>

#include "synth/SynthEffect.h"
#include "synth/SynthTrack.h"

namespace game {

// Interleaved signed 16-bit samples, left then right.
struct PcmClip {
    int sampleRate = 44100;
    int channels = 2;
    std::vector<int16_t> samples;

    size_t Frames() const { return channels > 0 ? samples.size() / static_cast<size_t>(channels) : 0; }
    double Seconds() const { return sampleRate > 0 ? static_cast<double>(Frames()) / sampleRate : 0.0; }
};

class SoundSynth {
public:
    static constexpr int sampleRate = 44100;
    // Where the definitions live among the resource roots.
    static constexpr std::string_view resourcePath = "Sounds/Sounds";

    // Reads a whole definition file ({"clips": {...}, "music": [...]}). Throws std::runtime_error naming
    // the source and the clip, track, layer or part at fault.
    static SoundSynth Parse(const nlohmann::ordered_json& data, const std::string& source);
    static SoundSynth ParseText(std::string_view text, const std::string& source);
    // The definitions found through engine::Resources; throws when missing or malformed.
    static SoundSynth Load();
    // The definitions the game plays, loaded on first use (thread-safe; rendering is const and may run
    // on a loader thread).
    static const SoundSynth& Default();

    // Clip names in the order of the file.
    std::vector<std::string> Names() const;
    bool HasClip(std::string_view name) const;
    // Throws std::invalid_argument for a name that has no recipe.
    PcmClip Clip(std::string_view name) const;
    int TrackCount() const { return static_cast<int>(_tracks.size()); }
    // Throws std::out_of_range for a track outside 0..TrackCount()-1.
    const SynthTrack& Track(int track) const;
    PcmClip Music(int track) const;

    // The same on the default definitions.
    static PcmClip RenderClip(std::string_view name) { return Default().Clip(name); }
    static PcmClip RenderMusic(int track) { return Default().Music(track); }
    static std::vector<std::string> ClipNames() { return Default().Names(); }
    static int MusicTrackCount() { return Default().TrackCount(); }

    // Float samples to interleaved 16-bit, rounded, clamped to full scale.
    static PcmClip ToPcm(const SynthBuffer& buffer);

private:
    std::vector<SynthEffect> _clips;
    std::vector<SynthTrack> _tracks;
};

}  // namespace game
