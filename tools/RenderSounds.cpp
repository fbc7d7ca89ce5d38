// Renders every sound clip and music track of the sound definitions into 16-bit WAV files, for listening
// and for checking with audio tools, and prints how long each took to synthesise.
//
//   render_sounds OUTPUT_DIR [RESOURCES_DIR]
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "engine/Resources.h"
#include "synth/SoundSynth.h"

namespace {

// Writes the low byte first, as WAV requires, whatever the host's byte order: 0x1234 goes out as
// 34 12.
void Put16(std::ofstream& out, uint16_t value) {
    char bytes[2] = {static_cast<char>(value & 0xFF), static_cast<char>(value >> 8)};
    out.write(bytes, 2);
}

// Little-endian like Put16, shifting by 0, 8, 16 and 24 bits, so 44100 (0xAC44) becomes 44 AC 00
// 00.
void Put32(std::ofstream& out, uint32_t value) {
    for (int i = 0; i < 4; ++i) out.put(static_cast<char>((value >> (8 * i)) & 0xFF));
}

// Writes a 44-byte header followed by the samples. Returns false if the file cannot be opened or
// the stream has failed by the end of the writes; a partly written file is left in place.
bool WriteWav(const std::filesystem::path& path, const game::PcmClip& clip) {
    std::ofstream out(path, std::ios::binary);
    if (!out) return false;
    const uint32_t dataBytes = static_cast<uint32_t>(clip.samples.size() * 2);
    out.write("RIFF", 4);
    // The RIFF size leaves out its own first 8 bytes, hence 44 - 8 = 36 plus the data.
    Put32(out, 36 + dataBytes);
    out.write("WAVEfmt ", 8);
    // Length of the format fields that follow: 2 + 2 + 4 + 4 + 2 + 2 bytes.
    Put32(out, 16);
    Put16(out, 1);  // integer PCM
    Put16(out, static_cast<uint16_t>(clip.channels));
    Put32(out, static_cast<uint32_t>(clip.sampleRate));
    // Bytes per second; 44100 Hz stereo gives 176400. The next field is the size of one frame, 4
    // bytes for stereo.
    Put32(out, static_cast<uint32_t>(clip.sampleRate * clip.channels * 2));
    Put16(out, static_cast<uint16_t>(clip.channels * 2));
    Put16(out, 16);
    out.write("data", 4);
    Put32(out, dataBytes);
    // The cast keeps the two's complement bits, so -2 is stored as FE FF.
    for (int16_t sample : clip.samples) Put16(out, static_cast<uint16_t>(sample));
    return static_cast<bool>(out);
}

// Uses the steady clock so that a system time change cannot distort the result.
double Milliseconds(std::chrono::steady_clock::time_point since) {
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - since).count();
}

// Takes a copy, leaving the caller's name intact for lookup and printing. Replacing separators
// keeps the result a single path component: "a/b c" becomes "a_b_c".
std::string FileName(std::string name) {
    for (char& c : name)
        if (c == ' ' || c == '/' || c == '\\') c = '_';
    return name;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2 || argc > 3) {
        std::fprintf(stderr, "usage: %s OUTPUT_DIR [RESOURCES_DIR]\n", argv[0]);
        return 2;
    }
    const std::filesystem::path output = argv[1];
    // Load takes no path, so the root is registered before it runs.
    engine::Resources::AddRoot(argc == 3 ? argv[2] : STARWAKE_RESOURCES_DIR);
    // The first failure ends the run with exit code 1, keeping files already written; wrong usage
    // returns 2.
    try {
        std::filesystem::create_directories(output);
        const game::SoundSynth synth = game::SoundSynth::Load();

        double effectsMs = 0;
        for (const std::string& name : synth.Names()) {
            auto start = std::chrono::steady_clock::now();
            game::PcmClip clip = synth.Clip(name);
            // Taken before WriteWav, so disk time is not counted.
            double ms = Milliseconds(start);
            effectsMs += ms;
            if (!WriteWav(output / (FileName(name) + ".wav"), clip)) throw std::runtime_error("cannot write " + name);
            std::printf("%-16s %6.3f s  rendered in %7.1f ms\n", name.c_str(), clip.Seconds(), ms);
        }
        std::printf("all %zu effects rendered in %.1f ms\n", synth.Names().size(), effectsMs);

        for (int track = 0; track < synth.TrackCount(); ++track) {
            auto start = std::chrono::steady_clock::now();
            game::PcmClip clip = synth.Music(track);
            double ms = Milliseconds(start);
            // Tracks are indexed from 0 but numbered from 1 in file names and output: track 0
            // called "Deep Sky" becomes music1_Deep_Sky.wav.
            std::string file = "music" + std::to_string(track + 1) + "_" + FileName(synth.Track(track).name) + ".wav";
            if (!WriteWav(output / file, clip)) throw std::runtime_error("cannot write " + file);
            std::printf("music %d %-18s %6.1f s  rendered in %7.1f ms\n", track + 1, synth.Track(track).name.c_str(),
                        clip.Seconds(), ms);
        }
    } catch (const std::exception& error) {
        std::fprintf(stderr, "render_sounds: %s\n", error.what());
        return 1;
    }
    return 0;
}
