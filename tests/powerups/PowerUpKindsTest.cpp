/*
 * Starts power-ups in a running game and checks what a run does to the ship, the allies, the gold
 * or the enemy, and that the effect is gone once the run is over. A test reads its baseline first,
 * since a run changes the same fields, then raises levels, calls Use and moves the clock with
 * Seconds. Use(false, n) is a free run of n seconds, while Use(true, 1) is a user start that lasts
 * the power-up's own 30 s; the automatic finger takes seconds in both forms. Waits end a few
 * tenths of a second to one side of a limit, so that frame length does not decide the result.
 */
#include <gtest/gtest.h>

#include <vector>

#include "core/CustomDateTime.h"
#include "core/Enemy.h"
#include "core/GameController.h"
#include "powerups/AlliesDamage.h"
#include "powerups/AutoFinger.h"
#include "powerups/AutoShooter.h"
#include "powerups/IncreaseAlliesSpeed.h"
#include "powerups/IncreaseCritical.h"
#include "powerups/IncreaseGold.h"
#include "powerups/PlayerDamage.h"
#include "powerups/Restart.h"
#include "scene/GameScene.h"
#include "ships/Ally.h"
#include "ships/Player.h"
#include "ships/ShotParticleController.h"
#include "support/GameFixture.h"

using namespace game;
using State = PowerUp::StateName;

namespace {

class PowerUpKindsTest : public testing_support::GameFixture {
protected:
    void SetUp() override { StartGame(11); }
    // Adds n free levels to whatever level the power-up already has, so a caller that needs an
    // exact level must reset it first. Passing false leaves the gold alone.
    static void Levels(PowerUp& p, int n) {
        for (int i = 0; i < n; ++i) p.LevelUp(false);
    }
    // An enemy that cannot fall in the test's time, so that damage is measured on one ship.
    Enemy& ToughEnemy() {
        Enemy& e = *gc->enemy();
        e.hitPoints = e.maxHitPoints = 1e12;
        return e;
    }
};

}  // namespace

TEST_F(PowerUpKindsTest, DescriptionsShowTheirFiguresRoundedAtEachLevel) {
    struct Case {
        PowerUp* powerUp;
        int levels;
        std::vector<std::string> values;
        const char* name;
    };
    // The figures are percentages, and the first level adds nothing to the starting one: the
    // shooter shows 100 at level 0 and 140 at level 3, which is 100 + 2 * 20. The critical
    // power-up shows two figures, chance and damage, which grow from 30 to 40 and from 100 to 150
    // over two levels.
    const Case cases[] = {
        {AutoShooter::Instance, 0, {"10", "100"}, "AutoshooterName"},
        {AutoShooter::Instance, 3, {"10", "140"}, "AutoshooterName"},
        {IncreaseAlliesSpeed::Instance, 1, {"100"}, "AlliesSpeedName"},
        {IncreaseAlliesSpeed::Instance, 4, {"130"}, "AlliesSpeedName"},
        {PlayerDamage::Instance, 1, {"100"}, "PlayerDamageName"},
        {PlayerDamage::Instance, 3, {"200"}, "PlayerDamageName"},
        {IncreaseGold::Instance, 2, {"150"}, "IncreaseGoldName"},
        {AlliesDamage::Instance, 0, {"100"}, "AlliesDamageName"},
        {AlliesDamage::Instance, 2, {"150"}, "AlliesDamageName"},
        {IncreaseCritical::Instance, 1, {"30", "100"}, "IncreaseCriticalName"},
        {IncreaseCritical::Instance, 3, {"40", "150"}, "IncreaseCriticalName"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.powerUp->KindName()) + " at level " + std::to_string(c.levels));
        // The rows share one instance per kind and Levels adds up. Without this reset the second
        // PlayerDamage row would be checked at level 1 + 3 = 4 instead of 3.
        c.powerUp->Reset(false);
        Levels(*c.powerUp, c.levels);
        EXPECT_EQ(c.powerUp->values, c.values);
        EXPECT_EQ(c.powerUp->namePowerUp, c.name);
        EXPECT_FALSE(c.powerUp->description.empty());
        EXPECT_FALSE(c.powerUp->increaseValue.empty());
    }
}

// A figure of 100 % is added to the normal damage, so level 1 gives 1 + 1 = 2 times and level 3,
// with 200 %, gives 1 + 2 = 3 times.
TEST_F(PowerUpKindsTest, PlayerDamageMultipliesTapsByOneMoreThanItsFigure) {
    PlayerDamage& p = *PlayerDamage::Instance;
    const double base = player->damage;
    for (const auto& [levels, factor] : std::vector<std::pair<int, double>>{{1, 2}, {3, 3}}) {
        p.Reset(false);
        Levels(p, levels);
        p.Use(false, 1);
        EXPECT_DOUBLE_EQ(player->damage, base * factor) << "level " << levels;
        // The run of 1 s must be over before the next round: a second free run would otherwise
        // lengthen this one, and the base damage would not be back.
        Seconds(1.3);
        EXPECT_DOUBLE_EQ(player->damage, base);
    }
}

TEST_F(PowerUpKindsTest, AlliesDamageSetsTheAlliesFactorWhileItRuns) {
    Ally& ally = *gc->allies[0];
    // The level comes before the baseline because it may change totalDps. With a total of 0 both
    // comparisons below would hold whatever the factor was.
    ally.LevelUp(1, false);
    const double dps = gc->alliesController.totalDps;
    AlliesDamage& p = *AlliesDamage::Instance;
    Levels(p, 2);
    p.Use(true, 1);
    // Level 2 shows 150 %, hence 1 + 1.5 = 2.5.
    EXPECT_FLOAT_EQ(gc->alliesController.DamagePowerUpMultiplier(), 2.5f);
    EXPECT_NEAR(gc->alliesController.totalDps, dps * 2.5, dps * 1e-6);
    Seconds(30.3);
    // A bought power-up started by the user goes on to its cooldown, and the factor must already
    // be back at 1 by then.
    EXPECT_EQ(p.state, State::CoolDown);
    EXPECT_FLOAT_EQ(gc->alliesController.DamagePowerUpMultiplier(), 1);
    EXPECT_NEAR(gc->alliesController.totalDps, dps, dps * 1e-6);
}

TEST_F(PowerUpKindsTest, IncreaseAlliesSpeedMakesEveryAllyFireFaster) {
    Ally& ally = *gc->allies[0];
    ally.LevelUp(1, false);
    const float rate = ally.shotsPerSecond;
    IncreaseAlliesSpeed& p = *IncreaseAlliesSpeed::Instance;
    Levels(p, 3);
    p.Use(false, 2);
    // Level 3 adds 100 + 2 * 10 = 120 %, so the rate is 2.2 times the one read before the run.
    EXPECT_NEAR(ally.shotsPerSecond, rate * 2.2f, 1e-4f);
    Seconds(2.3);
    EXPECT_FLOAT_EQ(ally.shotsPerSecond, rate);
}

TEST_F(PowerUpKindsTest, IncreaseGoldMultipliesTheGoldOfKills) {
    IncreaseGold& p = *IncreaseGold::Instance;
    Levels(p, 3);  // x3
    p.Use(false, 5);
    EXPECT_FLOAT_EQ(gc->powerUpGoldMultiplier, 3);
    Enemy& e = *gc->enemy();
    // The normal reward is worked out before the kill and without the power-up's factor, so that
    // the factor of 3 shows in the gold gained.
    const double reward = e.goldReward * static_cast<double>(gc->goldMultiplier);
    const double gold = gc->Gold();
    // One point more than the enemy has left kills it with this single shot.
    gc->Shoot(e.hitPoints + 1, true, false);
    EXPECT_NEAR(gc->Gold() - gold, reward * 3, reward * 1e-6);
    Seconds(5.3);
    EXPECT_FLOAT_EQ(gc->powerUpGoldMultiplier, 1);
}

// A run has to remember what it added. If its end subtracted the figures of the new level, the
// chance would finish 0.4 - 0.3 = 0.1 too low and the critical damage 0.5 too low.
TEST_F(PowerUpKindsTest, IncreaseCriticalTakesAwayWhatItAddedEvenWhenLevelledMeanwhile) {
    const float chance = player->critChance, damage = player->critDamage;
    IncreaseCritical& p = *IncreaseCritical::Instance;
    Levels(p, 1);
    p.Use(true, 1);
    EXPECT_NEAR(player->critChance, chance + 0.3f, 1e-6f);
    EXPECT_NEAR(player->critDamage, damage + 1.0f, 1e-6f);
    Levels(p, 2);  // 0.4 and 1.5 for the next run
    Seconds(30.3);
    EXPECT_NEAR(player->critChance, chance, 1e-6f);
    EXPECT_NEAR(player->critDamage, damage, 1e-6f);
    // This free run starts during the cooldown and picks up the figures of level 3.
    p.Use(false, 1);
    EXPECT_NEAR(player->critChance, chance + 0.4f, 1e-6f);
    EXPECT_NEAR(player->critDamage, damage + 1.5f, 1e-6f);
}

TEST_F(PowerUpKindsTest, TheDroneFiresTenTimesASecondAtTheTapDamageTimesItsFactor) {
    Enemy& e = ToughEnemy();
    AutoShooter& p = *AutoShooter::Instance;
    Levels(p, 2);  // 1.2 times the tap damage
    const double hp = e.hitPoints;
    // The particle controller's count is compared as a difference, so shots it counted before this
    // run do not matter.
    const uint64_t effects = p.shotParticle->ShotsFired();
    p.Use(true, 1);
    EXPECT_TRUE(p.drone->ActiveSelf());
    EXPECT_EQ(p.shotsFired, 1u);  // at once
    Seconds(2);
    // One shot every 0.1 s of waiting; a wait ends at a frame, so a little fewer than 20 more.
    EXPECT_GE(p.shotsFired, 15u);
    EXPECT_LE(p.shotsFired, 21u);
    EXPECT_EQ(p.shotParticle->ShotsFired() - effects, p.shotsFired);
    Seconds(1);  // every hit in flight has landed by now, and more were fired
    // The count is taken before the reset ends the firing; the second after it gives the last
    // shots time to land, so that hits and shots can be compared.
    const uint64_t fired = p.shotsFired;
    p.Reset(false);
    Seconds(1);
    EXPECT_NEAR(hp - e.hitPoints, static_cast<double>(fired) * player->damage * 1.2, 1e-6 * hp);
    EXPECT_EQ(gc->stats.taps, 0u);  // drone shots are not taps
}

// The run is timed apart from the firing: 2 + 0.5 + 0.8 = 3.3 s pass, which is beyond its 3 s. Had
// the timer stopped while damage was off, just 1.3 s would have counted and the state would still
// be Using.
TEST_F(PowerUpKindsTest, TheDroneHoldsItsFireWhileDamageIsOffButItsRunGoesOn) {
    AutoShooter& p = *AutoShooter::Instance;
    gc->damageEnabled = false;
    p.Use(false, 3);
    Seconds(2);
    EXPECT_EQ(p.shotsFired, 0u);
    gc->damageEnabled = true;
    Seconds(0.5);
    EXPECT_GT(p.shotsFired, 0u);
    Seconds(0.8);
    EXPECT_EQ(p.state, State::Unavailable);
    EXPECT_FALSE(p.drone->ActiveSelf());
}

// Use arms the finger, and the player's next shot sets the tapping going. The run's own time
// counts from Use and stands still during a pause: 5 s before it and 10.3 s after it exceed the 15
// s, while the 30 s between do not count.
TEST_F(PowerUpKindsTest, AFreeAutomaticFingerRunTapsOnItsOwnAfterTheNextTapAndPausesWithTheGame) {
    ToughEnemy();
    AutoFinger& finger = *AutoFinger::Instance;
    finger.Use(false, 15);
    EXPECT_TRUE(finger.active);
    EXPECT_TRUE(player->autoFingerActive);
    EXPECT_FALSE(player->AutoFingerRunning());
    player->Shoot(true);
    EXPECT_TRUE(player->AutoFingerRunning());
    Seconds(5);
    finger.OnApplicationPause(true);
    Seconds(30);
    EXPECT_EQ(finger.state, State::Using);
    EXPECT_NEAR(finger.ElapsedTime(), 5, 0.1f);
    finger.OnApplicationPause(false);
    Seconds(10.3);
    EXPECT_EQ(finger.state, State::Unavailable);
    EXPECT_FALSE(finger.active);
    EXPECT_FALSE(player->autoFingerActive);
    EXPECT_FALSE(player->AutoFingerRunning());
    EXPECT_EQ(finger.level, 0);
}

TEST_F(PowerUpKindsTest, AUserAutomaticFingerRunNeedsTheNetworkClockAndKeepsCountingThroughAPause) {
    AutoFinger& finger = *AutoFinger::Instance;
    finger.Use(true, 3600);
    EXPECT_EQ(finger.state, State::Unavailable);  // no network time yet: refused

    // The network clock an hour ahead of the device's: a run timed on the wrong one would end at once.
    CustomDateTime::UpdateTime(true, CustomDateTime::NowLocal() + engine::TimeSpan::FromSeconds(3600));
    // User runs are refused without network time, so the rest of the test would mean nothing if
    // this failed.
    ASSERT_TRUE(CustomDateTime::IsAvailable());
    finger.Use(true, 20);
    EXPECT_EQ(finger.state, State::Using);
    EXPECT_TRUE(finger.userExecuted);
    EXPECT_EQ(finger.currentDuration, 20);
    finger.OnApplicationPause(true);  // a user run ignores the pause
    Seconds(10);
    EXPECT_NEAR(finger.ElapsedTime(), 10, 0.1f);
    // A free run on top lengthens it and keeps the network timing.
    finger.Use(false, 5);
    // The free 5 s are added to the 20 s already granted, and the 10 s that have passed stay
    // counted. The run is still on at 10 + 14.7 = 24.7 s and over at 25.3 s.
    EXPECT_TRUE(finger.userExecuted);
    EXPECT_EQ(finger.currentDuration, 25);
    Seconds(14.7);
    EXPECT_EQ(finger.state, State::Using);
    Seconds(0.6);
    EXPECT_EQ(finger.state, State::Unavailable);

    // A new grant during a user run times it afresh from then.
    finger.Use(true, 20);
    Seconds(5);
    // Unlike a free run, a second user grant replaces the time left: the count restarts at 0 and
    // the end comes 30 s from here, not at 20 + 30 = 50 s.
    finger.Use(true, 30);
    EXPECT_NEAR(finger.ElapsedTime(), 0, 0.1f);
    Seconds(29.7);
    EXPECT_EQ(finger.state, State::Using);
    Seconds(0.6);
    EXPECT_EQ(finger.state, State::Unavailable);
}

// What is left is the saved duration less the network time since the saved start: 3600 - 3600
// leaves nothing and no run starts, while 3600 - 3590 leaves 10 s. The device clock is 600 s ahead
// here, so measuring with it would give 4190 s and find the second run over as well.
TEST_F(PowerUpKindsTest, ALoadedAutomaticFingerRunsWhatIsLeftOfItsSavedHour) {
    CustomDateTime::UpdateTime(true, CustomDateTime::NowLocal() - engine::TimeSpan::FromSeconds(600));
    AutoFinger& finger = *AutoFinger::Instance;
    const engine::DateTime now = CustomDateTime::Now();
    finger.Load(now - engine::TimeSpan::FromSeconds(3600), 3600);
    EXPECT_EQ(finger.state, State::Unavailable);
    finger.Load(now - engine::TimeSpan::FromSeconds(3590), 3600);
    EXPECT_EQ(finger.state, State::Using);
    EXPECT_EQ(finger.currentDuration, 10);
    Seconds(10.3);
    EXPECT_EQ(finger.state, State::Unavailable);
}

TEST_F(PowerUpKindsTest, TheRestartSlotIsFreeAsksForTheWindowAndNeverLevels) {
    Restart& r = *Restart::Instance;
    EXPECT_EQ(r.levelUpCost, 0);
    int asked = 0;
    engine::Connection counted = r.RestartRequested.Subscribe([&] { ++asked; });
    gc->Gold(500);
    // For this slot a charged level is a request: subscribers are told once, and neither the
    // level, the state nor the gold moves.
    r.LevelUp(true);
    EXPECT_EQ(asked, 1);
    EXPECT_EQ(r.level, 0);
    EXPECT_EQ(r.state, State::Unavailable);
    EXPECT_EQ(gc->Gold(), 500);
    // It follows the ship's level purchases (its panel unlocks at level 200).
    int refreshes = 0;
    // Counting begins after the request above, so the single refresh comes from the ship's level.
    engine::Connection refreshed = r.RefreshUI.Subscribe([&] { ++refreshes; });
    player->LevelUp(1, false);
    EXPECT_EQ(refreshes, 1);
}
