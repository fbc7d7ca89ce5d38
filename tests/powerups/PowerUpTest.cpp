/*
 * Checks the life cycle that the power-ups share: prices, levels, runs, cooldowns, loading and
 * resets. A level makes an unbought power-up Ready, a user start takes it through Using and
 * CoolDown back to Ready, and a free run ends in Unavailable, CoolDown or Ready, depending on
 * whether it was bought and how long ago the user last started it. Two timers matter: a run's time
 * stands still while the application is paused, whereas the cooldown is measured from the user's
 * start and goes on through runs and pauses. Tests move the virtual clock with Seconds and look
 * just before and just after a limit.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "core/Const.h"
#include "core/CustomDateTime.h"
#include "core/GameController.h"
#include "engine/TimeSource.h"
#include "powerups/AlliesDamage.h"
#include "powerups/AutoFinger.h"
#include "powerups/AutoShooter.h"
#include "powerups/IncreaseAlliesSpeed.h"
#include "powerups/IncreaseCritical.h"
#include "powerups/IncreaseGold.h"
#include "powerups/PlayerDamage.h"
#include "powerups/Restart.h"
#include "ships/Player.h"
#include "support/GameFixture.h"

using namespace game;
using State = PowerUp::StateName;

namespace {

// The power-ups in the running game (virtual clock, no time server).
class PowerUpTest : public testing_support::GameFixture {
protected:
    void SetUp() override { StartGame(7); }
    // The automatic shooter (300 s cooldown, 30 s runs), bought once.
    AutoShooter& Bought() {
        AutoShooter& p = *AutoShooter::Instance;
        // The free level takes the shooter out of Unavailable, so that a user start is followed by
        // a cooldown; the gold is untouched.
        p.LevelUp(false);
        return p;
    }
};

}  // namespace

TEST_F(PowerUpTest, EveryKindStartsWithItsBaseTimesAndRequiredLevel) {
    struct Case {
        PowerUp* powerUp;
        int required, cooldown, duration;
    };
    const Case cases[] = {
        {AutoShooter::Instance, 10, 300, 30},        {IncreaseAlliesSpeed::Instance, 30, 300, 30},
        {PlayerDamage::Instance, 60, 900, 30},       {IncreaseGold::Instance, 100, 900, 30},
        {AlliesDamage::Instance, 140, 1800, 30},     {IncreaseCritical::Instance, 180, 1800, 30},
        {AutoFinger::Instance, 0, 0, 30},            {Restart::Instance, 200, 0, 0},
    };
    for (const Case& c : cases) {
        // Stops the test before a missing instance is dereferenced for its name in the next line.
        ASSERT_NE(c.powerUp, nullptr);
        SCOPED_TRACE(std::string(c.powerUp->KindName()));
        EXPECT_EQ(c.powerUp->requiredPlayerLevel, c.required);
        EXPECT_EQ(c.powerUp->baseCooldown, c.cooldown);
        EXPECT_EQ(c.powerUp->cooldown, c.cooldown);
        EXPECT_EQ(c.powerUp->baseDuration, c.duration);
        EXPECT_EQ(c.powerUp->duration, c.duration);
        EXPECT_EQ(c.powerUp->level, 0);
        EXPECT_EQ(c.powerUp->state, State::Unavailable);
    }
}

TEST_F(PowerUpTest, PricesGrowByTheShipsFactorOver180LevelsPerPowerUpLevel) {
    // The factor is the float 1.11 widened to double, which is about 1.4e-8 above the double 1.11.
    // Over 180 levels that grows to a relative difference of about 2e-6, more than the 1e-6
    // allowed below, so a plain 1.11 would not do.
    const double growth = static_cast<double>(1.11f);
    // A required level of 10 makes the first level cost about 255.8.
    EXPECT_NEAR(AutoShooter::Instance->levelUpCost, 255.8, 0.05);
    for (PowerUp* p : {static_cast<PowerUp*>(AutoShooter::Instance), static_cast<PowerUp*>(PlayerDamage::Instance),
                       static_cast<PowerUp*>(IncreaseCritical::Instance)}) {
        SCOPED_TRACE(std::string(p->KindName()));
        const double first = p->levelUpCost;
        // The first price is what 100 becomes at the required ship level: for a required level of
        // 10 it is 100 * 1.11^9, about 255.8.
        EXPECT_DOUBLE_EQ(first, 100 * std::pow(growth, p->requiredPlayerLevel - 1));
        p->LevelUp(false);
        // The tolerance is scaled by the expected ratio because the ratios are huge, about 1.4e8
        // after one level and 2e16 after two.
        EXPECT_NEAR(p->levelUpCost / first, std::pow(growth, 180), 1e-6 * std::pow(growth, 180));
        p->LevelUp(false);
        EXPECT_NEAR(p->levelUpCost / first, std::pow(growth, 360), 1e-6 * std::pow(growth, 360));
    }
    // Far levels are held at the largest double instead of overflowing.
    for (int i = 0; i < 60; ++i) PlayerDamage::Instance->LevelUp(false);
    // With the two levels from the loop above, this power-up is now at level 62. Its uncapped
    // price, 100 * 1.11^(59 + 62 * 180), would be near 1e510, while a double ends at about
    // 1.8e308.
    EXPECT_TRUE(std::isfinite(PlayerDamage::Instance->levelUpCost));
    EXPECT_GT(PlayerDamage::Instance->levelUpCost, 1e300);
}

TEST_F(PowerUpTest, ACHargedLevelPaysThePriceBeforeItAndMakesTheFirstLevelReady) {
    AutoShooter& p = *AutoShooter::Instance;
    gc->Gold(1000);
    // Read before the purchase, because LevelUp moves levelUpCost on to the price of the next
    // level.
    const double price = p.levelUpCost;
    int refreshes = 0;
    engine::Connection counted = p.RefreshUI.Subscribe([&] { ++refreshes; });
    p.LevelUp(true);
    EXPECT_EQ(p.level, 1);
    EXPECT_EQ(p.state, State::Ready);
    EXPECT_DOUBLE_EQ(gc->Gold(), 1000 - price);
    EXPECT_EQ(refreshes, 1);
    // A free level (a load) leaves the gold alone.
    p.LevelUp(false);
    EXPECT_DOUBLE_EQ(gc->Gold(), 1000 - price);
    EXPECT_EQ(p.level, 2);
}

TEST_F(PowerUpTest, AUserStartRunsItsDurationThenCoolsDownFromTheStartNotTheEnd) {
    AutoShooter& p = Bought();
    p.Use(true, 1);
    EXPECT_EQ(p.state, State::Using);
    // The 1 passed to a user start is not a length in seconds: the run takes the shooter's own
    // duration.
    EXPECT_EQ(p.currentDuration, 30);
    Seconds(29.8);
    EXPECT_EQ(p.state, State::Using);
    EXPECT_NEAR(p.ElapsedTime(), 29.8f, 0.1f);
    Seconds(0.4);
    EXPECT_EQ(p.state, State::CoolDown);
    EXPECT_NEAR(p.ElapsedTime(), 30.2f, 0.1f);  // now counted from the start
    // Brings the total to 299.7 s since the start, just inside the 300 s cooldown; the next half
    // second takes it to 300.2 s. Counted from the end of the run, the cooldown would last until
    // about 330 s.
    Seconds(300 - 30.2 - 0.3);
    EXPECT_EQ(p.state, State::CoolDown);
    EXPECT_GT(p.RemainingCooldown(), 0);
    Seconds(0.5);
    EXPECT_EQ(p.state, State::Ready);
    EXPECT_LT(p.RemainingCooldown(), 0);
}

// A second user start is ignored while a run is on. The run ends at 10 + 20.3 = 30.3 s; restarted
// at 10 s it would still be on then, and with a second 30 s added it would last 60 s.
TEST_F(PowerUpTest, AUserStartWhileRunningAddsNoSecondRun) {
    AutoShooter& p = Bought();
    p.Use(true, 1);
    Seconds(10);
    p.Use(true, 1);
    EXPECT_EQ(p.currentDuration, 30);
    EXPECT_NEAR(p.ElapsedTime(), 10, 0.1f);  // the same run goes on
    Seconds(20.3);
    EXPECT_EQ(p.state, State::CoolDown);
}

TEST_F(PowerUpTest, RemainingCooldownCountsMillisecondsFromTheLastUserStart) {
    AutoShooter& p = Bought();
    // The value is more than 1e12 ms, over 31 years, below zero, so a power-up the user never
    // started counts as long cooled down.
    EXPECT_LT(p.RemainingCooldown(), -1000000000000LL);  // never started
    p.Use(true, 1);
    Seconds(100);
    // 300 s less the 100 s since the start leaves 200 s, or 200000 ms; the 30 s run is part of
    // those 100 s.
    EXPECT_NEAR(static_cast<double>(p.RemainingCooldown()), 200000, 50);
}

// A free run needs no level: at level 0 it already doubles the damage. Having no purchase to go
// back to, it ends in Unavailable instead of a cooldown.
TEST_F(PowerUpTest, AFreeRunOfAnUnboughtPowerUpEndsUnavailable) {
    PlayerDamage& p = *PlayerDamage::Instance;
    const double damage = player->damage;
    p.Use(false, 15);
    EXPECT_EQ(p.state, State::Using);
    EXPECT_DOUBLE_EQ(player->damage, damage * 2);
    Seconds(15.3);
    EXPECT_EQ(p.state, State::Unavailable);
    EXPECT_EQ(p.level, 0);
    EXPECT_DOUBLE_EQ(player->damage, damage);
}

TEST_F(PowerUpTest, FreeRunsWhileRunningAddTheirTimes) {
    AutoShooter& p = *AutoShooter::Instance;
    p.Use(false, 5);
    Seconds(2);
    p.Use(false, 5);
    p.Use(false, 3);
    // The lengths add up to 5 + 5 + 3 = 13 s while the elapsed time keeps its 2 s, so the run is
    // on at 12.7 s and over at 13.3 s.
    EXPECT_EQ(p.currentDuration, 13);
    Seconds(10.7);
    EXPECT_EQ(p.state, State::Using);
    Seconds(0.6);
    EXPECT_EQ(p.state, State::Unavailable);
}

TEST_F(PowerUpTest, AFreeRunDuringACooldownStopsItAndTheCooldownResumesAfterwards) {
    AutoShooter& p = Bought();
    p.Use(true, 1);
    Seconds(31);
    ASSERT_EQ(p.state, State::CoolDown);
    p.Use(false, 20);
    EXPECT_EQ(p.state, State::Using);
    // The cooldown's timer is stopped for the free run, but the moment of the user's start is
    // kept, so what is left can be worked out again afterwards.
    EXPECT_FALSE(p.CoolDownRunning());
    Seconds(20.3);
    // 51 s after the user start: the cooldown goes on.
    EXPECT_EQ(p.state, State::CoolDown);
    EXPECT_TRUE(p.CoolDownRunning());

    // A free run that ends after the cooldown has passed leaves it Ready at the first check.
    p.Use(false, 300);
    // About 351 s have now passed since the user's start, more than the 300 s cooldown.
    Seconds(300.3);
    EXPECT_EQ(p.state, State::Ready);
    EXPECT_FALSE(p.CoolDownRunning());
}

TEST_F(PowerUpTest, ARunOfNoTimeEndsInTheStepThatStartedIt) {
    AutoShooter& p = Bought();
    // No frame runs between this call and the checks, so the run has to begin and end inside Use
    // itself.
    p.Use(false, 0);
    EXPECT_NE(p.state, State::Using);
    EXPECT_FALSE(p.UsingRunning());
    EXPECT_EQ(p.state, State::Ready);  // never started by the user: the cooldown is long over
}

TEST_F(PowerUpTest, ALoadReplaysTheLevelsAndTimesTheCooldownFromTheSavedStart) {
    struct Case {
        double secondsAgo;
        State expected;
    };
    // The 100 s case must come last, because the wait after the loop carries on from its cooldown.
    for (const Case c : {Case{600, State::Ready}, Case{100, State::CoolDown}}) {
        SCOPED_TRACE(c.secondsAgo);
        AlliesDamage& p = *AlliesDamage::Instance;
        p.Reset(false);
        // Has to follow Reset, which puts the cooldown back to its base of 1800 s. With that value
        // the start 600 s ago would still be cooling down instead of Ready.
        p.cooldown = 300;
        const engine::DateTime start = CustomDateTime::NowLocal() - engine::TimeSpan::FromSeconds(c.secondsAgo);
        p.Load(SavePowerUp{3, start.ToBinary()});
        EXPECT_EQ(p.level, 3);
        // The factor is 2 at the first level and gains 0.5 with each further one, so three
        // replayed levels give 2 + 2 * 0.5 = 3.
        EXPECT_FLOAT_EQ(p.damageMultiplier, 3.0f);
        Frames(1);
        EXPECT_EQ(p.state, c.expected);
    }
    // The cooldown of 100 s ago ends 200 s later.
    Seconds(200.2);
    EXPECT_EQ(AlliesDamage::Instance->state, State::Ready);
}

TEST_F(PowerUpTest, ARunsTimePausesWithTheApplicationButACooldownDoesNot) {
    AutoShooter& p = Bought();
    p.Use(true, 1);
    Seconds(10);
    p.OnApplicationPause(true);
    // These 60 s are left out of the run but not out of the cooldown. The run ends after 10 + 20.3
    // s of its own time, when 90.3 s have passed since the start.
    Seconds(60);
    EXPECT_EQ(p.state, State::Using);
    EXPECT_NEAR(p.ElapsedTime(), 10, 0.1f);
    p.OnApplicationPause(false);
    Seconds(20.3);
    EXPECT_EQ(p.state, State::CoolDown);
    // 90 s since the start: the cooldown has gone on through the pause.
    p.OnApplicationPause(true);
    // Another 210.2 s bring the total to 300.5 s, so the cooldown ends even though the application
    // is still paused.
    Seconds(210.2);
    EXPECT_EQ(p.state, State::Ready);
}

TEST_F(PowerUpTest, AResetPutsEveryResettableKindBackAndCutsRunsShort) {
    gc->alliesController.DamagePowerUpMultiplier(1);
    AlliesDamage& allies = *AlliesDamage::Instance;
    allies.LevelUp(false);
    allies.LevelUp(false);
    allies.Use(true, 1);
    AutoShooter& shooter = Bought();
    shooter.Use(true, 1);
    ASSERT_TRUE(shooter.drone->ActiveSelf());
    IncreaseAlliesSpeed::Instance->Use(false, 30);
    PlayerDamage& damage = *PlayerDamage::Instance;
    damage.LevelUp(false);
    damage.Use(true, 1);
    Seconds(31);
    ASSERT_EQ(damage.state, State::CoolDown);
    // Differs from the base of 900, so the loop below can tell whether a reset restores it.
    damage.cooldown = 100;  // as a relic would lower it

    PowerUp::ResetAll(true);
    for (PowerUp* p : PowerUp::ResettablePowerUps()) {
        SCOPED_TRACE(std::string(p->KindName()));
        EXPECT_EQ(p->state, State::Unavailable);
        EXPECT_EQ(p->level, 0);
        EXPECT_EQ(p->cooldown, p->baseCooldown);
        EXPECT_FALSE(p->UsingRunning());
        EXPECT_FALSE(p->CoolDownRunning());
    }
    // Seven of the eight kinds take part; the automatic finger keeps running through a game reset,
    // as the next test shows.
    EXPECT_EQ(PowerUp::ResettablePowerUps().size(), 7u);
    // Back from 2.5 at level 2 to the starting factor. It describes what a run would apply,
    // whereas the allies' controller holds the factor in force, which is 1 without a run.
    EXPECT_FLOAT_EQ(allies.damageMultiplier, 2);
    EXPECT_FLOAT_EQ(gc->alliesController.DamagePowerUpMultiplier(), 1);
    EXPECT_FLOAT_EQ(gc->alliesController.AlliesSpeedMultiplier(), 1);
    EXPECT_FALSE(shooter.drone->ActiveSelf());
    // Nothing comes back to life afterwards.
    Seconds(400);
    EXPECT_EQ(damage.state, State::Unavailable);
}

// The clock does not move between the start and the reset, so a finger that is no longer Using
// could not have run out of its 60 s by itself.
TEST_F(PowerUpTest, TheGameResetLeavesARunningAutomaticFingerAlone) {
    AutoFinger& finger = *AutoFinger::Instance;
    finger.Use(false, 60);
    gc->GameReset(true);
    EXPECT_EQ(finger.state, State::Using);
    EXPECT_TRUE(finger.active);
    EXPECT_EQ(AutoShooter::Instance->state, State::Unavailable);
}
