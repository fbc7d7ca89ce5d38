// What the allies earned while the player was away, paid at once with the pop-up, and the first dates of
// a game: the arithmetic of the saved damage rate, the eight-hour cap, the quarter and the DPS bonus.
#include <gtest/gtest.h>

#include <cmath>

#include "core/CustomDateTime.h"
#include "core/Enemy.h"
#include "core/GameController.h"
#include "engine/DateTime.h"
#include "engine/Widget.h"
#include "scene/GameScene.h"
#include "ui/UIController.h"
#include "support/GameFixture.h"

namespace {

using engine::DateTime;
using engine::DateTimeKind;
using game::CustomDateTime;

class OfflineGoldTest : public testing_support::GameFixture {
protected:
    void SetUp() override {
        StartGame(99);
        CustomDateTime::UpdateTime(true, DateTime::FromParts(2026, 6, 1, 12, 0, 0, 0, DateTimeKind::Utc).ToLocalTime());
        ASSERT_TRUE(CustomDateTime::IsAvailable());
    }
    // The gold paid for an absence of `hours` with the saved rate, at the level; the pop-up collects it.
    double Paid(double hours, double dps, int level, double bonusStartedHoursBeforeLeaving = -1) {
        gc->level = level;
        const DateTime left = CustomDateTime::Now().AddHours(-hours);
        gc->loadData.lastPlayed = left.ToBinary();
        gc->loadData.lastDPS = dps;
        gc->loadData.dpsBonusActivated =
            bonusStartedHoursBeforeLeaving < 0 ? 0 : left.AddHours(-bonusStartedHoursBeforeLeaving).ToBinary();
        const double before = gc->Gold();
        gc->CalculateOfflineGold();
        return gc->Gold() - before;
    }
};

TEST_F(OfflineGoldTest, TheAbsenceIsPaidFromTheSavedRateCappedAtEightHours) {
    // The expected extra-gold factor at the starting chance (0.01) and multiplier (1): 1 - c in single
    // precision, the rest in double.
    const double x = double(1.0f - 0.01f) + double(0.01f) * 10.0;
    const double share = (0.029999999329447746 + 0.07000000029802322) / 2;
    const struct {
        double hours, dps;
        int level;
        double bonusStarted;
        double expected;
    } cases[] = {
        // Ten hours at 100 a second at level 10: the cap, and the hit points cancel out.
        {10, 100, 10, -1, x * 28800 * 100 * share * 0.25},
        {2, 100, 10, -1, x * 7200 * 100 * share * 0.25},
        // So low a level that a kill would take under 1.5 s: kills are capped at one per 1.5 s.
        {10, 1e6, 1, -1, x * game::Enemy::GetMaxHP(1) * 28800 / 1.5 * share * 0.25},
        // The DPS bonus started an hour before leaving: its three hours left add 20 % of their share.
        {10, 100, 10, 1, x * 28800 * 100 * share * 0.25 * (1 + 0.2 * 10800 / 36000)},
    };
    for (const auto& c : cases) {
        const double paid = Paid(c.hours, c.dps, c.level, c.bonusStarted);
        EXPECT_NEAR(paid, c.expected, c.expected * 1e-9) << c.hours << " h at " << c.dps << ", level " << c.level;
        EXPECT_EQ(gc->OfflineGold(), 0) << "collected at once";
    }
    EXPECT_NEAR(Paid(10, 100, 10), 39240.0, 0.01);
}

TEST_F(OfflineGoldTest, NothingToPayIsNeitherShownNorCollected) {
    EXPECT_EQ(Paid(10, 0, 10), 0) << "no damage rate saved";
    const double before = gc->Gold();
    gc->loadData.lastPlayed = CustomDateTime::Now().AddHours(3).ToBinary();  // a save from the future
    gc->loadData.lastDPS = 100;
    gc->CalculateOfflineGold();
    EXPECT_LT(gc->OfflineGold(), 0);
    EXPECT_EQ(gc->Gold(), before);
}

TEST_F(OfflineGoldTest, ThePopUpShowsTheAmountThenFades) {
    Paid(10, 100, 10);
    const engine::Widget* popUp = scene.ui->Root().FindByName("OfflineGoldButton");
    ASSERT_NE(popUp, nullptr);
    EXPECT_TRUE(popUp->visible);
    Seconds(3);
    EXPECT_TRUE(popUp->visible);
    EXPECT_FLOAT_EQ(popUp->alpha, 1);
    Seconds(3);
    EXPECT_FALSE(popUp->visible) << "four seconds, then twenty steps of 0.05 s";
}

TEST_F(OfflineGoldTest, ANewGameTakesItsFirstDatesFromNetworkTime) {
    gc->stats = {};
    gc->SetInitialDates(true);
    EXPECT_TRUE(gc->stats.firstPlayOnline);
    EXPECT_TRUE(gc->stats.lastRestartIsOnline);
    EXPECT_EQ(gc->stats.firstPlayDate, gc->loadData.lastPlayed);
    const DateTime first = DateTime::FromBinary(gc->stats.firstPlayDate);
    EXPECT_LT(std::abs((first - CustomDateTime::Now()).TotalSeconds()), 1.0);
    // The daily bonus can be collected at once: its last day is yesterday.
    EXPECT_EQ(DateTime::FromBinary(gc->loadData.lastDailyBonus).Ticks(), CustomDateTime::Now().Date().AddDays(-1).Ticks());
}

}  // namespace
