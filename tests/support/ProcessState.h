#pragma once
// The process-wide state that tests share when they run in one process, and the check that a test left
// none of it running. Every test executable links this library's main, which after each test destroys
// the scene, fails the test for whatever still hooks into the game (a frame-loop hook, a running task,
// a bus listener, a class-wide list's subscriber) and then puts every piece of process state back as
// it was at start-up. A test therefore sets up what it needs and need not reset anything by hand.
#include <string>
#include <vector>

namespace testing_support {

// One line per frame-loop hook, running task, bus listener and class-wide list subscriber still there,
// naming the hook and the subscriber ("frame loop update: game::UIController"); empty when nothing is.
std::vector<std::string> Leftovers();

// Back to the state of a fresh process: no scene, no tasks, no hooks, no listeners or queued messages,
// the real clock, frame 0, empty settings and resource roots, no log listener, a fixed random seed,
// the game's class-wide values at their defaults.
void ResetProcessState();

// What the shared main does after every test, once the fixture is gone: no log listener (it usually
// writes into the fixture), the scene destroyed (its nodes take their tasks and hooks with them), a
// test failure listing the Leftovers if there are any, then ResetProcessState.
void FinishTest();

}  // namespace testing_support
