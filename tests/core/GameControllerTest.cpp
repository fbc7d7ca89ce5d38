#include "core/GameController.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <nlohmann/json.hpp>

#include "common/MessageSystem.h"
#include "console/FixedStepLoop.h"
#include "common/TemplateList.h"
#include "core/Const.h"
#include "core/CustomDateTime.h"
#include "core/Enemy.h"
#include "scene/GameScene.h"
#include "support/GameFixture.h"
#include "engine/FrameLoop.h"
#include "engine/Log.h"
#include "engine/NodeTemplate.h"
#include "engine/Random.h"
#include "engine/Resources.h"
#include "engine/Task.h"
#include "engine/TimeSource.h"
#include "ships/Player.h"

using namespace game;

namespace {

// A component that owns a pool, as the game controller does.
struct EnemyHolderForTest : engine::Component {
    EnemyPool pool;
};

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

TEST_F(GameTest, AnEnemyWhoseTemplateFailsInPlayIsReplacedAndTheRunGoesOn) {
    // Something that reads a ship's content as the ship is made fails for an ordinary ship of the zone
    // and for its boss, as a wrongly typed field once froze the run there: each is tried once, named in
    // the log with its file, left out, and another ship stands in.
    Enemy::extraGoldChance = 0;  // the zone's own ships, in order
    const std::string ordinary = gc->enemyZone[3];
    const std::string boss = gc->enemyZone[0];
    std::vector<std::string> made, errors;
    engine::Log::SetListener([&](engine::LogLevel level, std::string_view text) {
        if (level == engine::LogLevel::Error) errors.emplace_back(text);
    });
    engine::Connection created = gc->EnemyCreatedAction.Subscribe([&](Enemy& e) {
        made.push_back(e.path);
        if (e.path == ordinary || e.path == boss) throw std::runtime_error("type must be number, but is string");
    });

    for (int k = 0; k < 10; ++k) {
        ASSERT_FALSE(gc->enemy()->isBoss) << "kill " << k;
        ASSERT_NE(gc->enemy()->path, ordinary);
        KillCurrent();
    }
    ASSERT_TRUE(gc->enemy()->isBoss);
    EXPECT_NE(gc->enemy()->path, boss);
    EXPECT_TRUE(gc->timedStage);
    // Leaving the fight and calling the boss again brings the stand-in at once.
    gc->StartPreBossStage();
    ASSERT_TRUE(gc->preBossStage);
    KillCurrent();
    gc->StartBossStage();
    KillCurrent();
    ASSERT_TRUE(gc->enemy()->isBoss);
    KillCurrent();
    Seconds(2.1);
    EXPECT_EQ(gc->level, 2);
    KillCurrent();

    EXPECT_EQ(std::count(made.begin(), made.end(), ordinary), 1);
    EXPECT_EQ(std::count(made.begin(), made.end(), boss), 1);
    engine::Log::SetListener({});
    ASSERT_EQ(errors.size(), 2u);
    EXPECT_NE(errors[0].find(engine::Resources::ResolveFile(ordinary).value_or("?")), std::string::npos) << errors[0];
    EXPECT_NE(errors[0].find("type must be number"), std::string::npos) << errors[0];
    EXPECT_NE(errors[1].find(engine::Resources::ResolveFile(boss).value_or("?")), std::string::npos) << errors[1];
    // Out of the roster, so no later zone draws them.
    for (const auto& list : gc->enemyList) {
        EXPECT_EQ(std::count(list.list.begin(), list.list.end(), ordinary), 0);
        EXPECT_EQ(std::count(list.list.begin(), list.list.end(), boss), 0);
    }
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

TEST_F(GameTest, ShipsComeFromPoolsBuiltAtLoadAndStandInLikeFreshOnes) {
    std::map<std::string, size_t> made;
    for (const auto& list : gc->enemyList)
        for (const auto& path : list.list) {
            made[path] = gc->enemyPool.Made(path);
            EXPECT_GE(made[path], EnemyPool::ShipsPerTemplate) << "made while the roster loaded: " << path;
        }

    // What a fresh ship of the same template looks like once the scene has sized it, as it sizes every
    // ship the controller puts in place.
    auto fresh = [&](const Enemy& e) {
        engine::Node* n = TemplateList::Load<engine::NodeTemplate>(e.path)->Instantiate();
        Enemy* ship = n->GetComponent<Enemy>();
        ship->isBoss = e.isBoss;
        gc->EnemyCreatedAction.Invoke(*ship);
        const glm::vec3 scale = n->LocalScale();
        const auto* look = n->GetComponent<engine::DataComponent>();
        const void* data = look ? look->data.get() : nullptr;
        engine::Node::Destroy(n);
        return std::pair(scale, data);
    };
    std::set<const Enemy*> seen;
    int reused = 0, bosses = 0;
    for (int kill = 0; kill < 24; ++kill) {  // two zones, with their bosses and the warps between
        SCOPED_TRACE(kill);
        for (int f = 0; f < 45 * 5 && !(gc->damageEnabled && gc->enemy()); ++f) Frames(1);
        Enemy* e = gc->enemy();
        ASSERT_NE(e, nullptr);
        reused += !seen.insert(e).second;
        bosses += e->isBoss;
        const double h = Enemy::GetMaxHP(gc->level) * (e->isBoss ? static_cast<double>(Const::bossHPMultiplier) : 1.0);
        EXPECT_DOUBLE_EQ(e->maxHitPoints, h);
        EXPECT_EQ(e->hitPoints, e->maxHitPoints);
        const double pays = e->isExtraGold && !e->isBoss ? Const::enemyExtraGoldAmount * Enemy::extraGoldMultiplier : 1.0;
        EXPECT_GE(e->goldReward, h * static_cast<double>(Const::goldMinPercent) * pays);
        EXPECT_LE(e->goldReward, h * static_cast<double>(Const::goldMaxPercent) * pays);
        EXPECT_EQ(e->isBoss, e->path == gc->enemyZone[0]);
        EXPECT_EQ(e->preRelicGoldReward, e->isBoss ? Enemy::PreRelicGoldForLevel(gc->level) * (gc->level % 5 == 0) : 0.0);
        // In its place, upright, sized and drawn like a fresh ship of its template.
        EXPECT_TRUE(e->node->ActiveInHierarchy());
        EXPECT_FALSE(e->node->IsDestroyRequested());
        EXPECT_EQ(e->node->Parent(), gc->EnemyContainer());
        EXPECT_EQ(e->node->LocalPosition(), glm::vec3(0));
        EXPECT_EQ(e->node->LocalRotation(), glm::quat(1, 0, 0, 0));
        const auto [scale, look] = fresh(*e);
        EXPECT_EQ(e->node->LocalScale(), scale);
        const auto* ownLook = e->node->GetComponent<engine::DataComponent>();
        EXPECT_EQ(ownLook ? ownLook->data.get() : nullptr, look);
        gc->Shoot(e->hitPoints, false, false);
    }
    EXPECT_EQ(bosses, 2);
    EXPECT_GT(reused, 0) << "killed ships came back and stood in again";
    for (const auto& list : gc->enemyList)
        for (const auto& path : list.list) EXPECT_EQ(gc->enemyPool.Made(path), made[path]) << "none made since: " << path;
}

TEST(EnemyPoolTest, AShipOutlivingItsPoolIsDeletedLikeAnyNode) {
    // The controller (and its pool) can go before the ships it made: a ship destroyed afterwards, in its
    // place or waiting, must not come back to the freed pool.
    engine::Resources::ClearRoots();
    engine::Resources::AddRoot(STARWAKE_RESOURCES_DIR);
    engine::Resources::AddRoot(STARWAKE_GENERATED_DIR);
    engine::NodeTemplate::RegisterComponent("Enemy", [](engine::Node& node, const nlohmann::ordered_json&) {
        node.AddComponent<Enemy>();
    });
    engine::Node* owner = engine::Node::Create("owner");
    engine::Node* place = engine::Node::Create("place");
    auto* pool = owner->AddComponent<EnemyHolderForTest>();
    pool->pool.SetHolder(owner->CreateChild("Enemy Pool"));
    const std::string path = "Enemy/2_FrostVeil/Sleet";
    Enemy* standing = pool->pool.Take(path);
    standing->node->SetParent(place);
    Enemy* waiting = pool->pool.Take(path);
    engine::Node::Destroy(waiting->node);
    engine::FrameLoop::Instance().RunFrame(1.0 / 45);
    EXPECT_EQ(pool->pool.Waiting(path), 1u) << "a destroyed ship goes back to its pool";
    EXPECT_FALSE(waiting->node->ActiveSelf());

    engine::Node::Destroy(owner);  // the pool goes, with the ship waiting in it
    engine::FrameLoop::Instance().RunFrame(1.0 / 45);
    engine::Node::Destroy(standing->node);  // deleted now: nothing to come back to
    engine::FrameLoop::Instance().RunFrame(1.0 / 45);
    EXPECT_EQ(place->ChildCount(), 0u);
    engine::Node::Destroy(place);
    engine::FrameLoop::Instance().RunFrame(1.0 / 45);
    TemplateList::ClearDictionaries();
}
