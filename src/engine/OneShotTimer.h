#pragma once
// A one-shot timer like a system timer: Start() arms it for its interval, the callback fires once.
// With the real clock the callback runs on a timer thread; with the virtual clock it runs inside
// TimeSource::Advance when the virtual time passes the deadline. The clock in use at Start() decides
// which. The callback must not touch game state (hand work to the main thread instead); it may re-arm
// its own timer.
#include <cstdint>
#include <functional>
#include <memory>

namespace engine {

class OneShotTimer {
public:
    OneShotTimer(int64_t intervalMilliseconds, std::function<void()> callback);
    ~OneShotTimer();  // stops the timer and waits for a running callback to finish
    OneShotTimer(const OneShotTimer&) = delete;
    OneShotTimer& operator=(const OneShotTimer&) = delete;

    void Start();  // (re)arms from now
    // (Re)arms from now for another interval, which later Starts keep.
    void Start(int64_t intervalMilliseconds);
    void Stop();
    bool Armed() const;

    struct State;

private:
    friend class TimeSource;
    // For TimeSource::Advance: fires the virtual timers due at or before untilTicks in deadline order,
    // each after moving the virtual clock to its deadline with moveClock.
    static void FireVirtual(int64_t untilTicks, void (*moveClock)(int64_t ticks));
    // For TimeSource::UseVirtual: the virtual clock restarts at 0, armed timers keep their remaining time.
    static void ShiftVirtual(int64_t byTicks);

    std::shared_ptr<State> _state;
};

}  // namespace engine
