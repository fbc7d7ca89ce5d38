#include "engine/Task.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "engine/FrameLoop.h"
#include "engine/Node.h"

using namespace engine;

namespace {

class TaskTest : public ::testing::Test {
protected:
    static void Frames(int n, double dt = 1.0 / 45.0) {
        for (int i = 0; i < n; ++i) FrameLoop::Instance().RunFrame(dt);
    }
};

Task Counter(int& count) {
    for (;;) {
        ++count;
        co_await NextFrame{};
    }
}

Task WaitGame(float seconds, bool& done) {
    co_await WaitForSeconds{seconds};
    done = true;
}

Task WaitReal(float seconds, bool& done) {
    co_await WaitForSecondsRealtime{seconds};
    done = true;
}

Task Child(std::vector<std::string>& log) {
    log.push_back("child start");
    co_await NextFrame{};
    log.push_back("child end");
}

Task Parent(std::vector<std::string>& log) {
    log.push_back("parent start");
    co_await Child(log);
    log.push_back("parent after child");
}

struct Guard {
    int* destroyed;
    ~Guard() { ++*destroyed; }
};

Task Guarded(int& destroyed) {
    Guard g{&destroyed};
    co_await WaitForSeconds{100};
}

}  // namespace

TEST_F(TaskTest, StartRunsToFirstWaitThenOncePerFrame) {
    Node* host = Node::Create("host");
    int count = 0;
    TaskHandle h = host->StartTask(Counter(count));
    EXPECT_EQ(count, 1);
    EXPECT_TRUE(h.IsRunning());
    Frames(3);
    EXPECT_EQ(count, 4);
}

TEST_F(TaskTest, DeactivatingOrDestroyingTheHostEndsItsTasks) {
    Node* parent = Node::Create("parent");
    Node* child = parent->CreateChild("child");
    int a = 0, b = 0;
    TaskHandle onChild = child->StartTask(Counter(a));
    TaskHandle onParent = parent->StartTask(Counter(b));
    parent->SetActive(false);  // deactivating an ancestor stops the subtree's tasks too
    EXPECT_FALSE(onChild.IsRunning());
    EXPECT_FALSE(onParent.IsRunning());
    Frames(2);
    EXPECT_EQ(a, 1);
    EXPECT_EQ(b, 1);
    // An inactive host refuses new tasks.
    EXPECT_FALSE(child->StartTask(Counter(a)).IsRunning());
    EXPECT_EQ(a, 1);

    parent->SetActive(true);
    int destroyed = 0;
    TaskHandle guarded = child->StartTask(Guarded(destroyed));
    Node::Destroy(parent);
    EXPECT_FALSE(guarded.IsRunning());
    EXPECT_EQ(destroyed, 1);  // the coroutine's locals were destroyed with it
}

TEST_F(TaskTest, StopHandleEndsTaskAndIsSafeAfterwards) {
    Node* host = Node::Create("host");
    int count = 0;
    TaskHandle h = host->StartTask(Counter(count));
    h.Stop();
    Frames(2);
    EXPECT_EQ(count, 1);
    EXPECT_FALSE(h.IsRunning());
    h.Stop();  // stopping twice does nothing
    // A new task may reuse the slot; the old handle must not see it as its own.
    TaskHandle other = host->StartTask(Counter(count));
    EXPECT_FALSE(h.IsRunning());
    EXPECT_TRUE(other.IsRunning());
}

TEST_F(TaskTest, TimeScaleZeroFreezesGameTimeWaitsButNotRealTimeWaits) {
    Node* host = Node::Create("host");
    bool gameDone = false, realDone = false;
    host->StartTask(WaitGame(1.0f, gameDone));
    host->StartTask(WaitReal(1.0f, realDone));
    FrameLoop::Instance().SetTimeScale(0);
    Frames(90);  // two seconds of real time
    EXPECT_FALSE(gameDone);
    EXPECT_TRUE(realDone);
    FrameLoop::Instance().SetTimeScale(1);
    Frames(44);
    EXPECT_FALSE(gameDone);
    Frames(2);
    EXPECT_TRUE(gameDone);
}

TEST_F(TaskTest, GameWaitResumesOnTheFrameItFallsDue) {
    Node* host = Node::Create("host");
    bool done = false;
    host->StartTask(WaitGame(1.0f, done));
    Frames(44);
    EXPECT_FALSE(done);
    Frames(1);  // 45 frames of 1/45 s make exactly one second
    EXPECT_TRUE(done);
}

TEST_F(TaskTest, ZeroSecondWaitStillLastsUntilTheNextFrame) {
    Node* host = Node::Create("host");
    bool done = false;
    host->StartTask(WaitGame(0.0f, done));
    EXPECT_FALSE(done);
    Frames(1);
    EXPECT_TRUE(done);
}

TEST_F(TaskTest, AwaitingATaskRunsItToItsEnd) {
    Node* host = Node::Create("host");
    std::vector<std::string> log;
    TaskHandle h = host->StartTask(Parent(log));
    EXPECT_EQ(log, (std::vector<std::string>{"parent start", "child start"}));
    Frames(1);
    EXPECT_EQ(log, (std::vector<std::string>{"parent start", "child start", "child end", "parent after child"}));
    EXPECT_FALSE(h.IsRunning());
}

namespace {
Task StopsItself(TaskHandle* self, int& after) {
    co_await NextFrame{};
    self->Stop();
    ++after;  // the task runs on until it suspends, then ends
    co_await NextFrame{};
    ++after;
}

Task EndOfFrameOrder(std::vector<std::string>& log) {
    log.push_back("task");
    co_await EndOfFrame{};
    log.push_back("end of frame");
    co_await NextFrame{};
    log.push_back("next frame");
}
}  // namespace

TEST_F(TaskTest, TaskStoppingItselfEndsAtItsNextWait) {
    Node* host = Node::Create("host");
    int after = 0;
    TaskHandle h;
    h = host->StartTask(StopsItself(&h, after));
    Frames(3);
    EXPECT_EQ(after, 1);
    EXPECT_FALSE(h.IsRunning());
}

TEST_F(TaskTest, EndOfFrameResumesAfterTheTaskPhaseOfTheSameFrame) {
    Node* host = Node::Create("host");
    std::vector<std::string> log;
    Connection late = FrameLoop::Instance().lateUpdate.Subscribe([&] { log.push_back("late update"); });
    host->StartTask(EndOfFrameOrder(log));
    Frames(1);
    EXPECT_EQ(log, (std::vector<std::string>{"task", "late update", "end of frame"}));
    Frames(1);
    EXPECT_EQ(log, (std::vector<std::string>{"task", "late update", "end of frame", "next frame", "late update"}));
}

TEST_F(TaskTest, ShortTasksReuseTheirFrames) {
    Node* host = Node::Create("host");
    bool done = false;
    for (int i = 0; i < 100; ++i) {
        host->StartTask(WaitGame(0.0f, done));
        Frames(1);
    }
    EXPECT_EQ(TaskScheduler::Instance().RunningCount(), 0u);
    EXPECT_EQ(host->RunningTaskCount(), 0u);
}

namespace {
Task Note(std::vector<std::string>& log, std::string name, float seconds) {
    co_await WaitForSeconds{seconds};
    log.push_back(name);
    co_await NextFrame{};
    log.push_back(name + " again");
}
}  // namespace

TEST_F(TaskTest, TasksDueInOneFrameRunInTheOrderTheyWereStartedWhateverTheirDeadlines) {
    Node* host = Node::Create("host");
    std::vector<std::string> log;
    // Started a, b, c; due in the order c, a, b, all within the same frame (0.3 s at 1/2 s frames).
    host->StartTask(Note(log, "a", 0.2f));
    host->StartTask(Note(log, "b", 0.3f));
    host->StartTask(Note(log, "c", 0.1f));
    Frames(1, 0.5);
    EXPECT_EQ(log, (std::vector<std::string>{"a", "b", "c"}));
    Frames(1, 0.5);
    EXPECT_EQ(log, (std::vector<std::string>{"a", "b", "c", "a again", "b again", "c again"}));
}

TEST_F(TaskTest, AStoppedWaitDoesNotWakeTheTaskThatTakesItsPlace) {
    Node* host = Node::Create("host");
    bool first = false, second = false;
    TaskHandle h = host->StartTask(WaitGame(0.1f, first));
    h.Stop();
    // The freed slot goes to a task with a later deadline: the old wait falling due must not wake it.
    TaskHandle later = host->StartTask(WaitGame(1.0f, second));
    Frames(9);  // 0.2 s
    EXPECT_FALSE(first);
    EXPECT_FALSE(second);
    EXPECT_TRUE(later.IsRunning());
    Frames(40);
    EXPECT_TRUE(second);
    EXPECT_FALSE(first);
    // Many stopped waits are swept away as they pile up; the live ones still come due.
    bool lastDone = false;
    for (int i = 0; i < 300; ++i) host->StartTask(WaitGame(100.0f, first)).Stop();
    host->StartTask(WaitGame(0.05f, lastDone));
    Frames(3);
    EXPECT_TRUE(lastDone);
    EXPECT_FALSE(first);
    EXPECT_EQ(TaskScheduler::Instance().RunningCount(), 0u);
}

namespace {

Task Tagged(int tag, int frames, std::vector<int>& log) {
    for (int i = 0; i < frames; ++i) {
        co_await NextFrame{};
        log.push_back(tag);
    }
}

}  // namespace

// A burst of tasks on one host (a volley of taps): they end in any order, stops from outside reach the
// right ones, the host's count follows at every step, and the survivors still resume in slot order.
TEST_F(TaskTest, ABurstOfTasksOnOneHostEndsInAnyOrder) {
    Node* host = Node::Create("host");
    std::vector<int> log;
    std::vector<TaskHandle> handles;
    constexpr int Burst = 3000;
    for (int i = 0; i < Burst; ++i) handles.push_back(host->StartTask(Tagged(i, 1 + i % 3, log)));
    EXPECT_EQ(host->RunningTaskCount(), static_cast<size_t>(Burst));
    for (int i = 0; i < Burst; i += 7) handles[static_cast<size_t>(i)].Stop();
    const size_t stopped = (Burst + 6) / 7;
    EXPECT_EQ(host->RunningTaskCount(), Burst - stopped);

    Frames(1);
    std::vector<int> expected;
    for (int i = 0; i < Burst; ++i)
        if (i % 7 != 0) expected.push_back(i);
    EXPECT_EQ(log, expected);
    size_t left = 0;
    for (int i = 0; i < Burst; ++i) left += i % 7 != 0 && i % 3 != 0;
    EXPECT_EQ(host->RunningTaskCount(), left);
    EXPECT_EQ(TaskScheduler::Instance().RunningCount(), left);

    // New tasks take the freed slots; the old handles stay ended.
    int count = 0;
    TaskHandle late = host->StartTask(Counter(count));
    EXPECT_FALSE(handles[0].IsRunning());
    EXPECT_TRUE(late.IsRunning());
    Frames(2);
    EXPECT_EQ(host->RunningTaskCount(), 1u);
    EXPECT_EQ(count, 3);
    for (const TaskHandle& h : handles) EXPECT_FALSE(h.IsRunning());
    host->StopAllTasks();
    EXPECT_EQ(host->RunningTaskCount(), 0u);
    EXPECT_EQ(TaskScheduler::Instance().RunningCount(), 0u);
}

namespace {

Task StopsItsHost(Node* host, int& after) {
    co_await NextFrame{};
    host->SetActive(false);  // ends this very task, at its next wait
    ++after;
    co_await NextFrame{};
    ++after;
}

}  // namespace

TEST_F(TaskTest, ATaskThatStopsItsHostEndsAtItsNextWait) {
    Node* host = Node::Create("host");
    int after = 0, other = 0;
    TaskHandle sibling = host->StartTask(Counter(other));
    TaskHandle self = host->StartTask(StopsItsHost(host, after));
    EXPECT_EQ(host->RunningTaskCount(), 2u);
    Frames(3);
    EXPECT_EQ(host->RunningTaskCount(), 0u);
    EXPECT_EQ(after, 1);
    EXPECT_EQ(other, 2);  // it ran before the stop in the first frame, never after
    EXPECT_FALSE(self.IsRunning());
    EXPECT_FALSE(sibling.IsRunning());
    EXPECT_EQ(TaskScheduler::Instance().RunningCount(), 0u);
}

namespace {

// Waits its periods one after the other, noting the frame each one ends in.
Task Periods(std::vector<float> periods, std::vector<uint64_t>& wokeAt) {
    for (float seconds : periods) {
        co_await WaitForSeconds{seconds};
        wokeAt.push_back(FrameLoop::Instance().FrameCount());
    }
}

}  // namespace

TEST_F(TaskTest, ManyTimedWaitsEachEndOnTheFrameTheirDeadlineFallsIn) {
    // Waits of every length at once, some started later with deadlines before the ones already
    // waiting, some stopped: each ends exactly on the first frame whose time reaches its deadline.
    Node* host = Node::Create("host");
    FrameLoop::Instance().SetTimeScale(1);
    constexpr double Step = 0.25;  // exact in binary: the frame of a deadline is plain to work out
    const size_t Tasks = 40;
    std::vector<std::vector<float>> periods(Tasks);
    std::vector<std::vector<uint64_t>> wokeAt(Tasks);
    std::vector<uint64_t> startFrame(Tasks);
    std::vector<TaskHandle> handles(Tasks);
    auto start = [&](size_t i) {
        for (size_t k = 0; k < 3; ++k) periods[i].push_back(static_cast<float>(((i * 7 + k * 3) % 11) * Step));
        startFrame[i] = FrameLoop::Instance().FrameCount();
        handles[i] = host->StartTask(Periods(periods[i], wokeAt[i]));
    };
    for (size_t i = 0; i < Tasks / 2; ++i) start(i);
    Frames(3, Step);
    for (size_t i = Tasks / 2; i < Tasks; ++i) start(i);
    std::vector<size_t> wokenBeforeStop(Tasks);
    for (size_t i = 0; i < Tasks; i += 9) {
        wokenBeforeStop[i] = wokeAt[i].size();
        handles[i].Stop();
    }
    Frames(40, Step);

    for (size_t i = 0; i < Tasks; ++i) {
        SCOPED_TRACE("task " + std::to_string(i));
        if (i % 9 == 0) {
            EXPECT_EQ(wokeAt[i].size(), wokenBeforeStop[i]) << "stopped";
            continue;
        }
        ASSERT_EQ(wokeAt[i].size(), 3u);
        uint64_t frame = startFrame[i];
        for (size_t k = 0; k < 3; ++k) {
            // A wait lasts at least to the next frame; then whole steps until its length is covered.
            const auto steps = static_cast<uint64_t>(periods[i][k] / Step);
            frame += std::max<uint64_t>(steps, 1);
            EXPECT_EQ(wokeAt[i][k], frame) << "wait " << k;
        }
    }
}

TEST_F(TaskTest, AWaitStartedBeforeTheTaskPhaseThatIsAlreadyDueRunsInTheNextFrame) {
    // Waits started in a frame's update, before its task phase, with deadlines the frame's time has
    // already reached (0 s, and one of the real clock): they are due by the clock but belong to the
    // next frame, and must neither run early nor be lost, nor hold back a wait that is due now.
    Node* host = Node::Create("host");
    bool earlier = false, zero = false, real = false;
    host->StartTask(WaitGame(0.05f, earlier));  // due in the third frame of 1/45 s
    int frame = 0;
    engine::Connection hook = FrameLoop::Instance().update.Subscribe([&] {
        if (++frame != 3) return;
        host->StartTask(WaitGame(0.0f, zero));
        host->StartTask(WaitReal(0.0f, real));
    });
    Frames(3);
    EXPECT_TRUE(earlier);
    EXPECT_FALSE(zero);
    EXPECT_FALSE(real);
    Frames(1);
    EXPECT_TRUE(zero);
    EXPECT_TRUE(real);
    EXPECT_EQ(host->RunningTaskCount(), 0u);
}
