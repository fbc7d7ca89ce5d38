#include <gtest/gtest.h>

#include "common/MessageSystem.h"
#include "console/FixedStepLoop.h"
#include "core/CustomDateTime.h"
#include "core/Enemy.h"
#include "core/GameController.h"
#include "scene/GameScene.h"
#include "engine/Resources.h"
#include "engine/TimeSource.h"
#include "presentation/SoundController.h"
#include "ships/Player.h"
#include "ships/ShotParticleController.h"
#include "support/GameFixture.h"

using namespace game;

namespace {

// The player's ship in the running game (virtual clock, no time server).
class PlayerShootTest : public testing_support::GameFixture {
protected:
    void SetUp() override { StartGame(99); }
    uint64_t ShotSounds() const { return SoundController::Instance ? SoundController::Instance->PlayCount(player->audioShot) : 0; }

};

}  // namespace

TEST_F(PlayerShootTest, TwoQuickTapsPlayOneSoundButLandTwoHits) {
    const double hp = gc->enemy()->hitPoints;
    const uint64_t sounds = ShotSounds();
    const uint64_t shots = scene.playerShot->ShotsFired();
    player->Shoot(true);
    player->Shoot(true);  // the same frame: well within 50 ms
    EXPECT_EQ(scene.playerShot->ShotsFired(), shots + 2);
    EXPECT_EQ(ShotSounds(), sounds + 1);
    EXPECT_EQ(gc->enemy()->hitPoints, hp);  // the hits land after the shot's flight time
    loop.Run(static_cast<long>(scene.playerShot->hitTime * 45) + 2);
    EXPECT_LE(gc->enemy()->hitPoints, hp - 2);
    EXPECT_EQ(gc->stats.taps, 2u);
}

TEST_F(PlayerShootTest, CriticalHitsFollowTheChanceAndCountForTheUserOnly) {
    player->BonusCritChance(1.0f);  // every hit is critical
    const double hp = gc->enemy()->hitPoints;
    player->Shoot(true);
    loop.Run(30);
    EXPECT_EQ(gc->stats.criticals, 1u);
    EXPECT_NEAR(gc->enemy()->hitPoints, hp - 1.0 * static_cast<double>(1.1f), 1e-9);
    player->Shoot(false);  // automatic shots roll criticals but count neither taps nor criticals
    loop.Run(30);
    EXPECT_EQ(gc->stats.taps, 1u);
    EXPECT_EQ(gc->stats.criticals, 1u);
}

TEST_F(PlayerShootTest, TapWhileDamageIsOffFiresNothingButStartsTheAutomaticFinger) {
    gc->damageEnabled = false;
    player->autoFingerActive = true;
    const uint64_t shots = scene.playerShot->ShotsFired();
    player->Shoot(true);
    EXPECT_EQ(scene.playerShot->ShotsFired(), shots);
    EXPECT_TRUE(player->AutoFingerRunning());
    loop.Run(20);
    EXPECT_EQ(gc->stats.taps, 0u);
    gc->damageEnabled = true;
    // A shot after every 1/30 s wait; at 45 frames a second each wait ends on the second frame after it
    // began, so a second brings 22 or 23 shots.
    loop.Run(45);
    EXPECT_GE(scene.playerShot->ShotsFired(), shots + 22);
    EXPECT_LE(scene.playerShot->ShotsFired(), shots + 23);
    EXPECT_EQ(gc->stats.taps, 0u);  // automatic shots are not taps
    player->StopAutoFinger();
    EXPECT_FALSE(player->AutoFingerRunning());
}

TEST_F(PlayerShootTest, ChargedPurchasesAreRefusedWithoutGoldAndPaidOtherwise) {
    int levelUps = 0;
    engine::Connection counted = player->LevelUpAction.Subscribe([&] { ++levelUps; });
    gc->Gold(82);
    player->LevelUp(10, true);  // costs 83
    EXPECT_EQ(player->level, 1);
    EXPECT_EQ(gc->Gold(), 82);
    EXPECT_EQ(levelUps, 1);  // a refused purchase still reports
    gc->Gold(83);
    player->LevelUp(10, true);
    EXPECT_EQ(player->level, 11);
    EXPECT_EQ(gc->Gold(), 0);
    EXPECT_EQ(player->damage, 11);
}
