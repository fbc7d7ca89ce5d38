#include "engine/FixedStepAccumulator.h"

#include <algorithm>
#include <stdexcept>

namespace engine {

FixedStepAccumulator::FixedStepAccumulator(int stepsPerSecond, int maxBacklog)
    : _stepsPerSecond(stepsPerSecond), _maxBacklog(maxBacklog) {
    if (stepsPerSecond <= 0) throw std::invalid_argument("FixedStepAccumulator: the step rate must be positive");
    if (maxBacklog <= 0) throw std::invalid_argument("FixedStepAccumulator: the backlog must allow at least one step");
}

void FixedStepAccumulator::Add(std::chrono::nanoseconds elapsed) {
    if (elapsed.count() <= 0) return;
    // A stall of years would overflow the units. Whole seconds are exactly _stepsPerSecond steps, so
    // the seconds of a long stall beyond what the backlog can hold are counted as dropped steps at once,
    // and the carried part of a step stays exact.
    const int64_t keptSeconds = (static_cast<int64_t>(_maxBacklog) + _stepsPerSecond) / _stepsPerSecond + 1;
    int64_t nanos = elapsed.count();
    int64_t clippedSteps = 0;
    if (nanos > keptSeconds * UnitsPerStep) {
        const int64_t seconds = nanos / UnitsPerStep - keptSeconds;
        nanos -= seconds * UnitsPerStep;
        clippedSteps = seconds * _stepsPerSecond;
    }
    _carried += nanos * _stepsPerSecond;
    const int64_t whole = _carried / UnitsPerStep;
    _carried -= whole * UnitsPerStep;
    const int64_t due = static_cast<int64_t>(_pending) + whole;
    const int64_t kept = std::min<int64_t>(due, _maxBacklog);
    _dropped += due - kept + clippedSteps;
    _pending = static_cast<int>(kept);
}

bool FixedStepAccumulator::TakeStep() {
    if (_pending == 0) return false;
    --_pending;
    ++_taken;
    return true;
}

double FixedStepAccumulator::Fraction() const { return static_cast<double>(_carried) / static_cast<double>(UnitsPerStep); }

std::chrono::nanoseconds FixedStepAccumulator::StepDuration() const {
    return std::chrono::nanoseconds((UnitsPerStep + _stepsPerSecond - 1) / _stepsPerSecond);
}

}  // namespace engine
