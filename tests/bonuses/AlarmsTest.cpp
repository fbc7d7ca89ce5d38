// The notifications left when the game quits: which, in what order, after how long, each behind its
// setting; and what the desktop's bridge runs for them.
#include <gtest/gtest.h>

#include "bonuses/BonusDPSController.h"
#include "core/CustomDateTime.h"
#include "core/GameController.h"
#include "engine/DateTime.h"
#include "engine/Settings.h"
#include "platform/DesktopBridge.h"
#include "powerups/AutoShooter.h"
#include "powerups/PlayerDamage.h"
#include "support/GameFixture.h"

#include "RecordingBridge.h"

namespace {

using engine::DateTime;
using game::AlarmType;
using game::GameController;

// Each test starts its own game and then brings about the state it needs with Online and Prepare.
// Tests that want network time call Online first, because Prepare sets the daily bonus's date only
// when that time is available.
class AlarmsTest : public testing_support::GameFixture {
protected:
    void SetUp() override { StartGame(12); }
    // Network time: noon on a Sunday.
    void Online() {
        game::CustomDateTime::UpdateTime(true, DateTime::FromParts(2026, 3, 1, 12, 0, 0, 0, engine::DateTimeKind::Local));
        ASSERT_TRUE(game::CustomDateTime::IsAvailable());
    }
    void TearDown() override {
        // A test's bridge is a local that is gone by the time TearDown runs, so the global pointer
        // is cleared before the base class takes the game down.
        game::NativeBridge::Instance = nullptr;
        // The settings are shared by the whole process; without a fresh set, a notification
        // switched off here would stay off for the next test.
        engine::Settings::Shared() = engine::Settings("");
        GameFixture::TearDown();
    }
    // Everything there is to announce: a power-up cooling down, the DPS bonus running, the daily bonus
    // collected on a day `daysAgo` days back.
    void Prepare(int daysAgo) {
        game::PowerUp& p = *game::PlayerDamage::Instance;
        // Backdates the last use so that 500.4 s of cooldown remain. After the 100 s played below
        // about 400.4 s are left, and the fraction keeps the whole-second value away from a
        // boundary.
        p.lastUse = game::CustomDateTime::NowLocal().AddSeconds(-(p.cooldown - 500.4));
        gc->bonusDPSController->Start();
        Seconds(100);
        if (game::CustomDateTime::IsAvailable())
            gc->loadData.lastDailyBonus = game::CustomDateTime::Now().Date().AddDays(-daysAgo).ToBinary();
    }
    // Keeps the kinds in the order they were set, so one comparison catches a missing, an extra
    // and a misplaced alarm.
    std::vector<AlarmType> Types(const testing_support::RecordingBridge& bridge) {
        std::vector<AlarmType> types;
        for (const auto& a : bridge.alarms) types.push_back(a.type);
        return types;
    }
};

TEST_F(AlarmsTest, AtQuitEveryKindIsSetInItsOrderWithItsDelay) {
    testing_support::RecordingBridge bridge;
    Online();
    Prepare(0);
    // The expected values are read before the quit with no frame played in between, so they can be
    // compared exactly. Noon plus the 100 s of Prepare makes this about 43300 s.
    const double sinceMidnight = (game::CustomDateTime::Now() - game::CustomDateTime::Now().Date()).TotalSeconds();
    const int64_t cooldown = game::PlayerDamage::Instance->RemainingCooldown();
    const int dpsLeft = gc->bonusDPSController->RemainingSeconds();
    gc->OnApplicationQuit();
    ASSERT_EQ(Types(bridge), (std::vector<AlarmType>{AlarmType::powerup, AlarmType::dpsbonus, AlarmType::offlinegold,
                                                    AlarmType::dailybonus, AlarmType::reengagement}));
    // The cooldown is in milliseconds and the alarm in whole seconds, the remainder dropped.
    EXPECT_EQ(bridge.alarms[0].seconds, cooldown / 1000);
    EXPECT_NEAR(bridge.alarms[0].seconds, 400, 1);
    EXPECT_EQ(bridge.alarms[1].seconds, dpsLeft);
    EXPECT_EQ(bridge.alarms[1].seconds, 14400 - 100);
    EXPECT_EQ(bridge.alarms[2].seconds, 28800);
    // The notice is due 36 hours (129600 s) after the midnight that began the day of collection:
    // here 129600 - 43300, about 86300 s from now.
    EXPECT_EQ(bridge.alarms[3].seconds, 129600 - static_cast<int64_t>(sinceMidnight));
    EXPECT_EQ(bridge.alarms[4].seconds, 172800);
    for (const auto& a : bridge.alarms) {
        EXPECT_FALSE(a.title.empty());
        EXPECT_FALSE(a.message.empty());
        EXPECT_NE(a.title, a.message);
    }
}

TEST_F(AlarmsTest, EachKindFollowsItsSettingAndItsCondition) {
    Online();
    Prepare(2);  // the daily bonus was last collected two days ago: its notice is already due
    // Each case after the first switches off one setting and expects the full list without that
    // kind. Re-engagement stays in every list.
    const struct {
        const char* off;  // a setting switched off, or none
        std::vector<AlarmType> expected;
    } cases[] = {
        {nullptr, {AlarmType::powerup, AlarmType::dpsbonus, AlarmType::offlinegold, AlarmType::dailybonus, AlarmType::reengagement}},
        {"PowerUpNotification", {AlarmType::dpsbonus, AlarmType::offlinegold, AlarmType::dailybonus, AlarmType::reengagement}},
        {"BonusDPSNotification", {AlarmType::powerup, AlarmType::offlinegold, AlarmType::dailybonus, AlarmType::reengagement}},
        {"OfflineGoldNotification", {AlarmType::powerup, AlarmType::dpsbonus, AlarmType::dailybonus, AlarmType::reengagement}},
        {"DailyBonusNotification", {AlarmType::powerup, AlarmType::dpsbonus, AlarmType::offlinegold, AlarmType::reengagement}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.off ? c.off : "all on");
        engine::Settings::Shared() = engine::Settings("");
        if (c.off) engine::Settings::Shared().SetInt(c.off, 0);
        // A new bridge for each case, so the alarms of the case before are not counted again.
        testing_support::RecordingBridge bridge;
        gc->SetAlarms();
        EXPECT_EQ(Types(bridge), c.expected);
        for (const auto& a : bridge.alarms) {
            if (a.type == AlarmType::dailybonus) {
                // Collected two days back, the delay is 129600 - (172800 + 43300), about -86500 s.
                // The game hands it on negative and leaves its handling to the bridge.
                EXPECT_LT(a.seconds, 0) << "36 hours after its day began are over";
            }
        }
    }
    EXPECT_TRUE(GameController::PowerUpNotification());
    GameController::PowerUpNotification(false);
    EXPECT_FALSE(GameController::PowerUpNotification());
}

TEST_F(AlarmsTest, WithNothingToWaitForOnlyTheTwoUnconditionalOnesAreSet) {
    // Offline (so the daily bonus's day is unknown), no power-up cooling down for a second or more, the
    // DPS bonus over.
    Prepare(0);
    // Replaces the cooldown Prepare left: half a second remains, which is no whole second, so no
    // alarm is set.
    game::PlayerDamage::Instance->lastUse = game::CustomDateTime::NowLocal().AddSeconds(-(game::PlayerDamage::Instance->cooldown - 0.5));
    // Five hours ago is past the bonus's four, so its remaining time is negative.
    gc->bonusDPSController->LastActivation(game::CustomDateTime::NowLocal().AddHours(-5));
    testing_support::RecordingBridge bridge;
    gc->SetAlarms();
    EXPECT_EQ(Types(bridge), (std::vector<AlarmType>{AlarmType::offlinegold, AlarmType::reengagement}));
}

TEST_F(AlarmsTest, TheDesktopBridgeTurnsThemIntoUserTimersInTheSameOrder) {
    std::vector<std::vector<std::string>> commands;
    game::DesktopBridge::Options options;
    // Records each command line and reports success, so nothing is run on the machine.
    options.runner = [&](const std::vector<std::string>& argv) {
        commands.push_back(argv);
        return 0;
    };
    game::DesktopBridge bridge(options);
    game::NativeBridge::Instance = &bridge;
    Online();
    Prepare(3);
    gc->SetAlarms();
    std::vector<std::string> units;
    // Other commands the bridge may run are passed over; of a systemd-run call, arguments 4 and 5
    // hold the unit's name and its delay.
    for (const auto& argv : commands)
        if (argv[0] == "systemd-run") units.push_back(argv[4] + " " + argv[5]);
    ASSERT_EQ(units.size(), 5u);
    // Only the name is compared here, cut off at the space, as the delay depends on the power-up's
    // cooldown.
    EXPECT_EQ(units[0].substr(0, units[0].find(' ')), "--unit=starwake-alarm-powerup");
    EXPECT_EQ(units[1], "--unit=starwake-alarm-dpsbonus --on-active=14300s");
    EXPECT_EQ(units[2], "--unit=starwake-alarm-offlinegold --on-active=28800s");
    // Three days back gives 129600 - (259200 + 43300), about -172900 s, which the bridge raises to
    // one second.
    EXPECT_EQ(units[3], "--unit=starwake-alarm-dailybonus --on-active=1s") << "an overdue notice comes at once";
    EXPECT_EQ(units[4], "--unit=starwake-alarm-reengagement --on-active=172800s");
}

}  // namespace
