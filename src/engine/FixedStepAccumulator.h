#pragma once
// Turns the real time measured between drawn frames into whole fixed logic steps, so the window runs
// the game in the same 1/45 s frames as the console and the tests while it draws at the display's
// rate. Time is kept in exact integer units (one nanosecond times the step rate), so the steps never
// drift from the clock however the frames fall; the part of a step not yet due is carried to the next
// frame. After a stall the backlog is capped: the game catches up at most MaxBacklog steps and the
// rest of the stall is dropped, rather than fast-forwarding (or never catching up on a slow machine).
#include <chrono>
#include <cstdint>

namespace engine {

class FixedStepAccumulator {
public:
    FixedStepAccumulator(int stepsPerSecond, int maxBacklog);

    // Real time has passed (a negative span counts as none).
    void Add(std::chrono::nanoseconds elapsed);
    // Whole steps due and not taken yet; never more than MaxBacklog().
    int Pending() const { return _pending; }
    // Takes one due step; false when none is due.
    bool TakeStep();
    // How far real time has moved into the next step, in [0, 1): for drawing between two steps.
    double Fraction() const;

    double StepSeconds() const { return 1.0 / _stepsPerSecond; }
    // The shortest real time that makes one step due when nothing is carried.
    std::chrono::nanoseconds StepDuration() const;
    int StepsPerSecond() const { return _stepsPerSecond; }
    int MaxBacklog() const { return _maxBacklog; }
    // Totals since construction: steps taken, and steps dropped by the backlog cap.
    int64_t StepsTaken() const { return _taken; }
    int64_t StepsDropped() const { return _dropped; }

private:
    static constexpr int64_t UnitsPerStep = 1'000'000'000;  // nanoseconds per second
    int _stepsPerSecond;
    int _maxBacklog;
    // Real time not yet turned into steps, in nanoseconds times the step rate: one step is UnitsPerStep.
    int64_t _carried = 0;
    int _pending = 0;
    int64_t _taken = 0;
    int64_t _dropped = 0;
};

}  // namespace engine
