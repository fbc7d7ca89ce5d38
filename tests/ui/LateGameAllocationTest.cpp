// The whole game late in a run: once it has settled, a frame allocates nothing, kills and warps
// included (enemies and explosions come from pools, the zone reuses its strings).
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>

#include "console/Console.h"
#include "core/CustomDateTime.h"
#include "core/Enemy.h"
#include "core/GameController.h"
#include "engine/Node.h"
#include "ships/Player.h"
#include "support/AllocationCounter.h"
#include "support/GameFixture.h"
#include "support/SntpResponder.h"

using testing_support::allocations;
using testing_support::countAllocations;

namespace {

class LateGameAllocationTest : public testing_support::GameFixture {
protected:
    // Frames with a tap in each, as a player hammering the screen.
    void Tapping(long frames) {
        for (long i = 0; i < frames; ++i) {
            player->Shoot(true);
            Frames(1);
        }
    }
};

}  // namespace

TEST_F(LateGameAllocationTest, KillsAndWarpsAllocateNothingOnceTheRunHasSettled) {
    game::test::SntpResponder timeServer;
    StartGame(38);
    // Online, as a player normally is: offline, the network clock retries on a thread of its own.
    game::CustomDateTime::SetServer(timeServer.Server());
    for (int i = 0; i < 45 * 30 && !game::CustomDateTime::IsAvailable(); ++i) {
        Frames(1);
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    ASSERT_TRUE(game::CustomDateTime::IsAvailable());

    // The ship at level 2000, all twenty allies at 999 with every skill, from level 38 on.
    game::Console console(scene, [this](long n) { Frames(n); }, loop.Step());
    auto run = [&](const std::string& command) {
        const std::string answer = console.Execute(command);
        EXPECT_EQ(answer.find("\"error\""), std::string::npos) << command << " -> " << answer;
        EXPECT_EQ(answer.find("\"bought\":false"), std::string::npos) << command << " -> " << answer;
    };
    run("set gold 1e300");
    run("buy player 1999");
    for (size_t i = 0; i < gc->allies.size(); ++i) {
        run("set gold 1e300");
        run("buy ally " + std::to_string(i) + " 999");
        for (int j = 0; j < 10; ++j) {
            run("set gold 1e300");
            run("skill " + std::to_string(i) + " " + std::to_string(j));
        }
    }
    engine::Node::Destroy(gc->enemy()->node);
    gc->level = 37;
    gc->ChangeLevel();

    // Settling: every pool, list and buffer reaches the size the run needs.
    Tapping(45 * 60 * 4);
    const uint64_t kills = gc->stats.enemyKills;
    const uint32_t warps = gc->stats.bossKills;
    allocations = 0;
    countAllocations = true;
    Tapping(45 * 60 * 3);
    countAllocations = false;
    EXPECT_EQ(allocations.load(), 0u);
    EXPECT_GE(gc->stats.enemyKills - kills, 40u) << "kills were part of it";
    EXPECT_GE(gc->stats.bossKills - warps, 3u) << "and warps";
}
