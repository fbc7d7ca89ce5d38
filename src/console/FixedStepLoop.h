#pragma once
// Runs the game's frames at a fixed step on the virtual clock: before each frame the virtual clock moves
// by exactly one step (in whole 100 ns ticks, so no drift accumulates), then the frame loop runs. The
// headless console, the benchmark and the in-process tests all step the game this way.
#include <cstdint>

namespace game {

class FixedStepLoop {
public:
    // The game's logic rate everywhere: headless, in the tests and in the window.
    static constexpr int StepsPerSecond = 45;

    explicit FixedStepLoop(int framesPerSecond = StepsPerSecond) : _fps(framesPerSecond) {}
    void Run(long frames);
    double Step() const { return 1.0 / _fps; }
    long Frame() const { return _frame; }

private:
    int _fps;
    long _frame = 0;
    int64_t _ticks = 0;
};

}  // namespace game
