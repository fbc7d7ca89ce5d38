#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/NodeTemplate.h"
#include "engine/Resources.h"
#include "shipmesh/ShipLook.h"
#include "shipmesh/ShipMesh.h"

using namespace game;

// Every ally flies its own ship: the twenty looks parse, build a mesh, and differ from one another and
// from the player's ship.
TEST(AllyLooksTest, TwentyDistinctShipsThatBuild) {
    engine::Resources::ClearRoots();
    engine::Resources::AddRoot(STARWAKE_RESOURCES_DIR);
    std::vector<ShipLook> looks;
    for (int n = 1; n <= 20; ++n) {
        const std::string path = "Allies/Ally" + std::to_string(n);
        auto t = engine::NodeTemplate::Load(path);
        ASSERT_NE(t, nullptr) << path;
        const ShipLook look = ShipLook::FromTemplate(*t);
        const Mesh mesh = BuildShipMesh(look);
        EXPECT_GT(mesh.indices.size(), 30u) << path;
        for (const ShipLook& other : looks) EXPECT_FALSE(other == look) << path;
        looks.push_back(look);
    }
    auto player = engine::NodeTemplate::Load("Player/PlayerShip");
    ASSERT_NE(player, nullptr);
    const ShipLook playerLook = ShipLook::FromTemplate(*player);
    for (const ShipLook& look : looks) {
        EXPECT_FALSE(look == playerLook);
        EXPECT_LT(look.size, playerLook.size);  // wingmen are smaller than the leader
    }
}
