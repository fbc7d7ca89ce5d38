// The fleet as the battle view shows it, in the running game: whichever way the next enemy lies, all
// through the moves between enemies and the warp, the player's ship and all twenty allies stay on
// screen above the tab bar, below the enemy and clear of its health ring; at rest the enemy sits where
// its ring is laid out.
#include <gtest/gtest.h>

#include <glm/geometric.hpp>
#include <optional>
#include <string>

#include "core/Enemy.h"
#include "core/GameController.h"
#include "engine/Node.h"
#include "presentation/CameraControl.h"
#include "presentation/CameraMath.h"
#include "presentation/WarpFXController.h"
#include "ships/Ally.h"
#include "ships/Player.h"
#include "support/GameFixture.h"
#include "ui/UIController.h"

using namespace game;

namespace {

// The HUD layout (resources/UI/HUD.json): the health ring's centre and radius with the tabs closed,
// and the top of the tab bar.
constexpr glm::vec2 RingCentre(540, 970);
constexpr float RingRadius = 350;
constexpr float TabBarTop = 1780;
// Room kept around a ship's centre: the widest ally reaches about this far on screen.
constexpr float ShipMargin = 80;

class FleetViewTest : public testing_support::GameFixture {
protected:
    void SetUp() override {
        StartGame(11);
        scene.ui->HideLoading();
        for (Ally* ally : gc->allies) ally->node->SetActive(true);
    }

    std::optional<glm::vec2> OnCanvas(const glm::vec3& world) const {
        const glm::mat4 viewProjection = CameraMath::ProjectionMatrix(CameraMath::CanvasAspect) *
                                         CameraMath::ViewMatrix(scene.viewpoint->WorldMatrix());
        return CameraMath::WorldToCanvas(viewProjection, world);
    }

    // Every ship of the fleet where it must be in this frame; the first fault is reported.
    void CheckFrame(const std::string& when) {
        const auto enemyAt = gc->enemy() ? OnCanvas(gc->enemy()->node->WorldPosition()) : std::nullopt;
        // The ring is drawn where the HUD puts it for the enemy, which is not always around it mid-move.
        const auto ringAt = enemyAt ? std::optional<glm::vec2>(scene.ui->EnemyRingCentre(*enemyAt)) : std::nullopt;
        auto check = [&](const engine::Node* ship, const std::string& name) {
            const auto at = OnCanvas(ship->WorldPosition());
            ASSERT_TRUE(at) << name << " behind the camera " << when;
            EXPECT_GE(at->x, ShipMargin) << name << " off the left edge " << when;
            EXPECT_LE(at->x, 1080 - ShipMargin) << name << " off the right edge " << when;
            EXPECT_LE(at->y, TabBarTop - ShipMargin / 2) << name << " under the tab bar " << when;
            // Below the middle of the screen, and outside the ring wherever the ring is.
            EXPECT_GE(at->y, 1200) << name << " up among the enemy " << when;
            if (ringAt) {
                EXPECT_GE(glm::distance(*at, *ringAt), RingRadius + ShipMargin / 2) << name << " in the ring " << when;
            }
        };
        check(player->node, "the player's ship");
        for (size_t i = 0; i < gc->allies.size(); ++i) check(gc->allies[i]->node, "ally " + std::to_string(i));
    }
};

}  // namespace

TEST_F(FleetViewTest, TheFleetStaysOnScreenBelowTheEnemyThroughMovesAndTheWarp) {
    // Over twenty kills the next place turns every way there is (eight directions), the world is
    // recentred once, and the boss falls into the warp.
    for (int kill = 0; kill < 20 && !HasFailure(); ++kill) {
        for (int frame = 0; frame < 60 && !HasFailure(); ++frame) {
            Frames(1);
            CheckFrame("at kill " + std::to_string(kill) + ", frame " + std::to_string(frame));
        }
        if (!scene.camera->transitioning && !scene.warp->IsWarping() && gc->enemy()) {
            // At rest the enemy is in the middle of its ring's place.
            const auto enemyAt = OnCanvas(gc->enemy()->node->WorldPosition());
            ASSERT_TRUE(enemyAt);
            EXPECT_NEAR(enemyAt->x, RingCentre.x, 8) << "kill " << kill;
            EXPECT_NEAR(enemyAt->y, RingCentre.y, 8) << "kill " << kill;
        }
        while (!gc->damageEnabled || !gc->enemy()) {
            Frames(1);
            CheckFrame("waiting for the enemy after kill " + std::to_string(kill));
            if (HasFailure()) return;
        }
        gc->Shoot(gc->enemy()->hitPoints, false, false);
    }
    EXPECT_GE(gc->stats.enemyKills, 16u) << "the world was not recentred";
    EXPECT_GE(gc->stats.bossKills, 1u) << "no warp was seen";
}
