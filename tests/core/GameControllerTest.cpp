#include "core/GameController.h"

#include <gtest/gtest.h>

#include <cmath>
#include <set>

#include "common/MessageSystem.h"
#include "console/FixedStepLoop.h"
#include "common/TemplateList.h"
#include "core/CustomDateTime.h"
#include "core/Enemy.h"
#include "scene/GameScene.h"
#include "support/GameFixture.h"
#include "engine/FrameLoop.h"
#include "engine/Random.h"
#include "engine/Resources.h"
#include "engine/Task.h"
#include "engine/TimeSource.h"
#include "ships/Player.h"

using namespace game;

namespace {

class GameTest : public testing_support::GameFixture {
protected:
    void SetUp() override { StartGame(1234); }
    // Kills the current enemy with one shot once its invulnerability is over.
    void KillCurrent() {
        Seconds(1.05);
        ASSERT_TRUE(gc->damageEnabled);
        ASSERT_NE(gc->enemy(), nullptr);
        gc->Shoot(gc->enemy()->hitPoints, false, false);
    }

};

}  // namespace

TEST(EnemyTest, FiguresFollowTheLevel) {
    engine::Random::InitState(7);
    Enemy e;
    e.Init(10, false, false);
    const double h10 = 20 * std::pow(1.5299999713897705, 10);
    EXPECT_DOUBLE_EQ(e.maxHitPoints, h10);
    EXPECT_EQ(e.hitPoints, e.maxHitPoints);
    EXPECT_GE(e.goldReward, h10 * static_cast<double>(0.03f));
    EXPECT_LE(e.goldReward, h10 * static_cast<double>(0.07f));

    // Same draw, extra gold: ten times the gold with the multiplier at 1; the flag never raises a boss's gold.
    engine::Random::InitState(7);
    Enemy rich;
    rich.Init(10, false, true);
    EXPECT_DOUBLE_EQ(rich.goldReward, e.goldReward * 10);
    engine::Random::InitState(7);
    Enemy boss;
    boss.Init(10, true, true);
    EXPECT_DOUBLE_EQ(boss.maxHitPoints, h10 * 7);
    EXPECT_DOUBLE_EQ(boss.goldReward, e.goldReward * 7);
    EXPECT_TRUE(boss.isExtraGold);

    const std::pair<int, double> preRelic[] = {{19, 0}, {20, 1}, {25, 1}, {26, 0}, {45, 2}, {70, 4}};
    for (auto [level, expected] : preRelic) {
        Enemy b;
        b.Init(level, true, false);
        EXPECT_EQ(b.preRelicGoldReward, expected) << "level " << level;
    }
    EXPECT_EQ(Enemy::PreRelicGoldForLevel(26), 1);  // without the multiple-of-five test
}

TEST_F(GameTest, GoldAccessorCountsGainsOnly) {
    const double before = gc->stats.gold;
    gc->Gold(gc->Gold() + 0.5);
    EXPECT_DOUBLE_EQ(gc->stats.gold, before + 0.5);
    gc->Gold(0);
    EXPECT_DOUBLE_EQ(gc->stats.gold, before + 0.5);
    double seen = -1;
    engine::Connection followed = gc->GoldUpdateAction.Subscribe([&](double v) { seen = v; });
    gc->Gold(42);
    EXPECT_EQ(seen, 42);
}

TEST_F(GameTest, ZoneHoldsTheBossAndNineDifferentEnemiesAndRepeatsPerLevel) {
    ASSERT_EQ(gc->enemyZone.size(), 10u);
    const std::set<std::string> distinct(gc->enemyZone.begin(), gc->enemyZone.end());
    EXPECT_EQ(distinct.size(), 10u);
    // The boss is element 0 of a zone list.
    bool bossFirst = false;
    for (size_t i = 1; i < gc->enemyList.size(); ++i) bossFirst |= gc->enemyList[i].list[0] == gc->enemyZone[0];
    EXPECT_TRUE(bossFirst);

    const auto zone = gc->enemyZone;
    gc->GenerateEnemyZone();
    EXPECT_EQ(gc->enemyZone, zone);
    gc->stats.restarts = 3;
    gc->GenerateEnemyZone();
    EXPECT_NE(gc->enemyZone, zone);
}

TEST_F(GameTest, TenKillsBringTheBossWithItsTimerAndKillingItWarpsToTheNextLevel) {
    EXPECT_EQ(gc->enemy()->path, gc->enemyZone[1]);
    for (int k = 0; k < 10; ++k) {
        ASSERT_FALSE(gc->enemy()->isBoss) << "kill " << k;
        KillCurrent();
    }
    ASSERT_TRUE(gc->enemy()->isBoss);
    EXPECT_TRUE(gc->timedStage);
    EXPECT_EQ(gc->timeRemaining, 30);
    EXPECT_EQ(gc->enemy()->path, gc->enemyZone[0]);
    EXPECT_EQ(gc->enemyContainers[static_cast<size_t>(gc->enemyContainerNext)].enemy, nullptr);  // nothing behind a boss

    KillCurrent();
    EXPECT_TRUE(gc->warping);
    EXPECT_FALSE(gc->damageEnabled);
    EXPECT_EQ(gc->level, 1);
    Seconds(1.9);
    EXPECT_EQ(gc->level, 1);  // the warp lasts two seconds
    Seconds(0.2);
    EXPECT_EQ(gc->level, 2);
    EXPECT_EQ(gc->enemiesKilled, 0);
    EXPECT_FALSE(gc->warping);
    EXPECT_EQ(gc->stats.bossKills, 1u);
    EXPECT_EQ(gc->stats.topLevel, 2);
    ASSERT_NE(gc->enemy(), nullptr);
    EXPECT_DOUBLE_EQ(gc->enemy()->maxHitPoints, Enemy::GetMaxHP(2));
}

TEST_F(GameTest, LosingTheBossStartsThePreBossStageAndTheBossCanBeCalledAgain) {
    for (int k = 0; k < 10; ++k) KillCurrent();
    ASSERT_TRUE(gc->timedStage);
    const double goldBefore = gc->Gold();
    Seconds(29.9);
    EXPECT_TRUE(gc->timedStage);
    Seconds(0.2);
    EXPECT_FALSE(gc->timedStage);
    EXPECT_TRUE(gc->preBossStage);
    EXPECT_EQ(gc->Gold(), goldBefore);  // the boss left without paying
    EXPECT_GE(gc->enemiesKilled, 11);
    EXPECT_LE(gc->enemiesKilled, 16);
    EXPECT_FALSE(gc->enemy()->isBoss);

    // Pre-boss enemies never turn into the boss.
    KillCurrent();
    EXPECT_FALSE(gc->enemy()->isBoss);
    gc->StartBossStage();
    EXPECT_FALSE(gc->preBossStage);
    EXPECT_EQ(gc->enemiesKilled, 10);
    EXPECT_FALSE(gc->enemy()->isBoss);  // the current enemy stays
    KillCurrent();
    EXPECT_TRUE(gc->enemy()->isBoss);
    EXPECT_TRUE(gc->timedStage);
}

TEST_F(GameTest, StartBossStageOutsideThePreBossStageChangesNothing) {
    const int kills = gc->enemiesKilled;
    Enemy* next = gc->enemyContainers[static_cast<size_t>(gc->enemyContainerNext)].enemy;
    gc->StartBossStage();
    EXPECT_EQ(gc->enemiesKilled, kills);
    EXPECT_EQ(gc->enemyContainers[static_cast<size_t>(gc->enemyContainerNext)].enemy, next);
}

TEST_F(GameTest, ShotsDuringInvulnerabilityAndExactDamage) {
    KillCurrent();
    Enemy* e = gc->enemy();
    const double hp = e->hitPoints;
    gc->Shoot(5, true, false);  // the new enemy is invulnerable for a second
    EXPECT_EQ(e->hitPoints, hp);
    Seconds(1.05);
    gc->Shoot(hp - 1, true, false);
    EXPECT_EQ(gc->enemy(), e);
    EXPECT_EQ(e->hitPoints, 1);
    const double gold = gc->Gold();
    const double reward = e->goldReward;
    gc->Shoot(1, true, false);  // exactly the remaining hit points
    EXPECT_NE(gc->enemy(), e);
    EXPECT_DOUBLE_EQ(gc->Gold(), gold + reward);
    EXPECT_EQ(gc->stats.enemyKills, 2u);
}

TEST_F(GameTest, EightPlacementsUseEveryDirectionOnce) {
    std::multiset<int> used;
    gc->directions.clear();
    for (int i = 0; i < 8; ++i) {
        gc->RelocateEnemyContainer();
        used.insert(static_cast<int>(gc->directions.size()));
    }
    EXPECT_TRUE(gc->directions.empty());
    // Each placement moves the next place 150 ahead and at most one 20-unit step sideways and vertically.
    const auto here = gc->EnemyContainer()->WorldPosition();
    const auto there = gc->enemyContainers[static_cast<size_t>(gc->enemyContainerNext)].container->WorldPosition();
    EXPECT_FLOAT_EQ(there.z - here.z, 150);
    EXPECT_LE(std::abs(there.x - here.x), 20.0f);
    EXPECT_LE(std::abs(there.y - here.y), 20.0f);
}

TEST_F(GameTest, TheWorldIsRecentredEverySixteenKills) {
    while (gc->stats.enemyKills < 15) {
        KillCurrent();
        if (gc->warping) Seconds(2.1);
    }
    ASSERT_EQ(gc->stats.enemyKills, 15u);
    ASSERT_FALSE(gc->warping);
    EXPECT_GT(glm::length(scene.player->node->WorldPosition()), 1000.0f);
    KillCurrent();
    ASSERT_EQ(gc->stats.enemyKills % 16, 0u);
    Seconds(1);
    // After the move the fleet stands near the origin again.
    EXPECT_LT(glm::length(scene.player->node->WorldPosition()), 200.0f);
}
