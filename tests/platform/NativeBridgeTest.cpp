/*
 * Checks how the desktop bridge turns the game's requests into answers, timer commands and
 * analytics lines. Most tests give the bridge a runner that records each argument list and returns
 * a chosen status, so no command starts and the lists can be compared word for word. The last test
 * sets no runner and points the bridge at small scripts instead, which takes the real path through
 * a child process. Where the bridge works on a thread of its own, the results are read only after
 * it has been destroyed.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>

#include "engine/Log.h"
#include "platform/DesktopBridge.h"
#include "support/Files.h"

namespace {

namespace fs = std::filesystem;
using game::AlarmType;
using game::DesktopBridge;

// Stands in for running commands. The runner it hands out keeps a pointer to this object, so the
// Recorder has to be declared before the bridge and outlive it.
struct Recorder {
    std::vector<std::vector<std::string>> calls;
    // Returned for every command. 0 means success, and -1 is what RunCommand gives for a command
    // that could not be started.
    int status = 0;
    DesktopBridge::Runner Runner() {
        return [this](const std::vector<std::string>& argv) {
            calls.push_back(argv);
            return status;
        };
    }
};

DesktopBridge::Options With(Recorder& r) {
    DesktopBridge::Options o;
    o.runner = r.Runner();
    return o;
}

TEST(NativeBridgeTest, AnswersFollowTheExactTexts) {
    Recorder r;
    DesktopBridge bridge(With(r));
    std::vector<bool> videos, permissions;
    auto v = bridge.VideoRewardResultAction.Subscribe([&](bool ok) { videos.push_back(ok); });
    auto p = bridge.RequestPermissionResultAction.Subscribe([&](bool ok) { permissions.push_back(ok); });

    bridge.ShowVideoReward();  // the desktop answers at once, within the call
    EXPECT_EQ(videos, (std::vector<bool>{true}));
    // None of these counts as a yes: a capital letter or a trailing space is enough to refuse the
    // reward. The single true in the list comes from ShowVideoReward.
    for (const char* text : {"True", "yes", "", "true "}) bridge.VideoRewardResult(text);
    EXPECT_EQ(videos, (std::vector<bool>{true, false, false, false, false}));

    bridge.RequestPermission();
    // Permission leans the other way: of these texts only the exact "false" refuses, while "False"
    // and "0" count as granted. The first true in the list is the answer to RequestPermission.
    for (const char* text : {"False", "false", "0"}) bridge.RequestPermissionResult(text);
    EXPECT_EQ(permissions, (std::vector<bool>{true, true, false, true}));
    EXPECT_TRUE(bridge.CheckPermission());
    EXPECT_TRUE(bridge.RewardVideoAvailable());
    bridge.ShowInterstitial();
    bridge.RevokeConsent();
    EXPECT_TRUE(r.calls.empty()) << "none of these runs a command";
}

TEST(NativeBridgeTest, ANotificationIsAUserTimerWithItsTextsAsPlainArguments) {
    Recorder r;
    DesktopBridge bridge(With(r));
    // Full of characters a shell would act on. Each text must come out as one unchanged argument,
    // which holds only if no shell command line is built from them.
    const std::string title = "Power-ups ready; rm -rf ~", message = "$(touch /tmp/x) `id` \"quoted\" 'single'";
    bridge.SetAlarmNotification(AlarmType::powerup, title, message, 300);
    ASSERT_EQ(r.calls.size(), 2u);
    EXPECT_EQ(r.calls[0], (std::vector<std::string>{"systemctl", "--user", "stop", "starwake-alarm-powerup.timer"}))
        << "a new one of a kind replaces the pending one";
    // The order matters, as the checks below pick the unit at index 4 and the delay at index 5.
    // The "--" ends notify-send's options, so a title beginning with a dash is still taken as
    // text.
    const std::vector<std::string> expected = {"systemd-run", "--user", "--quiet", "--collect",
                                               "--unit=starwake-alarm-powerup", "--on-active=300s",
                                               "--timer-property=AccuracySec=1s", "notify-send",
                                               "--app-name=Starwake", "--", title, message};
    EXPECT_EQ(r.calls[1], expected);

    // Already due (a daily bonus 40 hours after its day began): at once, as a second is the least a timer waits.
    EXPECT_EQ(bridge.AlarmCommand(AlarmType::dailybonus, "t", "m", -14400)[5], "--on-active=1s");
    // AlarmCommand only returns the argument list, so other kinds and delays can be checked
    // without setting an alarm.
    EXPECT_EQ(bridge.AlarmCommand(AlarmType::reengagement, "t", "m", 172800)[4], "--unit=starwake-alarm-reengagement");
}

TEST(NativeBridgeTest, TheNextStartWithdrawsEveryPendingKind) {
    Recorder r;
    {
        DesktopBridge bridge(With(r));
        bridge.CancelAlarmsInBackground();
        bridge.CancelAlarmsInBackground();  // a second call waits for the first
    }  // the bridge waits for its thread
    // Each sweep stops one timer for each of the five kinds, so two sweeps make 2 × 5 = 10 calls.
    // The list was filled from the bridge's thread, so it is read only after the block has ended
    // that thread.
    ASSERT_EQ(r.calls.size(), 10u);
    // The first sweep goes through the kinds in the order of their values, 0 to 4, and the unit
    // name is the last argument.
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(r.calls[size_t(i)].back(), DesktopBridge::UnitName(AlarmType(i)) + ".timer");
}

TEST(NativeBridgeTest, WithoutAServiceManagerItSaysSoOnceAndGoesOn) {
    Recorder r;
    r.status = -1;
    DesktopBridge bridge(With(r));
    std::vector<std::string> warnings;
    // The listener writes to a local vector, so it is taken off again below, before that vector
    // goes out of scope.
    engine::Log::SetListener([&](engine::LogLevel level, std::string_view text) {
        if (level == engine::LogLevel::Warning) warnings.emplace_back(text);
    });
    bridge.SetAlarmNotification(AlarmType::offlinegold, "a", "b", 28800);
    bridge.SetAlarmNotification(AlarmType::reengagement, "a", "b", 172800);
    engine::Log::SetListener(nullptr);
    // Two alarms failed but only one warning came: the bridge remembers that it has already said
    // so.
    ASSERT_EQ(warnings.size(), 1u);
    EXPECT_NE(warnings[0].find("without notifications"), std::string::npos) << warnings[0];
}

// The real spawning path against fake commands that write down what they were given: the texts arrive
// as they are, whatever characters they hold.
TEST(NativeBridgeTest, TheCommandsReallyRunWithTheirArgumentsIntact) {
    std::string pattern = (fs::temp_directory_path() / "starwake-bridge-XXXXXX").string();
    // mkdtemp writes the final name over the X's in the string itself, so dir may be copied from
    // pattern only after this call.
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
    const fs::path dir = pattern;
    const fs::path log = dir / "calls.txt";
    for (const char* name : {"fake-systemd-run", "fake-systemctl"}) {
        const fs::path script = dir / name;
        // The script writes its own path and then each argument on a line of its own, closed by an
        // end mark, so a split or joined argument would show. The temporary stream closes at the
        // end of the statement, so the script is complete before it is run.
        std::ofstream(script) << "#!/bin/sh\nfor a in \"$0\" \"$@\"; do printf '%s\\n' \"$a\" >> '" << log.string()
                              << "'; done\nprintf '%s\\n' '--end--' >> '" << log.string() << "'\n";
        // A newly written file is not executable; without this the bridge could not start it.
        fs::permissions(script, fs::perms::owner_all);
    }
    DesktopBridge::Options o;
    o.systemdRun = (dir / "fake-systemd-run").string();
    o.systemctl = (dir / "fake-systemctl").string();
    o.analyticsFile = (dir / "analytics.log").string();
    {
        DesktopBridge bridge(o);
        bridge.SetAlarmNotification(AlarmType::dpsbonus, "DPS bonus over", "It's done; $HOME `x`", 3600);
        bridge.EnviarPantalla("BuyItemDiamond_LotsOfGold_had_2");
        // The line break must become a space, since each event takes one line of the file; the
        // count of 2 below depends on it.
        bridge.EnviarPantalla("two\nlines");
    }
    const std::string calls = testing_support::ReadFile(log);
    // The script logs its full path, so the search begins at the file name. The end mark directly
    // after the timer shows that no further argument followed.
    EXPECT_NE(calls.find("fake-systemctl\n--user\nstop\nstarwake-alarm-dpsbonus.timer\n--end--\n"), std::string::npos) << calls;
    EXPECT_NE(calls.find("--on-active=3600s\n"), std::string::npos) << calls;
    EXPECT_NE(calls.find("--\nDPS bonus over\nIt's done; $HOME `x`\n--end--\n"), std::string::npos) << calls;

    const std::string analytics = testing_support::ReadFile(dir / "analytics.log");
    EXPECT_NE(analytics.find(" BuyItemDiamond_LotsOfGold_had_2\n"), std::string::npos) << analytics;
    EXPECT_NE(analytics.find(" two lines\n"), std::string::npos) << analytics;
    EXPECT_EQ(std::count(analytics.begin(), analytics.end(), '\n'), 2);

    // -1 is kept for a command that never started, while one that ran gives its own exit code, 1
    // for false. That one is named without a folder, so it is found through the search path.
    EXPECT_EQ(game::RunCommand({(dir / "no-such-command").string()}), -1);
    EXPECT_EQ(game::RunCommand({"false"}), 1);
    fs::remove_all(dir);
}

}  // namespace
