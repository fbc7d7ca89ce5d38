/*
 * Checks that a destroyed enemy leaves a particle burst and a sound at the place where it died,
 * even when the kill handler has already moved the world. ExplosionTest builds a small scene by
 * hand with two enemy containers, and calls the explosion controller directly or kills a ship so
 * that Enemy::OnDestroy reaches it. MovesOn mimics the world shift there, so both listener orders
 * can be tried. ExplosionInGameTest repeats the check over seventeen kills in the running game.
 * Explosions live on across frames, so each test must let old ones play out or pick the newest.
 */
#include "presentation/ExplosionController.h"

#include <gtest/gtest.h>

#include <cmath>
#include <utility>
#include <glm/geometric.hpp>

#include "console/FixedStepLoop.h"
#include "core/CustomDateTime.h"
#include "core/Enemy.h"
#include "core/GameController.h"
#include "scene/GameScene.h"
#include "common/MessageSystem.h"
#include "engine/FrameLoop.h"
#include "engine/ParticleSystem.h"
#include "engine/Random.h"
#include "engine/Resources.h"
#include "engine/Task.h"
#include "engine/TimeSource.h"
#include "presentation/SoundController.h"
#include "ships/Player.h"
#include "support/GameFixture.h"

using namespace game;

namespace {

// A power of two, so adding up frames gives exact times and the frame counts worked out from a
// lifetime don't drift.
constexpr double Frame = 1.0 / 64;

struct BurstFigures {
    size_t particles = 0;
    float largestSize = 0;
    float fastest = 0;
};

// Sums particles over the direct children and takes the maximum of size and speed; children
// without a particle system are skipped. It is called before any frame runs, so it sees the burst
// as first emitted.
BurstFigures Measure(const engine::Node& explosion) {
    BurstFigures f;
    for (size_t i = 0; i < explosion.ChildCount(); ++i) {
        const auto* ps = explosion.Child(i)->GetComponent<engine::ParticleSystem>();
        if (!ps) continue;
        f.particles += ps->ParticleCount();
        for (const engine::Particle& p : ps->Particles()) {
            f.largestSize = std::max(f.largestSize, p.size);
            f.fastest = std::max(f.fastest, glm::length(p.velocity));
        }
    }
    return f;
}

// Stands in for the game controller's kill handler, which runs before late subscribers: it moves on to
// the next place, shifts the world back and sends the dead ship's place on ahead.
struct MovesOn {
    GameController* gc;
    void Handle() {
        // The reference is taken before the indices swap, so the last line still moves the dead
        // ship's container and not the new current one.
        Container& old = gc->enemyContainers[static_cast<size_t>(gc->enemyContainerIndex)];
        old.enemy = nullptr;
        std::swap(gc->enemyContainerIndex, gc->enemyContainerNext);
        const glm::vec3 shift(3, -1, 70);
        // The dead ship's container is shifted along with the rest and then sent ahead. A ship
        // that died at (0, 3, 100) ends up at (-23, 8, 330), while the spot where it died is now
        // at (-3, 4, 30).
        for (Container& place : gc->enemyContainers) place.container->localPosition -= shift;
        old.container->localPosition += glm::vec3(-20, 4, 300);
    }
};

class ExplosionTest : public ::testing::Test {
protected:
    void SetUp() override {
        engine::FrameLoop::Instance().RunFrame(0);
        engine::Random::InitState(3);
        root = engine::Node::Create("scene");
        sound = root->AddComponent<SoundController>();
        gc = root->CreateChild("GameController")->AddComponent<GameController>();
        // Set by hand so that code going through the static instance finds this fixture's
        // controller.
        GameController::Instance = gc;
        for (int i = 0; i < 2; ++i) {
            Container place;
            place.container = root->CreateChild("Container " + std::to_string(i));
            // Container 0 stands at (0, 2, 100) and container 1 at (10, 2, 250), far enough apart
            // that a blast at the wrong ship can't pass the distance checks.
            place.container->localPosition = glm::vec3(10.0f * i, 2, 100.0f + 150.0f * i);
            gc->enemyContainers.push_back(place);
        }
        explosions = root->CreateChild("Explosions")->AddComponent<ExplosionController>();
    }
    static void Frames(int count) {
        for (int i = 0; i < count; ++i) engine::FrameLoop::Instance().RunFrame(Frame);
    }
    // The ship sits one unit above its container, so a blast placed at the container instead of
    // the ship would miss by 1.
    Enemy* Place(int index, bool boss) {
        engine::Node* ship = gc->enemyContainers[static_cast<size_t>(index)].container->CreateChild("Enemy");
        ship->localPosition = glm::vec3(0, 1, 0);
        Enemy* e = ship->AddComponent<Enemy>();
        e->Init(3, boss, false);
        gc->enemyContainers[static_cast<size_t>(index)].enemy = e;
        return e;
    }
    // Searches from the newest child back, passing over nodes already marked for destruction,
    // which can still be listed. A wrong count only records a failure and the search goes on, so
    // callers must check for null.
    engine::Node* OnlyExplosion() const {
        EXPECT_EQ(explosions->ActiveCount(), 1u);
        for (size_t i = explosions->node->ChildCount(); i-- > 0;)
            if (!explosions->node->Child(i)->IsDestroyRequested()) return explosions->node->Child(i);
        return nullptr;
    }

    engine::Node* root = nullptr;
    SoundController* sound = nullptr;
    GameController* gc = nullptr;
    ExplosionController* explosions = nullptr;
};

}  // namespace

TEST_F(ExplosionTest, AnEnemyBlowsUpWhereItStoodBossesBiggerAndLouder) {
    struct Case {
        bool boss;
        const char* clip;
    };
    BurstFigures ordinary;
    // The ordinary enemy has to come first: its figures are what the boss is compared with.
    for (Case c : {Case{false, "explosion"}, Case{true, "bossExplosion"}}) {
        SCOPED_TRACE(c.clip);
        Enemy* e = Place(0, c.boss);
        const glm::vec3 where = e->node->WorldPosition();
        explosions->OnEnemyDestroyed(*e);
        engine::Node* blast = OnlyExplosion();
        ASSERT_NE(blast, nullptr);
        EXPECT_NEAR(glm::distance(blast->WorldPosition(), where), 0, 1e-4f);
        EXPECT_EQ(sound->PlayCount(c.clip), 1u);
        EXPECT_EQ(blast->ChildCount(), 3u) << "flash, sparks and debris";
        const BurstFigures f = Measure(*blast);
        EXPECT_GT(f.particles, 20u);
        if (c.boss) {
            EXPECT_GT(f.particles, ordinary.particles);
            EXPECT_GT(f.largestSize, ordinary.largestSize);
            EXPECT_GT(f.fastest, ordinary.fastest);
            EXPECT_GT(explosions->Lifetime(true), explosions->Lifetime(false));
        } else {
            ordinary = f;
        }
        // Played out: every particle has gone and so has the explosion.
        const int frames = static_cast<int>(std::ceil(explosions->Lifetime(c.boss) / Frame));
        // Checks both sides of the end. A lifetime of 1.5 s is 96 frames: still active after 94,
        // gone after 97.
        Frames(frames - 2);
        EXPECT_EQ(explosions->ActiveCount(), 1u) << "still playing";
        Frames(3);
        EXPECT_EQ(explosions->ActiveCount(), 0u);
        EXPECT_EQ(explosions->node->ChildCount(), 0u);
        // The handler was called directly, so the ship never died and has to be removed before the
        // next case fills container 0 again.
        e->node->SetParent(root);
        engine::Node::Destroy(e->node);
        Frames(1);
    }
}

TEST_F(ExplosionTest, SubscribedItFindsTheDyingShipBeforeOrAfterTheControllerMovesOn) {
    MovesOn controller{gc};
    for (bool afterController : {false, true}) {
        SCOPED_TRACE(afterController ? "after the kill handler" : "before the kill handler");
        engine::Connection movesOn;
        // Subscribing ahead of the explosion controller is what makes MovesOn run first.
        if (afterController) movesOn = Enemy::OnDestroy.Subscribe(&controller, &MovesOn::Handle);
        explosions->Subscribe();
        explosions->Subscribe();  // once is enough
        Place(gc->enemyContainerIndex, false);
        // With a live ship in the other container, a controller that looked up the current enemy
        // after the swap would blow up the wrong one.
        Place(1 - gc->enemyContainerIndex, false);  // the next one, alive
        Frames(1);
        Enemy* dying = gc->enemy();
        // Where it died, in the world as it is after the controller has shifted it.
        const glm::vec3 where = dying->node->WorldPosition() - (afterController ? glm::vec3(3, -1, 70) : glm::vec3(0));
        // Plays add up over both passes, so only the increase is checked.
        const uint64_t plays = sound->PlayCount("explosion");

        dying->ReceiveShot(dying->hitPoints + 1);
        engine::Node* blast = OnlyExplosion();
        ASSERT_NE(blast, nullptr);
        EXPECT_NEAR(glm::distance(blast->WorldPosition(), where), 0, 1e-3f);
        EXPECT_EQ(sound->PlayCount("explosion"), plays + 1);

        explosions->Unsubscribe();
        movesOn.Disconnect();
        // 200 frames are a little over 3 seconds, enough for the blast to end so that the next
        // pass finds only its own.
        Frames(200);
        for (auto& place : gc->enemyContainers) {
            for (size_t i = 0; i < place.container->ChildCount(); ++i) engine::Node::Destroy(place.container->Child(i));
            place.enemy = nullptr;
        }
        Frames(1);
    }
    // Unsubscribed: a kill makes no explosion.
    Enemy* e = Place(gc->enemyContainerIndex, false);
    e->ReceiveShot(e->hitPoints);
    EXPECT_EQ(explosions->ActiveCount(), 0u);
}

TEST_F(ExplosionTest, ADestroyedControllerStopsListening) {
    explosions->Subscribe();
    engine::Node::Destroy(explosions->node);
    Frames(1);
    // Counted after the frame that removes the controller, so an equal count later shows that the
    // kill itself changed no subscriptions.
    const size_t before = Enemy::OnDestroy.Count();
    Enemy* e = Place(0, false);
    e->ReceiveShot(e->hitPoints);  // would reach the freed controller if it were still subscribed
    EXPECT_EQ(Enemy::OnDestroy.Count(), before);
    EXPECT_EQ(sound->PlayCount("explosion"), 0u);
}

// The real game: the controller's kill handler runs first and moves the fleet on (shifting the world
// back every sixteenth kill), then the explosion goes off where the enemy died; the boss gets the big one.
namespace {
class ExplosionInGameTest : public testing_support::GameFixture {
protected:
    void SetUp() override { StartGame(99); }
};
}  // namespace

TEST_F(ExplosionInGameTest, EveryKillBlowsUpWhereTheEnemyDied) {
    {
        // Clips of its own, so that an explosion controller of the scene itself does not count here.
        auto* ours = scene.root->CreateChild("Test Explosions")->AddComponent<ExplosionController>();
        ours->sound = "testExplosion";
        ours->bossSound = "testBossExplosion";
        ours->Subscribe();
        SoundController* sound = SoundController::Instance;
        ASSERT_NE(sound, nullptr);
        int bosses = 0;
        for (int kill = 1; kill <= 17; ++kill) {
            SCOPED_TRACE(kill);
            // Waits up to 900 steps for an enemy that can be hit; if none comes, the assertions
            // below fail instead of the test hanging.
            for (int f = 0; f < 45 * 20 && !(gc->damageEnabled && gc->enemy()); ++f) loop.Run(1);
            Enemy* target = gc->enemy();
            ASSERT_NE(target, nullptr);
            ASSERT_TRUE(gc->damageEnabled);
            const bool boss = target->isBoss;
            bosses += boss;
            const uint64_t before = gc->stats.enemyKills;
            const uint64_t plays = sound->PlayCount(boss ? "testBossExplosion" : "testExplosion");
            // Where the ship stands relative to the player's ship is what survives a shift of the world.
            const glm::vec3 fromPlayer = target->node->WorldPosition() - scene.player->node->WorldPosition();

            gc->Shoot(target->hitPoints, false, false);
            ASSERT_EQ(gc->stats.enemyKills, before + 1);
            const bool shifted = (gc->stats.enemyKills & 15u) == 0;
            // Earlier blasts may still be playing, so the newest child is taken.
            engine::Node* blast = ours->node->Child(ours->node->ChildCount() - 1);
            EXPECT_EQ(blast->Name(), boss ? "BossExplosion" : "Explosion");
            // A shift puts the player's ship at the origin, so the offset is itself the world
            // position. With the player at (5, 0, 100) and the enemy at (5, 0, 190), the blast
            // belongs at (0, 0, 90) after a shift and at (5, 0, 190) otherwise.
            const glm::vec3 expected = shifted ? fromPlayer : fromPlayer + scene.player->node->WorldPosition();
            EXPECT_NEAR(glm::distance(blast->WorldPosition(), expected), 0, 1e-2f) << (shifted ? "after a shift" : "");
            EXPECT_EQ(sound->PlayCount(boss ? "testBossExplosion" : "testExplosion"), plays + 1);
            loop.Run(1);
        }
        EXPECT_EQ(bosses, 1) << "the tenth kill was the boss";
        loop.Run(45 * 5);
        EXPECT_EQ(ours->ActiveCount(), 0u);
    }
}
