// Runs a level-30 game headless for one hour of game time (the player's ship tapping every frame) and
// prints the simulated frames per second and the heap allocations per frame in steady state.
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <new>

#include "console/FixedStepLoop.h"
#include "core/CustomDateTime.h"
#include "core/Enemy.h"
#include "core/GameController.h"
#include "scene/GameScene.h"
#include "engine/FrameLoop.h"
#include "engine/Log.h"
#include "engine/Resources.h"
#include "engine/TimeSource.h"
#include "ships/Player.h"

#include "support/CountingAllocator.h"

using testing_support::allocations;

int main() {
    using namespace game;
    testing_support::countAllocations = true;
    engine::Log::SetStderr(false);
    engine::Resources::AddRoot(STARWAKE_RESOURCES_DIR);
    engine::Resources::AddRoot(STARWAKE_GENERATED_DIR);
    engine::TimeSource::UseVirtual(engine::DateTime::FromParts(2026, 6, 1, 12, 0, 0, 0, engine::DateTimeKind::Local));
    CustomDateTime::SetServer("127.0.0.1:9");

    GameScene scene;
    scene.Build(30);
    constexpr int Fps = 45;
    FixedStepLoop loop(Fps);
    // The player's ship taps once a frame.
    auto step = [&](long n) {
        for (long i = 0; i < n; ++i) {
            scene.player->Shoot(true);
            loop.Run(1);
        }
    };
    step(2);
    GameController& gc = *scene.controller;
    // Jump to level 30 with a ship strong enough to fight there.
    engine::Node::Destroy(gc.enemy()->node);
    gc.level = 29;
    gc.ChangeLevel();
    scene.player->LevelUp(150, false);
    step(Fps * 60);  // a minute to settle

    const long frames = Fps * 3600L;
    const uint64_t allocationsBefore = allocations.load();
    const uint64_t killsBefore = gc.stats.enemyKills;
    const auto start = std::chrono::steady_clock::now();
    step(frames);
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    const uint64_t allocs = allocations.load() - allocationsBefore;
    const uint64_t kills = gc.stats.enemyKills - killsBefore;

    std::printf("combat benchmark: one hour of game time (%ld frames at 1/%d s), level %d -> %d, %llu kills\n", frames, Fps,
                30, gc.level, static_cast<unsigned long long>(kills));
    std::printf("simulated frames per second: %.0f\n", frames / seconds);
    std::printf("heap allocations: %llu in all, %.3f per frame, %.1f per kill\n", static_cast<unsigned long long>(allocs),
                static_cast<double>(allocs) / frames, kills ? static_cast<double>(allocs) / kills : 0.0);
    scene.Teardown();
    CustomDateTime::Shutdown();
    return 0;
}
