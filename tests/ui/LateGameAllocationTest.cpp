// The whole game late in a run: once it has settled, a frame allocates nothing, kills and warps
// included (enemies and explosions come from pools, the zone reuses its strings); notices built ahead
// (achievement toasts, the timed bonus) allocate nothing even at their first showing; and the task
// frames that make it so, refilled a block at a time.
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "achievements/AchievementsController.h"
#include "bonuses/TimedBonus.h"
#include "bonuses/TimedBonusController.h"
#include "common/TemplateList.h"
#include "console/Console.h"
#include "core/CustomDateTime.h"
#include "core/Enemy.h"
#include "core/EnemyPool.h"
#include "core/GameController.h"
#include "engine/FrameLoop.h"
#include "engine/Node.h"
#include "engine/NodeTemplate.h"
#include "engine/Resources.h"
#include "engine/WidgetImage.h"
#include "engine/WidgetText.h"
#include "ships/Player.h"
#include "ui/UIAchievementToast.h"
#include "ui/UIController.h"
#include "ui/UIInfoController.h"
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
    // Online, as a player normally is: offline, the network clock retries on a thread of its own,
    // which would start while allocations are counted.
    void GoOnline() {
        game::CustomDateTime::SetServer(timeServer.Server());
        for (int i = 0; i < 45 * 30 && !game::CustomDateTime::IsAvailable(); ++i) {
            Frames(1);
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        ASSERT_TRUE(game::CustomDateTime::IsAvailable());
    }
    game::test::SntpResponder timeServer;
};

}  // namespace

TEST_F(LateGameAllocationTest, KillsAndWarpsAllocateNothingOnceTheRunHasSettled) {
    StartGame(38);
    GoOnline();
    if (HasFatalFailure()) return;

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

TEST_F(LateGameAllocationTest, NoticesBuiltAheadAllocateNothingAtTheirFirstShowing) {
    StartGame(14);
    GoOnline();
    if (HasFatalFailure()) return;
    gc->StartTimedBonuses(0);  // builds the bonus that flies first
    // The floating diamond texts come from a pool that grows to its peak once (the whole-game test
    // above covers it settled): warm it with as many rewards at once as the toasts below bring.
    for (size_t i = 0; i < game::UIController::ToastPoolSize; ++i) scene.info->ShowDiamond(1);
    Seconds(6);
    ASSERT_TRUE(scene.ui->Toasts().empty()) << "no toast has been shown yet";

    // Every kind of achievement at once: as many toasts as the pool holds, each shown for the first
    // time, with descriptions, diamonds and pictures of every length; then the first timed bonus.
    allocations = 0;
    countAllocations = true;
    for (int i = 0; i < game::AchievementTypeCount && i < static_cast<int>(game::UIController::ToastPoolSize); ++i)
        gc->achievementsController.GrantAchievement(static_cast<game::AchievementType>(i));
    game::TimedBonus* bonus = gc->timedBonusController->GenerateBonus();
    Frames(45);  // the toasts hold, the bonus flies with its glow
    countAllocations = false;
    EXPECT_EQ(allocations.load(), 0u);

    // They were really shown, in full.
    const auto toasts = scene.ui->Toasts();
    ASSERT_FALSE(toasts.empty());
    for (const game::UIAchievementToast* toast : toasts) {
        SCOPED_TRACE(game::AchievementTypeName(toast->type));
        EXPECT_FALSE(toast->description.text->Text().empty());
        EXPECT_EQ(toast->diamondText->Text().rfind("+ \u00BA ", 0), 0u) << toast->diamondText->Text();
        EXPECT_EQ(toast->image->sprite, gc->achievementsController.GetAchievementSprite(toast->type));
    }
    ASSERT_NE(bonus, nullptr);
    EXPECT_FALSE(bonus->Gone());
}

namespace {

// A component that owns an enemy pool, as the game controller does.
struct EnemyPoolHolder : engine::Component {
    game::EnemyPool pool;
};

// A task with a frame of its own size class: nothing else in the game shares its free list.
engine::Task Holding(bool& released) {
    volatile char state[2900] = {};
    while (!released) co_await engine::NextFrame{};
    state[0] = state[1];
}

engine::Task Small(bool& released) {
    while (!released) co_await engine::NextFrame{};
}

}  // namespace

TEST(TaskFrameAllocationTest, MoreTasksThanEverBeforeTakeTheirFramesABlockAtATime) {
    // A kind of task run more often at once than ever before (two warps' fades together) takes its
    // frames from a block allocated for many: not one allocation per new record.
    engine::Node* host = engine::Node::Create("host");
    bool released = false;
    // The host's and the scheduler's lists take the room for 24 tasks first, with small frames.
    for (int i = 0; i < 24; ++i) host->StartTask(Small(released));
    host->StopAllTasks();
    std::vector<engine::TaskHandle> handles;
    handles.reserve(24);
    for (const size_t tasks : {size_t{1}, size_t{12}, size_t{24}}) {
        SCOPED_TRACE(testing::Message() << tasks << " at once");
        handles.clear();
        allocations = 0;
        countAllocations = true;
        for (size_t i = 0; i < tasks; ++i) handles.push_back(host->StartTask(Holding(released)));
        countAllocations = false;
        EXPECT_LE(allocations.load(), 1u) << "a block at most, the first time";
        for (const auto& h : handles) EXPECT_TRUE(h.IsRunning());
        host->StopAllTasks();
    }
    // Back to the counts seen before: the frames come back from the free list.
    allocations = 0;
    countAllocations = true;
    for (int round = 0; round < 3; ++round) {
        for (int i = 0; i < 24; ++i) host->StartTask(Holding(released));
        host->StopAllTasks();
    }
    countAllocations = false;
    EXPECT_EQ(allocations.load(), 0u);
    engine::Node::Destroy(host);
}

TEST(EnemyPoolAllocationTest, EveryShipOfATemplateComingHomeAtOnceAllocatesNothing) {
    // The ships made at load (one shown to warm up its model, the others waiting) can all be out and
    // all come back in one frame, the first time perhaps hours into a run, when a zone comes round
    // again: the pool has room for every one of them from the start.
    engine::Resources::ClearRoots();
    engine::Resources::AddRoot(STARWAKE_RESOURCES_DIR);
    engine::Resources::AddRoot(STARWAKE_GENERATED_DIR);
    engine::NodeTemplate::RegisterComponent("Enemy", [](engine::Node& node, const nlohmann::ordered_json&) {
        node.AddComponent<game::Enemy>();
    });
    engine::Node* owner = engine::Node::Create("owner");
    game::EnemyPool& pool = owner->AddComponent<EnemyPoolHolder>()->pool;
    pool.SetHolder(owner->CreateChild("Enemy Pool"));
    auto frame = [] { engine::FrameLoop::Instance().RunFrame(1.0 / 45); };
    // Prepares the template, takes every ship it made out (the warmed-up one once it is back), then
    // sends them all home in one frame; returns the allocations of that frame.
    auto allHome = [&](const std::string& path) -> uint64_t {
        pool.Prepare(path);
        std::vector<game::Enemy*> out;
        for (int f = 0; f < 45 && out.size() < pool.Made(path); ++f) {
            while (pool.Waiting(path) > 0) out.push_back(pool.Take(path));
            frame();
        }
        EXPECT_EQ(out.size(), game::EnemyPool::ShipsPerTemplate) << path;
        EXPECT_EQ(pool.Made(path), out.size()) << path << ": no ship made beyond the load's";
        allocations = 0;
        countAllocations = true;
        for (game::Enemy* e : out) engine::Node::Destroy(e->node);
        frame();
        countAllocations = false;
        EXPECT_EQ(pool.Waiting(path), out.size()) << path << ": all of them are back";
        return allocations.load();
    };
    // The first round lets the scene's lists of destroyed nodes take their room; the second is a
    // template of its own, whose pool has seen nothing yet.
    allHome("Enemy/2_FrostVeil/Sleet");
    EXPECT_EQ(allHome("Enemy/1_EmberReach/Ashwing"), 0u);

    engine::Node::Destroy(owner);
    frame();
    game::TemplateList::ClearDictionaries();
}
