/*
 * Checks the leftovers list, the failure at the end of a test and the reset, using the process's
 * real frame loop, message bus and scene. The first test sets up hooks, a listener and tasks,
 * looks for their lines and ends them through their owners. The second holds connections past
 * FinishTest to make it fail, then shows that hooks and tasks owned by scene nodes raise no
 * failure. The third changes several process-wide values and reads them back after a reset.
 */
#include "support/ProcessState.h"

#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "common/MessageSystem.h"
#include "common/NumberFormatter.h"
#include "core/Enemy.h"
#include "engine/FrameLoop.h"
#include "engine/Node.h"
#include "engine/Random.h"
#include "engine/Resources.h"
#include "engine/Settings.h"
#include "engine/Task.h"
#include "engine/TimeSource.h"

using engine::Connection;
using testing_support::Leftovers;

namespace {

// A plain subscriber whose demangled name, anonymous namespace included, is the text the checks
// look for. Update serves the frame-loop hooks and Enemy::OnDestroy, OnRestart the message bus.
struct LeakyPanel {
    void Update() {}
    bool OnRestart(game::BaseMessage*) { return false; }
};

// A host that is no node, so nothing the scene owns ends its tasks.
struct Spinner : engine::TaskHost {};

// Waits for the next frame again and again and never finishes by itself, so it counts as running
// until its handle, its host's end or the scheduler stops it.
engine::Task Forever() {
    for (;;) co_await engine::NextFrame{};
}

// What the main's listener would see if the connections and hosts of these tests outlived them.
std::optional<Connection> heldHook;
std::optional<Connection> heldBusListener;

}  // namespace

TEST(ProcessStateTest, LeftoversNameEachHookTaskAndListenerStillThere) {
    // A precondition for the rest: anything left by an earlier test would mix with the lines
    // expected below, so the test stops here if the list is not empty.
    ASSERT_EQ(Leftovers(), std::vector<std::string>{});
    // The panel and the spinner are declared before the connections and the task handle, so they
    // are destroyed after them.
    LeakyPanel panel;
    Spinner spinner;
    Connection update = engine::FrameLoop::Instance().update.Subscribe(&panel, &LeakyPanel::Update);
    Connection draw = engine::FrameLoop::Instance().draw.Subscribe([] {});
    Connection kills = game::Enemy::OnDestroy.Subscribe(&panel, &LeakyPanel::Update);
    Connection restart = game::MessageSystem::AttachListener(game::MessageType::Restart,
                                                             game::MessageHandlerDelegate(&panel, &LeakyPanel::OnRestart));
    // This handle is kept because the task has to be stopped by hand; the node's task below needs
    // none, as clearing the scene ends it.
    engine::TaskHandle spinning = spinner.StartTask(Forever());
    engine::Node* node = engine::Node::Create("Turret");
    node->StartTask(Forever());

    const std::vector<std::string> lines = Leftovers();
    // Looks for a part of a line, since the list also holds lines the test did not ask for and no
    // order is required.
    auto has = [&](const std::string& text) {
        for (const std::string& line : lines)
            if (line.find(text) != std::string::npos) return true;
        return false;
    };
    EXPECT_TRUE(has("frame loop update: (anonymous namespace)::LeakyPanel")) << testing::PrintToString(lines);
    // The subscriber is a lambda, whose type name depends on the compiler, so only the hook's name
    // is checked.
    EXPECT_TRUE(has("frame loop draw: ")) << testing::PrintToString(lines);
    EXPECT_TRUE(has("Enemy::OnDestroy: (anonymous namespace)::LeakyPanel")) << testing::PrintToString(lines);
    EXPECT_TRUE(has("bus listener for Restart: (anonymous namespace)::LeakyPanel")) << testing::PrintToString(lines);
    EXPECT_TRUE(has("running task of (anonymous namespace)::Spinner")) << testing::PrintToString(lines);
    EXPECT_TRUE(has("running task of node \"Turret\"")) << testing::PrintToString(lines);
    // The test starts no such task itself: the bus runs it on a node of the scene. Disconnecting
    // the listener therefore does not end it, but clearing the scene does.
    EXPECT_TRUE(has("running task of node \"Message Processor\"")) << "the bus's own host, until the scene goes";

    // Everything ended by its owner: nothing is left but the scene's nodes, which the check destroys.
    update.Disconnect();
    draw.Disconnect();
    kills.Disconnect();
    restart.Disconnect();
    spinning.Stop();
    engine::Scene::Current().Clear();
    EXPECT_EQ(Leftovers(), std::vector<std::string>{});
}

TEST(ProcessStateTest, FinishTestFailsForWhatOutlivedTheTestAndClearsIt) {
    // Static because the connections are held at namespace scope and could outlive this function's
    // locals if the test ended early.
    static LeakyPanel panel;
    heldHook = engine::FrameLoop::Instance().lateUpdate.Subscribe(&panel, &LeakyPanel::Update);
    heldBusListener = game::MessageSystem::AttachListener(game::MessageType::NotationChange,
                                                          game::MessageHandlerDelegate(&panel, &LeakyPanel::OnRestart));
    // The macro catches the failure instead of letting it count against this test, and passes only
    // for exactly one failure containing the text. Both leftovers are reported in one failure, so
    // the bus listener does not upset it.
    EXPECT_NONFATAL_FAILURE(testing_support::FinishTest(), "frame loop lateUpdate: (anonymous namespace)::LeakyPanel");
    // Reset: the held connections have nothing left to end, and the next check is clean.
    EXPECT_FALSE(heldHook->Connected());
    EXPECT_FALSE(heldBusListener->Connected());
    EXPECT_EQ(Leftovers(), std::vector<std::string>{});
    heldHook.reset();
    heldBusListener.reset();

    // Nodes left in the scene are the scene's: destroying it ends their hooks and tasks, no failure.
    struct Emitter : engine::Component {
        // The hook is made with the component and held by it, so destroying the node is enough to
        // disconnect it.
        Connection hook = engine::FrameLoop::Instance().update.Subscribe([] {});
    };
    engine::Node* node = engine::Node::Create("Stars");
    node->AddComponent<Emitter>();
    node->StartTask(Forever());
    testing_support::FinishTest();
    EXPECT_EQ(Leftovers(), std::vector<std::string>{});
}

TEST(ProcessStateTest, ResetGoesBackToAFreshProcess) {
    auto& loop = engine::FrameLoop::Instance();
    loop.SetTimeScale(0);
    loop.SetTargetFrameRate(30);
    // Runs one frame so that the frame count is no longer zero before the reset.
    loop.RunFrame(0.5);
    engine::TimeSource::UseVirtual(engine::DateTime::FromParts(2030, 1, 1, 0, 0, 0, 0, engine::DateTimeKind::Local));
    engine::Settings::Shared().SetInt("Notation", 2);
    engine::Resources::AddRoot("/nonexistent");
    game::NumberFormatter::style = game::NumberFormatter::Style::Scientific;
    LeakyPanel panel;
    Connection restart = game::MessageSystem::AttachListener(game::MessageType::Restart,
                                                             game::MessageHandlerDelegate(&panel, &LeakyPanel::OnRestart));
    // The message stays in the queue, as the count of one shows, so the reset has something to
    // drop.
    game::MessageSystem::SendMessage(game::MessageType::Restart, nullptr, false);
    ASSERT_EQ(game::MessageSystem::QueuedCount(), 1u);

    testing_support::ResetProcessState();
    EXPECT_EQ(loop.FrameCount(), 0u);
    EXPECT_EQ(loop.Time(), 0);
    EXPECT_EQ(loop.TimeScale(), 1);
    EXPECT_EQ(loop.TargetFrameRate(), 45);
    EXPECT_FALSE(engine::TimeSource::IsVirtual());
    EXPECT_FALSE(engine::Settings::Shared().HasKey("Notation"));
    EXPECT_TRUE(engine::Resources::Roots().empty());
    EXPECT_EQ(game::NumberFormatter::style, game::NumberFormatter::Style::Simplified);
    EXPECT_EQ(game::MessageSystem::QueuedCount(), 0u);
    EXPECT_FALSE(restart.Connected());
    EXPECT_FALSE(game::MessageSystem::SendMessage(game::MessageType::Restart, nullptr, false)) << "the type is forgotten";
    EXPECT_EQ(engine::Scene::Current().Root()->ChildCount(), 0u) << "the bus's host node went with the scene";
    // The same random sequence after every reset.
    std::vector<int32_t> first, second;
    for (int i = 0; i < 5; ++i) first.push_back(engine::Random::Range(0, 1000));
    // The first five numbers follow the reset above, the next five follow this one. Without a new
    // seed the second sequence would carry on where the first stopped.
    testing_support::ResetProcessState();
    for (int i = 0; i < 5; ++i) second.push_back(engine::Random::Range(0, 1000));
    EXPECT_EQ(first, second);
}
