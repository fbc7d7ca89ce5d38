// The lifetime statistics: which shots and kills count and when, and the statistics window's figures
// and refresh.
#include <gtest/gtest.h>

#include <string>

#include "core/CustomDateTime.h"
#include "core/Enemy.h"
#include "core/GameController.h"
#include "engine/DateTime.h"
#include "engine/WidgetButton.h"
#include "engine/WidgetText.h"
#include "ships/Player.h"
#include "support/GameFixture.h"
#include "ui/UIController.h"
#include "ui/UIStats.h"

using namespace game;
using engine::DateTime;
using engine::DateTimeKind;
using engine::TimeSpan;

namespace {

// Hours do not wrap at a day, parts are not padded with zeros, and a negative time reads as zero.
// The two cases near one hour fix the rounding: 0.4 ms short still counts as 3600 s, but 3599.4 s
// is cut to 3599 s and reads 0:59:59.
TEST(UIStatsFormatTest, HoursPlayedReadAsHoursMinutesSeconds) {
    const std::pair<double, const char*> cases[] = {
        {0.0, "0:0:0"},
        {2.5, "2:30:0"},
        {26 + 5 / 60.0 + 7 / 3600.0, "26:5:7"},
        {59.0 / 3600.0, "0:0:59"},
        {1.0 - 0.0004 / 3600.0, "1:0:0"},    // 0.4 ms short of an hour is kept as the whole hour
        {1.0 - 0.6 / 3600.0, "0:59:59"},     // 0.6 s short is not rounded up
        {1000.25, "1000:15:0"},
        {-3.0, "0:0:0"},
    };
    for (const auto& [hours, text] : cases) EXPECT_EQ(UIStats::FormatHoursPlayed(hours), text) << hours;
}

TEST(UIStatsFormatTest, DaysFromStartRoundHalvesAwayFromZero) {
    const DateTime now = DateTime::FromParts(2026, 6, 10, 12, 0, 0, 0, DateTimeKind::Local);
    // The halves tell the rounding rule apart: 2.5 must give 3, where rounding to the even
    // neighbour would give 2.
    const std::pair<double, long long> cases[] = {{0, 0}, {0.49, 0}, {0.5, 1}, {1.5, 2}, {2.5, 3}, {30.2, 30}};
    for (const auto& [days, expected] : cases)
        EXPECT_EQ(UIStats::DaysFromStart(now - TimeSpan::FromDays(days), now), expected) << days;
    // A first play dated by the network clock is in UTC; it is the same moment as the local one.
    const DateTime firstLocal = now - TimeSpan::FromDays(1.5);
    // 1.5 days lies right on the rounding edge, so subtracting the raw clock readings in a zone
    // behind UTC would come out under 1.5 and give 1.
    EXPECT_EQ(UIStats::DaysFromStart(firstLocal.ToUniversalTime(), now), 2);
}

class StatisticsTest : public testing_support::GameFixture {
protected:
    void SetUp() override {
        StartGame(5);
        scene.ui->HideLoading();
    }
    // Far more hit points than the test's shots take, few enough that a shot shows.
    void Sturdy() { gc->enemy()->maxHitPoints = gc->enemy()->hitPoints = 1e9; }
    // Reads the text on the widget, so a counter changed since the last refresh still shows its
    // old figure.
    std::string Shown(std::string_view name) const { return dynamic_cast<engine::WidgetText*>(scene.ui->StatsWindow().Root().FindByName(name))->Text(); }
};

TEST_F(StatisticsTest, OnlyThePlayersOwnTapsAndTheirCriticalsCount) {
    // A new enemy takes no damage at first; the check on damageEnabled below confirms the wait was
    // long enough.
    Seconds(1.1);
    Sturdy();
    ASSERT_TRUE(gc->damageEnabled);
    player->critChance = 1;  // every hit critical, so a counted critical is never luck
    const Stats before = gc->stats;
    for (int i = 0; i < 3; ++i) player->Shoot(false);  // as the automatic finger fires
    // Gives the shots time to land before the counters are read.
    Seconds(0.5);
    EXPECT_EQ(gc->stats.taps, before.taps);
    EXPECT_EQ(gc->stats.criticals, before.criticals);
    // Without this, unchanged counters could just mean that nothing was hit.
    EXPECT_LT(gc->enemy()->hitPoints, gc->enemy()->maxHitPoints) << "the automatic shots did land";

    player->Shoot(true);
    player->Shoot(true);
    Seconds(0.5);
    EXPECT_EQ(gc->stats.taps, before.taps + 2);
    EXPECT_EQ(gc->stats.criticals, before.criticals + 2);
}

TEST_F(StatisticsTest, ABossCountsAsAnEnemyAtOnceAndAsABossAtTheLevelChange) {
    // Kills ordinary enemies one by one until the boss comes. A shot worth all remaining hit
    // points kills at once, and the wait before it lets the new enemy become open to damage.
    while (!gc->enemy()->isBoss) {
        Seconds(1.05);
        gc->Shoot(gc->enemy()->hitPoints, false, false);
    }
    Seconds(1.05);
    // Read after the loop, so the ordinary kills on the way to the boss are already included.
    const uint32_t kills = gc->stats.enemyKills;
    const uint32_t bosses = gc->stats.bossKills;
    gc->Shoot(gc->enemy()->hitPoints, false, false);
    EXPECT_EQ(gc->stats.enemyKills, kills + 1);
    EXPECT_EQ(gc->stats.bossKills, bosses) << "not before the level changes";
    // The boss's death starts the warp to the next level, and its count as a boss is due only when
    // that ends.
    ASSERT_TRUE(gc->warping);
    while (gc->warping) Frames(1);
    EXPECT_EQ(gc->level, 2);
    EXPECT_EQ(gc->stats.bossKills, bosses + 1);
    EXPECT_EQ(gc->stats.topLevel, 2);
}

TEST_F(StatisticsTest, TheWindowRefreshesWhenItOpensThenEverySecondUntilClosed) {
    Sturdy();
    UIStats& window = scene.ui->StatsWindow();
    dynamic_cast<engine::WidgetButton*>(scene.ui->Root().FindByName("StatsButton"))->onClick.Invoke();
    ASSERT_TRUE(window.IsOpen());
    // Later checks are relative to this count, so more than one refresh on opening does no harm.
    const uint64_t opened = window.RefreshCount();
    EXPECT_GE(opened, 1u) << "refreshed at the moment it opened";
    gc->stats.enemyKills = 4321;
    // The next refresh is due 1 s after opening. The checks at 0.9, 1.1 and 3.1 s therefore expect
    // 0, 1 and 3 further refreshes.
    Seconds(0.9);
    EXPECT_EQ(window.RefreshCount(), opened);
    EXPECT_NE(Shown("EnemyKillsValue"), "4.32A");
    Seconds(0.2);
    EXPECT_EQ(window.RefreshCount(), opened + 1);
    EXPECT_EQ(Shown("EnemyKillsValue"), "4.32A");
    Seconds(2.0);
    EXPECT_EQ(window.RefreshCount(), opened + 3);

    window.Close();
    const uint64_t closed = window.RefreshCount();
    // A new value after closing must not reach the text, which keeps the figure of the last
    // refresh.
    gc->stats.enemyKills = 99;
    Seconds(3);
    EXPECT_EQ(window.RefreshCount(), closed);
    EXPECT_EQ(Shown("EnemyKillsValue"), "4.32A");
}

TEST_F(StatisticsTest, TheWindowShowsEveryCounterTheDaysAndTheHoursPlayed) {
    Sturdy();
    // The ten counters get ten different values, so a label bound to the wrong one shows up.
    Stats& s = gc->stats;
    s.gold = 12345;
    s.relicGold = 42;
    s.enemyKills = 7;
    s.bossKills = 3;
    s.extraGoldKills = 2;
    s.taps = 1500;
    s.criticals = 120;
    s.topLevel = 4;
    s.restarts = 1;
    s.timedBonus = 5;
    s.totalHoursPlayed = 2.5;
    // 1.5 days, or slightly more by the time it is shown, rounds up to the 2 expected below.
    s.firstPlayDate = (CustomDateTime::NowLocal() - TimeSpan::FromDays(1.5)).ToBinary();
    // Advances by what is missing to 90 s, whatever starting the game took. The window adds the
    // session to the saved 2.5 hours: 2:30:00 and 1:30 make 2:31:30.
    Seconds(90 - gc->GetHoursPlayed() * 3600);  // 90 s of this session so far
    scene.ui->StatsWindow().Show();
    EXPECT_EQ(Shown("TotalGoldValue"), "12.34A");
    EXPECT_EQ(Shown("TotalRelicGoldValue"), "42");
    EXPECT_EQ(Shown("EnemyKillsValue"), "7");
    EXPECT_EQ(Shown("BossKillsValue"), "3");
    EXPECT_EQ(Shown("ExtraGoldKillsValue"), "2");
    EXPECT_EQ(Shown("TotalTapsValue"), "1.50A");
    EXPECT_EQ(Shown("TotalCriticalsValue"), "120");
    EXPECT_EQ(Shown("TopLevelValue"), "4");
    EXPECT_EQ(Shown("RestartCountValue"), "1");
    EXPECT_EQ(Shown("DaysFromStartValue"), "2");
    EXPECT_EQ(Shown("HoursPlayedValue"), "2:31:30");
    EXPECT_EQ(Shown("TotalTimedBonusValue"), "5");
}

// Leaves the statistics as a new game sets them, so the hours come from this session alone, with
// any part of a second cut off.
TEST_F(StatisticsTest, ANewGameShowsNoDaysAndOnlyTheSecondsPlayed) {
    Seconds(3);
    scene.ui->StatsWindow().Show();
    EXPECT_EQ(Shown("DaysFromStartValue"), "0");
    EXPECT_EQ(Shown("HoursPlayedValue"), "0:0:3");
}

}  // namespace
