// Runs the game headless through stretches of play and prints for each how many times faster than real
// time the game runs and the heap allocations per frame in steady state (after a settling minute), per
// kill and per warp:
//   - the start of a run: a new game left to run, as the console's "advance" fast-forwards it;
//   - level 30: a ship strong enough to fight there, tapping every frame;
//   - the late game: the ship at level 2000 and all twenty allies at level 999 with every skill, from
//     level 38 on: kills and warps in quick succession, the camera moving between enemies, the homing
//     shots steering; once left to run as "advance" does, once tapping every frame as well.
// Each stretch is one hour of game time, played several times over (--runs N, 5 by default) from the same
// seed: the speed is given as the minimum, median and maximum of the runs, and a run that does not play
// out like the first (level, kills, warps) is reported as a fault. The purchases go through the console's
// commands, as a player's script would give them. Names given on the command line ("late game") run only
// those stretches.
//
// The network clock is answered by a local time server, as it would be online: offline, the clock's
// retries (a query thread after six seconds of game time, then at growing waits) would be counted with
// the game's own work.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "console/Console.h"
#include "console/FixedStepLoop.h"
#include "core/CustomDateTime.h"
#include "core/Enemy.h"
#include "core/GameController.h"
#include "engine/FrameLoop.h"
#include "engine/Log.h"
#include "engine/Node.h"
#include "engine/Resources.h"
#include "engine/TimeSource.h"
#include "scene/GameScene.h"
#include "ships/Ally.h"
#include "ships/Player.h"

#include "support/CountingAllocator.h"
#include "support/SntpResponder.h"

using testing_support::allocations;

namespace {

constexpr int Fps = 45;

struct Figures {
    long frames = 0;
    double seconds = 0;
    uint64_t allocations = 0;
    uint64_t kills = 0;
    uint64_t warps = 0;
    int levelFrom = 0;
    int levelTo = 0;
};

// One stretch of play: the scene is built, set up, settled for a minute, then measured.
template <class Setup>
Figures Play(int seed, long frames, bool tapping, Setup setup) {
    using namespace game;
    GameScene scene;
    scene.Build(seed);
    FixedStepLoop loop(Fps);
    auto step = [&](long n) {
        for (long i = 0; i < n; ++i) {
            if (tapping) scene.player->Shoot(true);
            loop.Run(1);
        }
    };
    step(2);
    Console console(scene, step, loop.Step());
    setup(scene, console);
    step(Fps * 60);  // a minute to settle: pools and buffers reach their size
    // The network time's answer arrives on its own thread and is taken at a frame.
    for (int i = 0; i < 1000 && !CustomDateTime::IsAvailable(); ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
        step(1);
    }
    if (!CustomDateTime::IsAvailable()) std::fprintf(stderr, "benchmark: no network time; the clock's retries are counted\n");

    GameController& gc = *scene.controller;
    Figures f;
    f.frames = frames;
    f.levelFrom = gc.level;
    const uint64_t allocationsBefore = allocations.load();
    const uint64_t killsBefore = gc.stats.enemyKills;
    const uint64_t warpsBefore = static_cast<uint64_t>(gc.stats.bossKills);
    const auto start = std::chrono::steady_clock::now();
    step(frames);
    f.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    f.allocations = allocations.load() - allocationsBefore;
    f.kills = gc.stats.enemyKills - killsBefore;
    f.warps = static_cast<uint64_t>(gc.stats.bossKills) - warpsBefore;
    f.levelTo = gc.level;
    scene.Teardown();
    return f;
}

bool SamePlay(const Figures& a, const Figures& b) {
    return a.levelFrom == b.levelFrom && a.levelTo == b.levelTo && a.kills == b.kills && a.warps == b.warps;
}

// The runs of one stretch: what the first played out, the speed over all of them, and the allocations
// of the worst run. Returns false when a run played out differently from the first.
bool Print(const char* name, const std::vector<Figures>& runs) {
    const Figures& f = runs.front();
    const double gameSeconds = static_cast<double>(f.frames) / Fps;
    std::printf("%s: %.0f s of game time (%ld frames at 1/%d s), level %d -> %d, %llu kills, %llu warps\n", name,
                gameSeconds, f.frames, Fps, f.levelFrom, f.levelTo, static_cast<unsigned long long>(f.kills),
                static_cast<unsigned long long>(f.warps));
    std::vector<double> speeds;
    const Figures* worst = &f;
    bool same = true;
    for (const Figures& run : runs) {
        speeds.push_back(gameSeconds / run.seconds);
        if (run.allocations > worst->allocations) worst = &run;
        if (!SamePlay(run, f)) {
            same = false;
            std::printf("  FAULT: a run played out differently: level %d -> %d, %llu kills, %llu warps\n", run.levelFrom,
                        run.levelTo, static_cast<unsigned long long>(run.kills), static_cast<unsigned long long>(run.warps));
        }
    }
    std::sort(speeds.begin(), speeds.end());
    const size_t n = speeds.size();
    const double median = n % 2 ? speeds[n / 2] : (speeds[n / 2 - 1] + speeds[n / 2]) / 2;
    std::printf("  fast-forward over %zu runs: %.0fx / %.0fx / %.0fx real time (min / median / max; median %.0f frames per second)\n",
                n, speeds.front(), median, speeds.back(), median * Fps);
    const Figures& w = *worst;
    auto per = [&](uint64_t count) { return count ? static_cast<double>(w.allocations) / static_cast<double>(count) : 0.0; };
    std::printf("  heap allocations (worst run): %llu in all, %.4f per frame, %.2f per kill, %.2f per warp\n",
                static_cast<unsigned long long>(w.allocations), static_cast<double>(w.allocations) / static_cast<double>(w.frames),
                per(w.kills), per(w.warps));
    std::fflush(stdout);
    return same;
}

void Run(game::Console& console, const std::string& command) {
    const std::string answer = console.Execute(command);
    if (answer.find("\"error\"") != std::string::npos || answer.find("\"bought\":false") != std::string::npos) {
        std::fprintf(stderr, "benchmark set-up failed: %s -> %s\n", command.c_str(), answer.c_str());
        std::exit(1);
    }
}

// Jumps to the level after `level`, as a won boss fight would.
void JumpPast(game::GameController& gc, int level) {
    engine::Node::Destroy(gc.enemy()->node);
    gc.level = level;
    gc.ChangeLevel();
}

}  // namespace

int main(int argc, char** argv) {
    using namespace game;
    testing_support::countAllocations = true;
    engine::Log::SetStderr(false);
    engine::Resources::AddRoot(STARWAKE_RESOURCES_DIR);
    engine::Resources::AddRoot(STARWAKE_GENERATED_DIR);
    engine::TimeSource::UseVirtual(engine::DateTime::FromParts(2026, 6, 1, 12, 0, 0, 0, engine::DateTimeKind::Local));
    game::test::SntpResponder timeServer;
    CustomDateTime::SetServer(timeServer.Server());

    const long hour = Fps * 3600L;
    int runs = 5;
    std::vector<std::string> names;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--runs" && i + 1 < argc) {
            runs = std::max(1, std::atoi(argv[++i]));
        } else {
            names.push_back(arg);
        }
    }
    auto wanted = [&](const char* name) { return names.empty() || std::find(names.begin(), names.end(), name) != names.end(); };
    bool allSame = true;
    auto measure = [&](const char* name, int seed, bool tapping, auto setup) {
        std::vector<Figures> figures;
        for (int r = 0; r < runs; ++r) figures.push_back(Play(seed, hour, tapping, setup));
        allSame = Print(name, figures) && allSame;
    };
    if (wanted("start of a run")) measure("start of a run", 1, false, [](GameScene&, Console&) {});

    // A player this far on has finished the first-run tutorial; the start of a run keeps it running.
    if (wanted("level 30, tapping")) measure("level 30, tapping", 30, true, [](GameScene& scene, Console& console) {
        Run(console, "tutorial skip");
        JumpPast(*scene.controller, 29);
        scene.player->LevelUp(150, false);
    });

    auto lateGame = [](GameScene& scene, Console& console) {
        Run(console, "tutorial skip");
        // Gold for everything, given afresh before each purchase: the prices climb past any sum.
        const std::string gold = "set gold 1e300";
        Run(console, gold);
        Run(console, "buy player 1999");
        for (size_t i = 0; i < scene.controller->allies.size(); ++i) {
            Run(console, gold);
            Run(console, "buy ally " + std::to_string(i) + " 999");
            for (int j = 0; j < 10; ++j) {
                Run(console, gold);
                Run(console, "skill " + std::to_string(i) + " " + std::to_string(j));
            }
        }
        JumpPast(*scene.controller, 37);
    };
    if (wanted("late game")) measure("late game", 38, false, lateGame);
    if (wanted("late game, tapping")) measure("late game, tapping", 38, true, lateGame);

    CustomDateTime::Shutdown();
    return allSame ? 0 : 1;
}
