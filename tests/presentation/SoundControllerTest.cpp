/*
 * Runs a SoundController on the engine's frame loop and checks what reaches its audio sink, what
 * state it keeps and what it writes to the settings file. FakeSink and the controller both live on
 * the frame loop's clock, so clip ends, fades and the track timer move together as RunFor steps
 * frames, without waiting in real time. The usual order is SetUp, Store for earlier choices,
 * Start, then frames and checks. The frame loop, the shared settings and GameController::Instance
 * belong to the whole process, so SetUp replaces the settings and the instance, and a test that
 * alters the time scale must put it back.
 */
#include "presentation/SoundController.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "core/GameController.h"
#include "engine/FrameLoop.h"
#include "engine/Settings.h"
#include "engine/Task.h"
#include "presentation/IAudioSink.h"

using namespace game;

namespace {

constexpr double Frame = 1 / 45.0;

// Records what reaches the channels and plays clips against game time: a clip's position runs with the
// frame loop's clock and a clip that does not loop stops at its end. Lengths come from a table;
// startDelay holds a clip back after PlayMusic, as a device still preparing it would.
class FakeSink : public IAudioSink {
public:
    // One PlayEffect call as it arrived: scale is the caller's factor, before effectsVolume is
    // applied.
    struct Effect {
        std::string clip;
        float scale;
    };
    // Seconds by clip name. A clip missing here has length 0, so when it does not loop it counts
    // as finished as soon as it starts.
    std::map<std::string, float, std::less<>> lengths;
    std::vector<Effect> effects;
    std::vector<std::string> musicPlays;  // the clip of every PlayMusic that started playing
    float startDelay = 0;

    static double Now() { return engine::FrameLoop::Instance().Time(); }
    // Moves the playing clip to the position.
    void Seek(float position) { started = Now() - position; }

    void PlayEffect(std::string_view clip, float volumeScale) override {
        effects.push_back({std::string(clip), volumeScale});
    }
    float EffectsVolume() const override { return effectsVolume; }
    void SetEffectsVolume(float volume) override { effectsVolume = std::clamp(volume, 0.0f, 1.0f); }
    // Stops playback even if the name is the one already set, so a PlayMusic has to follow before
    // anything is heard.
    void SetMusicClip(std::string_view clip) override {
        this->clip = std::string(clip);
        playing = false;
    }
    std::string MusicClip() const override { return clip; }
    void PlayMusic() override {
        // A refused call leaves musicPlays alone, so its size counts real starts and not attempts.
        if (!enabled || clip.empty()) return;
        playing = true;
        // With startDelay 1 this lies a second ahead: the position stays 0 for that second, and a
        // 2 s clip counts as playing for 3 s in all.
        started = Now() + startDelay;
        musicPlays.push_back(clip);
    }
    void StopMusic() override { playing = false; }
    // The natural end is worked out on each call from the clock; no callback or frame update is
    // needed to notice it.
    bool MusicPlaying() const override { return playing && (loop || Now() - started < MusicClipLength()); }
    void SetMusicLoop(bool value) override { loop = value; }
    bool MusicLoop() const override { return loop; }
    float MusicVolume() const override { return musicVolume; }
    void SetMusicVolume(float volume) override { musicVolume = std::clamp(volume, 0.0f, 1.0f); }
    // The max holds the position at 0 while startDelay runs. A looping clip wraps: 5 s after its
    // start a 2 s clip is at 1 s. The length check keeps fmod from dividing by 0 for an unlisted
    // clip.
    float MusicPosition() const override {
        if (!MusicPlaying()) return 0;
        const double length = MusicClipLength();
        const double position = std::max(0.0, Now() - started);
        return static_cast<float>(loop && length > 0 ? std::fmod(position, length) : position);
    }
    float MusicClipLength() const override {
        auto it = lengths.find(clip);
        return it != lengths.end() ? it->second : 0;
    }
    // Switching off also stops the clip, but switching on does not resume it; the controller has
    // to call PlayMusic again.
    void SetMusicEnabled(bool value) override {
        enabled = value;
        if (!value) playing = false;
    }
    bool MusicEnabled() const override { return enabled; }

    float effectsVolume = 1;
    float musicVolume = 1;
    std::string clip;
    // Cleared by StopMusic, a new clip or disabling, but not by reaching the end, so tests ask
    // MusicPlaying() instead.
    bool playing = false;
    // Clock time at which the clip's position is 0; it can lie in the future during startDelay.
    double started = 0;
    bool loop = false;
    bool enabled = true;
};

class SoundControllerTest : public ::testing::Test {
protected:
    void SetUp() override {
        engine::FrameLoop::Instance().RunFrame(0);
        // The process id and test name keep tests that run in parallel from sharing a settings
        // file, and remove_all clears whatever an earlier run left under the same name.
        folder = std::filesystem::temp_directory_path() /
                 ("starwake-sound-" + std::to_string(getpid()) + "-" +
                  ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::remove_all(folder);
        std::filesystem::create_directories(folder);
        // Has to happen before Start, which restores the player's choices from the shared
        // settings.
        engine::Settings::Shared() = engine::Settings((folder / "settings.json").string());

        root = engine::Node::Create("Game");
        engine::Node* controllerNode = root->CreateChild("GameController");
        game = controllerNode->AddComponent<GameController>();
        GameController::Instance = game;
        // The controller moves on to the next track only while the game runs, so the tests begin
        // in that state.
        game->state = GameState::running;
        sound = controllerNode->AddComponent<SoundController>();
        sound->musicTracks = {"track0", "track1", "track2"};
        // The fake is reset by hand because StoredChoicesAreRestored calls SetUp several times on
        // one fixture object.
        sink = FakeSink{};
        sink.lengths = {{"track0", 2}, {"track1", 3}, {"track2", 4}};
        sound->SetSink(&sink);
    }
    void TearDown() override { std::filesystem::remove_all(folder); }
    static void RunFor(double seconds) {
        // Adding 0.5 rounds to the nearest frame: 0.15 s is 6.75 frames and runs 7, and
        // RunFor(Frame) runs exactly one.
        const int frames = static_cast<int>(seconds / Frame + 0.5);
        for (int i = 0; i < frames; ++i) engine::FrameLoop::Instance().RunFrame(Frame);
    }
    // Runs frames until the running fade has ended (at most a few seconds).
    void FinishFade() {
        // The limit of 300 frames, about 6.7 s, turns a fade that never ends into a failed
        // assertion instead of a hang.
        for (int i = 0; i < 300 && sound->IsFading(); ++i) engine::FrameLoop::Instance().RunFrame(Frame);
        ASSERT_FALSE(sound->IsFading());
    }
    // What the settings file holds: what was saved, not just what sits in memory.
    engine::Settings Stored() const {
        // A new object loaded from disk, because the shared one would also show values that were
        // set but not saved.
        engine::Settings stored((folder / "settings.json").string());
        stored.Load();
        return stored;
    }
    // Call it before Start; choices stored later would not be seen by the restore.
    void Store(const std::map<std::string, int>& ints, const std::map<std::string, float>& floats = {}) {
        for (const auto& [key, value] : ints) engine::Settings::Shared().SetInt(key, value);
        for (const auto& [key, value] : floats) engine::Settings::Shared().SetFloat(key, value);
    }

    std::filesystem::path folder;
    // The fixture does not delete these. After Scene::Clear they must not be used until SetUp has
    // assigned them again.
    engine::Node* root = nullptr;
    GameController* game = nullptr;
    SoundController* sound = nullptr;
    FakeSink sink;
};

}  // namespace

TEST_F(SoundControllerTest, FreshInstallTurnsEverythingOnAndFadesTheFirstTrackIn) {
    int musicNotices = 0, soundNotices = 0;
    // Both callbacks are set before Start because Start itself sends one notice of each kind.
    sound->onMusicStateChanged = [&] { ++musicNotices; };
    sound->onSoundStateChanged = [&] { ++soundNotices; };
    sound->Start();

    EXPECT_TRUE(sound->soundActive);
    EXPECT_TRUE(sound->musicActive);
    EXPECT_TRUE(sink.enabled);
    EXPECT_FLOAT_EQ(sound->GetSoundVolume(), 1);
    EXPECT_FLOAT_EQ(sound->GetMusicVolume(), 1);
    EXPECT_EQ(sound->musicId, 0);
    EXPECT_EQ(sound->activeTrackIndex, 0);
    // musicId 0 means changing tracks, so the clip must be able to end for the next one to follow.
    EXPECT_FALSE(sink.loop);
    EXPECT_EQ(musicNotices, 1);
    EXPECT_EQ(soundNotices, 1);
    const engine::Settings stored = Stored();
    // The fallback -5 is no valid choice, so a key that was never written cannot pass for a stored
    // 0.
    EXPECT_EQ(stored.GetInt("musicId", -5), 0);
    EXPECT_EQ(stored.GetInt("activeTrackIndex", -5), 0);

    // The fade first goes down (nothing plays yet), then starts the clip at silence and brings it up.
    EXPECT_TRUE(sound->IsFading());
    EXPECT_TRUE(sink.musicPlays.empty());
    RunFor(0.4);
    EXPECT_TRUE(sink.musicPlays.empty());
    EXPECT_LT(sink.musicVolume, 0.5f);
    // One frame at a time, so the loop stops on the very frame the clip starts and the volume can
    // be checked there.
    for (int i = 0; i < 60 && sink.musicPlays.empty(); ++i) RunFor(Frame);
    ASSERT_EQ(sink.musicPlays, std::vector<std::string>{"track0"});
    EXPECT_LE(sink.musicVolume, 0.1f + 1e-5f);
    float last = sink.musicVolume;
    int frames = 0;
    while (sound->IsFading() && frames++ < 300) {
        RunFor(Frame);
        EXPECT_GE(sink.musicVolume, last) << "the volume only rises once the clip plays";
        last = sink.musicVolume;
    }
    EXPECT_FALSE(sound->IsFading());
    EXPECT_GT(frames, 15);  // about half a second of game time up
    // Compared exactly: the fade has to land on the player's volume, not just close to it.
    EXPECT_EQ(sink.musicVolume, 1.0f);
    EXPECT_TRUE(sink.MusicPlaying());
    EXPECT_TRUE(sound->TrackTimerRunning());
}

TEST_F(SoundControllerTest, StoredChoicesAreRestored) {
    // ints and floats are what the player stored earlier; the other fields are what Start should
    // make of them.
    struct Case {
        const char* name;
        std::map<std::string, int> ints;
        std::map<std::string, float> floats;
        bool sound, music;
        float soundVolume, musicVolume;
        // The two count differently: musicId is 0 for changing tracks and 1 to 3 for a fixed one,
        // while track is an index from 0, so musicId 2 goes with track 1.
        int musicId, track;
        bool loop, fades;
    };
    // Keys a case leaves out take their defaults: both switches on and both volumes 1. With three
    // tracks, a stored index of 4 wraps to 4 - 3 = 1.
    const std::vector<Case> cases = {
        {"everything off, fixed second track", {{"sound", 0}, {"music", 0}, {"musicId", 2}},
         {{"soundVolume", 0.7f}, {"musicVolume", 0.4f}}, false, false, 0.7f, 0.4f, 2, 1, true, false},
        {"changing tracks resume the last track", {{"musicId", 0}, {"activeTrackIndex", 2}}, {},
         true, true, 1, 1, 0, 2, false, true},
        {"a stored track past the end wraps", {{"activeTrackIndex", 4}}, {}, true, true, 1, 1, 0, 1, false, true},
        {"an unknown choice falls back to changing tracks", {{"musicId", 9}, {"activeTrackIndex", 1}}, {},
         true, true, 1, 1, 0, 1, false, true},
        {"a fixed track with music off", {{"music", 0}, {"musicId", 3}}, {}, true, false, 1, 1, 3, 2, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        engine::Scene::Current().Clear();  // the last case's controllers go
        // The test framework calls these once per test, so the loop repeats them to give each case
        // an empty folder, new settings and a new controller.
        TearDown();
        SetUp();
        Store(c.ints, c.floats);
        sound->Start();
        EXPECT_EQ(sound->soundActive, c.sound);
        EXPECT_EQ(sound->musicActive, c.music);
        EXPECT_EQ(sink.enabled, c.music);
        EXPECT_FLOAT_EQ(sound->GetSoundVolume(), c.soundVolume);
        EXPECT_FLOAT_EQ(sound->GetMusicVolume(), c.musicVolume);
        EXPECT_EQ(sound->musicId, c.musicId);
        // A corrected choice is saved as well: the stored 9 reads back as 0.
        EXPECT_EQ(Stored().GetInt("musicId", -5), c.musicId);
        EXPECT_EQ(sound->activeTrackIndex, c.track);
        EXPECT_EQ(sink.loop, c.loop);
        EXPECT_EQ(sound->IsFading(), c.fades);
        // The chosen clip is in place at once, even with music off, so switching music on plays it.
        EXPECT_EQ(sink.clip, "track" + std::to_string(c.track));
        FinishFade();
        EXPECT_EQ(sink.MusicPlaying(), c.music);
        EXPECT_FLOAT_EQ(sink.musicVolume, c.musicVolume);
    }
}

TEST_F(SoundControllerTest, ChoosingThePlayingTrackKeepsItWithoutAFade) {
    sound->Start();
    FinishFade();
    ASSERT_EQ(sink.musicPlays.size(), 1u);
    // Away from the start, so an unwanted restart would show up as a position near 0.
    sink.Seek(1.2f);

    // The same track as a fixed choice: it loops from now on and no timer runs.
    sound->ChangeTrack(1);
    EXPECT_FALSE(sound->IsFading());
    EXPECT_EQ(sink.musicPlays.size(), 1u);
    EXPECT_TRUE(sink.MusicPlaying());
    EXPECT_NEAR(sink.MusicPosition(), 1.2f, 1e-4);
    EXPECT_TRUE(sink.loop);
    EXPECT_FALSE(sound->TrackTimerRunning());
    EXPECT_EQ(Stored().GetInt("musicId", -5), 1);
    // Longer than the 2 s clip: a timer left armed would have changed the track by now.
    RunFor(5);
    EXPECT_EQ(sink.musicPlays.size(), 1u);

    // Back to changing tracks at 1.2 s into the 2 s clip: the timer is armed for the remaining 0.8 s.
    sink.Seek(1.2f);
    sound->ChangeTrack(0);
    EXPECT_FALSE(sound->IsFading());
    EXPECT_FALSE(sink.loop);
    EXPECT_TRUE(sound->TrackTimerRunning());
    // This and the next step bracket the 0.8 s: no fade after 0.7 s, a fade after 0.85 s.
    RunFor(0.7);
    EXPECT_FALSE(sound->IsFading());
    RunFor(0.15);
    EXPECT_TRUE(sound->IsFading());
    // The index moves on when the fade begins, before the new clip is heard.
    EXPECT_EQ(sound->activeTrackIndex, 1);

    // Forcing the change of the playing track fades it out and in again.
    FinishFade();
    // SetMusicTrack takes the index from 0, unlike ChangeTrack, so 1 is track1; true asks for the
    // change even though that track is playing.
    sound->SetMusicTrack(1, true);
    EXPECT_TRUE(sound->IsFading());
    FinishFade();
    EXPECT_EQ(sink.musicPlays, (std::vector<std::string>{"track0", "track1", "track1"}));
}

TEST_F(SoundControllerTest, ChangingTracksWrapAfterTheLastTrack) {
    sound->Start();
    // Each switch takes about a second of fading (down, then up); the clips last 2, 3 and 4 s.
    for (int i = 0; i < 45 * 20 && sink.musicPlays.size() < 5; ++i) RunFor(Frame);
    EXPECT_EQ(sink.musicPlays, (std::vector<std::string>{"track0", "track1", "track2", "track0", "track1"}));
    EXPECT_EQ(Stored().GetInt("activeTrackIndex", -5), 1);
}

TEST_F(SoundControllerTest, AClipThatStartsLateIsNotCutShort) {
    sink.startDelay = 1;  // the device needs a second before the clip is heard
    sound->Start();
    for (int i = 0; i < 60 && sink.musicPlays.empty(); ++i) RunFor(Frame);
    ASSERT_EQ(sink.musicPlays.size(), 1u);
    // The timer was set for 2 s, but the clip is then only about 1 s in, so the controller has to
    // arm it again for the rest.
    RunFor(2.2);
    EXPECT_FALSE(sound->IsFading()) << "the timer ran out, but a second of the clip is still to come";
    EXPECT_TRUE(sound->TrackTimerRunning());
    // Now 3.1 s after PlayMusic, just past the late clip's end at 3 s.
    RunFor(0.9);
    EXPECT_TRUE(sound->IsFading());
    EXPECT_EQ(sound->activeTrackIndex, 1);
}

TEST_F(SoundControllerTest, TrackEndingWhileTheGameIsNotRunningLeavesTheMusicSilent) {
    sound->Start();
    FinishFade();
    game->state = GameState::loading;
    RunFor(2.1);
    EXPECT_FALSE(sink.MusicPlaying());  // the 2 s clip ended on its own
    EXPECT_FALSE(sound->IsFading());
    // The timer is not armed again, which is why going back to running does not bring the music
    // back by itself.
    EXPECT_FALSE(sound->TrackTimerRunning());
    game->state = GameState::running;
    RunFor(5);
    EXPECT_EQ(sink.musicPlays, std::vector<std::string>{"track0"});
    EXPECT_EQ(sound->activeTrackIndex, 0);

    // The next track change starts music again; choosing the silent current track restarts it.
    sound->ChangeTrack(0);
    // Checked before any frame has run: with nothing audible to fade out, the clip starts within
    // the call.
    EXPECT_TRUE(sink.MusicPlaying());
    EXPECT_EQ(sink.musicPlays, (std::vector<std::string>{"track0", "track0"}));
    EXPECT_TRUE(sound->TrackTimerRunning());
}

TEST_F(SoundControllerTest, MusicSliderSwitchesMusicOffAtZeroAndBackOn) {
    int notices = 0;
    sound->onMusicStateChanged = [&] { ++notices; };
    sound->Start();
    FinishFade();
    // Drops the notice Start sent, so the counts below belong to the slider alone.
    notices = 0;
    sink.Seek(1.5f);

    sound->SetMusicVolume(0.5f);
    EXPECT_TRUE(sound->musicActive);
    EXPECT_FLOAT_EQ(sound->GetMusicVolume(), 0.5f);
    EXPECT_EQ(notices, 0);

    sound->SetMusicVolume(0);
    EXPECT_FALSE(sound->musicActive);
    EXPECT_FALSE(sink.enabled);
    EXPECT_FALSE(sink.MusicPlaying());
    EXPECT_FALSE(sound->TrackTimerRunning());
    EXPECT_EQ(Stored().GetInt("music", -5), 0);
    EXPECT_EQ(notices, 1);
    // Longer than what was left of the clip, to show that no leftover timer starts a track while
    // music is off.
    RunFor(3);
    EXPECT_EQ(sink.musicPlays.size(), 1u);

    sound->SetMusicVolume(0.6f);
    EXPECT_TRUE(sound->musicActive);
    EXPECT_TRUE(sink.enabled);
    EXPECT_EQ(sink.musicPlays, (std::vector<std::string>{"track0", "track0"}));
    EXPECT_EQ(sink.MusicPosition(), 0);  // from its beginning
    EXPECT_FLOAT_EQ(sink.musicVolume, 0.6f);
    EXPECT_EQ(Stored().GetInt("music", -5), 1);
    EXPECT_EQ(notices, 2);
    // The timer runs for the whole clip again.
    RunFor(1.9);
    EXPECT_FALSE(sound->IsFading());
    RunFor(0.2);
    EXPECT_TRUE(sound->IsFading());

    // The volume keys wait for the audio window to close.
    EXPECT_FALSE(Stored().HasKey("musicVolume"));
    sound->StoreVolumes();
    EXPECT_FLOAT_EQ(Stored().GetFloat("musicVolume", -5), 0.6f);
    EXPECT_FLOAT_EQ(Stored().GetFloat("soundVolume", -5), 1);
}

TEST_F(SoundControllerTest, EffectsFollowTheirSwitchAndIgnoreMusic) {
    int notices = 0;
    sound->onSoundStateChanged = [&] { ++notices; };
    sound->Start();
    sound->ToggleMusic();
    ASSERT_FALSE(sound->musicActive);

    sound->PlaySound("playerShot", 0.5f);
    sound->PlaySound("playerShot");
    // An empty name is dropped, so three calls leave two effects.
    sound->PlaySound("");
    ASSERT_EQ(sink.effects.size(), 2u);
    EXPECT_EQ(sink.effects[0].clip, "playerShot");
    EXPECT_EQ(sink.effects[0].scale, 0.5f);
    EXPECT_EQ(sink.effects[1].scale, 1.0f);
    EXPECT_EQ(sound->PlayCount("playerShot"), 2u);

    sound->SetSoundVolume(0);
    EXPECT_FALSE(sound->soundActive);
    EXPECT_EQ(Stored().GetInt("sound", -5), 0);
    sound->PlaySound("playerShot");
    EXPECT_EQ(sink.effects.size(), 2u);
    // An effect refused because sound is off is not counted either.
    EXPECT_EQ(sound->PlayCount("playerShot"), 2u);

    sound->SetSoundVolume(0.3f);
    EXPECT_TRUE(sound->soundActive);
    EXPECT_FLOAT_EQ(sink.effectsVolume, 0.3f);
    EXPECT_EQ(Stored().GetInt("sound", -5), 1);
    sound->PlaySound("tabOpen");
    EXPECT_EQ(sink.effects.size(), 3u);
    EXPECT_EQ(notices, 3);  // start, off, on
}

TEST_F(SoundControllerTest, FadesAndTimersPauseWhileTimeStands) {
    sound->Start();
    FinishFade();
    engine::FrameLoop::Instance().SetTimeScale(0);
    // Five times the clip's length in frames, yet with the scale at 0 neither the clip nor the
    // timer gets any further.
    RunFor(10);
    EXPECT_FALSE(sound->IsFading());
    EXPECT_EQ(sound->activeTrackIndex, 0);

    sound->ChangeTrack(3);
    const float volume = sink.musicVolume;
    RunFor(2);
    EXPECT_TRUE(sound->IsFading());
    EXPECT_EQ(sink.musicVolume, volume);
    // The frame loop outlives this test, so the scale has to return to 1 for later tests too.
    engine::FrameLoop::Instance().SetTimeScale(1);
    FinishFade();
    EXPECT_EQ(sink.clip, "track2");
    EXPECT_TRUE(sink.loop);
}

TEST_F(SoundControllerTest, ASecondChangeDuringAFadeReturnsToThePlayersVolume) {
    Store({}, {{"musicVolume", 0.8f}});
    sound->Start();
    RunFor(0.3);  // half way down
    ASSERT_LT(sink.musicVolume, 0.7f);
    // Reports the player's setting, not the channel's momentary level; the second fade must climb
    // back to this 0.8 and not to the level it interrupted.
    EXPECT_FLOAT_EQ(sound->GetMusicVolume(), 0.8f);
    sound->ChangeTrack(3);
    FinishFade();
    EXPECT_FLOAT_EQ(sink.musicVolume, 0.8f);
    // track0 is absent because the second change came before the first fade had reached the bottom
    // and started it.
    EXPECT_EQ(sink.musicPlays, std::vector<std::string>{"track2"});
}

TEST_F(SoundControllerTest, InstallingASinkCarriesTheChannelsOver) {
    sound->SetSink(nullptr);
    Store({{"music", 1}, {"musicId", 2}}, {{"musicVolume", 0.25f}, {"soundVolume", 0.5f}});
    sound->Start();
    FinishFade();
    // Without a sink nothing has a length, so no timer runs, but the state is kept.
    EXPECT_FLOAT_EQ(sound->GetMusicVolume(), 0.25f);
    sound->PlaySound("playerShot");
    EXPECT_EQ(sound->PlayCount("playerShot"), 1u);

    // Deliberately the opposite of the controller's state, so the check below proves that SetSink
    // sets it.
    sink.enabled = false;
    sound->SetSink(&sink);
    EXPECT_TRUE(sink.enabled);
    EXPECT_TRUE(sink.loop);
    EXPECT_FLOAT_EQ(sink.musicVolume, 0.25f);
    EXPECT_FLOAT_EQ(sink.effectsVolume, 0.5f);
    EXPECT_EQ(sink.clip, "track1");
    // This depends on order: FakeSink ignores PlayMusic while it is disabled or has no clip, so
    // both must be set first.
    EXPECT_EQ(sink.musicPlays, std::vector<std::string>{"track1"});
    EXPECT_EQ(sound->Sink(), &sink);
}
