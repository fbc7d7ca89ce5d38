// Checks that the desktop's audio really produces sound. It opens the mixer the way the game does, lets
// a moment of silence pass, plays a clip through the sound controller (or starts a music track), waits a
// second and then reads back what the device wrote: with SDL_AUDIODRIVER=disk and SDL_DISKAUDIOFILE set,
// the device writes its mixed output (44.1 kHz, 16-bit, stereo) to that raw file. The part before the
// sound must be silent and the part after it must not be.
//
//   AudioCheck [--clip NAME] [--music TRACK]   needs SDL_DISKAUDIOFILE and the disk driver
//   AudioCheck --expect-driver NAME            only checks which driver opened (e.g. the dummy fallback)
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <string>
#include <thread>
#include <vector>

#include "app/MixerAudio.h"
#include "engine/Resources.h"
#include "presentation/SoundController.h"

namespace {

constexpr double LeadInSeconds = 0.4;
constexpr double ListenSeconds = 1.0;
constexpr int BytesPerSecond = app::MixerAudio::SampleRate * 2 * 2;
// Sound must rise this far above digital silence to count as heard.
constexpr int Audible = 200;

int Fail(const std::string& message) {
    std::cerr << "AudioCheck: " << message << "\n";
    return 1;
}

void Pump(double seconds) { std::this_thread::sleep_for(std::chrono::duration<double>(seconds)); }

}  // namespace

int main(int argc, char** argv) {
    std::string clip = "playerShot";
    std::string expectDriver;
    int musicTrack = -1;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--clip" && i + 1 < argc) {
            clip = argv[++i];
        } else if (arg == "--music" && i + 1 < argc) {
            musicTrack = std::atoi(argv[++i]);
        } else if (arg == "--expect-driver" && i + 1 < argc) {
            expectDriver = argv[++i];
        } else {
            return Fail("usage: AudioCheck [--clip NAME] [--music TRACK] [--expect-driver NAME]");
        }
    }
    engine::Resources::AddRoot(STARWAKE_RESOURCES_DIR);

    const char* rawFile = std::getenv("SDL_DISKAUDIOFILE");
    if (expectDriver.empty() && (!rawFile || !*rawFile))
        return Fail("set SDL_AUDIODRIVER=disk and SDL_DISKAUDIOFILE to the raw output file");
    if (rawFile) std::remove(rawFile);

    app::MixerAudio audio;
    if (!audio.Open()) return Fail("the audio device did not open");
    const std::string driver = audio.DriverName();
    game::SoundController sound;
    sound.SetSink(&audio);

    if (!expectDriver.empty()) {
        // The channels work on any driver: a play must go through without an error.
        audio.WaitUntilRendered(false);
        sound.PlaySound(clip);
        audio.Close();
        if (driver != expectDriver) return Fail("opened on the \"" + driver + "\" driver, expected \"" + expectDriver + "\"");
        std::cout << "AudioCheck: opened on the " << driver << " driver\n";
        return 0;
    }
    if (driver != "disk") return Fail("opened on the \"" + driver + "\" driver; the check needs SDL_AUDIODRIVER=disk");

    std::string what;
    double listen = ListenSeconds;
    if (musicTrack >= 0) {
        if (musicTrack >= static_cast<int>(audio.MusicTrackNames().size()))
            return Fail("there is no music track " + std::to_string(musicTrack));
        const std::string name = audio.MusicTrackNames()[static_cast<size_t>(musicTrack)];
        what = "music track \"" + name + "\"";
        audio.WaitUntilRendered(false);
        Pump(LeadInSeconds);
        // The track is rendered next; it starts playing as soon as it is ready.
        audio.SetMusicClip(name);
        audio.PlayMusic();
        for (int i = 0; i < 3000 && audio.MusicPosition() <= 0; ++i) Pump(0.05);
        if (audio.MusicPosition() <= 0) return Fail("the " + what + " never started");
        if (audio.MusicClipLength() <= ListenSeconds) return Fail("the " + what + " has no length");
        listen = 2 * ListenSeconds;  // the track fades in
    } else {
        audio.WaitUntilRendered(false);
        Pump(LeadInSeconds);
        sound.PlaySound(clip);
        if (sound.PlayCount(clip) != 1) return Fail("the sound controller did not play \"" + clip + "\"");
        what = "clip \"" + clip + "\"";
    }
    Pump(listen);
    sound.SetSink(nullptr);
    audio.Close();  // flushes and closes the raw file

    std::ifstream in(rawFile, std::ios::binary);
    if (!in) return Fail(std::string("no raw output in ") + rawFile);
    std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const size_t sampleCount = bytes.size() / 2;
    const auto* samples = reinterpret_cast<const int16_t*>(bytes.data());
    size_t firstAudible = sampleCount;
    int peak = 0;
    for (size_t i = 0; i < sampleCount; ++i) {
        const int value = std::abs(static_cast<int>(samples[i]));
        if (value > Audible && firstAudible == sampleCount) firstAudible = i;
        peak = std::max(peak, value);
    }
    const double seconds = static_cast<double>(bytes.size()) / BytesPerSecond;
    const double soundAt = static_cast<double>(firstAudible * 2) / BytesPerSecond;
    std::cout << "AudioCheck: " << what << " on the disk driver: " << seconds << " s written, peak " << peak
              << (firstAudible < sampleCount ? ", audible from " + std::to_string(soundAt) + " s" : ", silent")
              << "\n";
    if (seconds < listen) return Fail("the device wrote less than the time listened");
    if (firstAudible == sampleCount) return Fail("the " + what + " produced no sound");
    // The lead-in was silent: what was heard came from the play, not from noise in the output.
    if (soundAt < LeadInSeconds / 2) return Fail("sound before anything was played");
    return 0;
}
