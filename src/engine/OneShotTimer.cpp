#include "engine/OneShotTimer.h"

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <exception>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "engine/DateTime.h"
#include "engine/Log.h"
#include "engine/TimeSource.h"

namespace engine {

struct OneShotTimer::State {
    int64_t intervalMilliseconds = 0;
    std::function<void()> callback;

    bool armed = false;
    bool onVirtualClock = false;
    int64_t virtualDeadline = 0;  // TimeSource::MonotonicTicks of the virtual clock
    uint64_t order = 0;           // arming order, breaks ties between equal deadlines
    std::chrono::steady_clock::time_point realDeadline;

    bool running = false;  // the callback is executing on `runner`
    std::thread::id runner;
    bool closing = false;  // the owner is being destroyed
    std::condition_variable changed;
    std::thread worker;  // made at the first arming on the real clock
};

namespace {

using State = OneShotTimer::State;

// One lock guards every timer: timers are few and their operations short. Never destroyed, so timers
// that live in statics can still stop at exit.
std::mutex& TimersLock() {
    static auto* lock = new std::mutex;
    return *lock;
}

// The timers armed on the virtual clock (under TimersLock).
std::vector<std::shared_ptr<State>>& VirtualTimers() {
    static auto* timers = new std::vector<std::shared_ptr<State>>;
    return *timers;
}

uint64_t nextOrder = 0;  // under TimersLock

void ForgetVirtual(const State* state) {
    auto& timers = VirtualTimers();
    timers.erase(std::remove_if(timers.begin(), timers.end(), [&](const auto& t) { return t.get() == state; }),
                 timers.end());
}

void Invoke(State& state) {
    try {
        state.callback();
    } catch (const std::exception& e) {
        Log::Error(std::string("Timer callback failed: ") + e.what());
    } catch (...) {
        Log::Error("Timer callback failed with an unknown exception");
    }
}

// Runs the callback with the lock released; the lock is held on entry and on return.
void RunUnlocked(std::unique_lock<std::mutex>& lock, State& state) {
    state.running = true;
    state.runner = std::this_thread::get_id();
    lock.unlock();
    Invoke(state);
    lock.lock();
    state.running = false;
    state.changed.notify_all();
}

void RealTimerLoop(std::shared_ptr<State> state) {
    std::unique_lock lock(TimersLock());
    while (!state->closing) {
        if (!state->armed || state->onVirtualClock) {
            state->changed.wait(lock);
        } else if (std::chrono::steady_clock::now() < state->realDeadline) {
            state->changed.wait_until(lock, state->realDeadline);
        } else {
            state->armed = false;
            RunUnlocked(lock, *state);
        }
    }
}

}  // namespace

OneShotTimer::OneShotTimer(int64_t intervalMilliseconds, std::function<void()> callback)
    : _state(std::make_shared<State>()) {
    _state->intervalMilliseconds = std::max<int64_t>(intervalMilliseconds, 0);
    _state->callback = std::move(callback);
}

OneShotTimer::~OneShotTimer() {
    std::unique_lock lock(TimersLock());
    State& state = *_state;
    state.closing = true;
    state.armed = false;
    ForgetVirtual(&state);
    state.changed.notify_all();
    // A callback running elsewhere finishes first; one running on this thread is the caller itself.
    const auto self = std::this_thread::get_id();
    state.changed.wait(lock, [&] { return !state.running || state.runner == self; });
    std::thread worker = std::move(state.worker);
    lock.unlock();
    if (worker.joinable()) {
        if (worker.get_id() == self)
            worker.detach();  // destroyed from its own callback: the loop ends once the callback returns
        else
            worker.join();
    }
}

void OneShotTimer::Start(int64_t intervalMilliseconds) {
    {
        std::lock_guard lock(TimersLock());
        _state->intervalMilliseconds = std::max<int64_t>(intervalMilliseconds, 0);
    }
    Start();
}

void OneShotTimer::Start() {
    std::lock_guard lock(TimersLock());
    State& state = *_state;
    ForgetVirtual(&state);
    state.armed = true;
    state.order = ++nextOrder;
    if (TimeSource::IsVirtual()) {
        state.onVirtualClock = true;
        state.virtualDeadline =
            TimeSource::MonotonicTicks() + state.intervalMilliseconds * TimeSpan::TicksPerMillisecond;
        VirtualTimers().push_back(_state);
    } else {
        state.onVirtualClock = false;
        state.realDeadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(state.intervalMilliseconds);
        if (!state.worker.joinable()) state.worker = std::thread(RealTimerLoop, _state);
    }
    state.changed.notify_all();
}

void OneShotTimer::Stop() {
    std::lock_guard lock(TimersLock());
    _state->armed = false;
    ForgetVirtual(_state.get());
    _state->changed.notify_all();
}

bool OneShotTimer::Armed() const {
    std::lock_guard lock(TimersLock());
    return _state->armed;
}

void OneShotTimer::FireVirtual(int64_t untilTicks, void (*moveClock)(int64_t ticks)) {
    std::unique_lock lock(TimersLock());
    for (;;) {
        auto& timers = VirtualTimers();
        auto next = std::min_element(timers.begin(), timers.end(), [](const auto& a, const auto& b) {
            return a->virtualDeadline != b->virtualDeadline ? a->virtualDeadline < b->virtualDeadline
                                                            : a->order < b->order;
        });
        if (next == timers.end() || (*next)->virtualDeadline > untilTicks) return;
        std::shared_ptr<State> state = *next;
        const int64_t deadline = state->virtualDeadline;
        timers.erase(next);
        state->armed = false;
        state->running = true;  // before unlocking, so that a destructor waits for this call
        state->runner = std::this_thread::get_id();
        lock.unlock();
        moveClock(deadline);
        Invoke(*state);
        lock.lock();
        state->running = false;
        state->changed.notify_all();
    }
}

void OneShotTimer::ShiftVirtual(int64_t byTicks) {
    std::lock_guard lock(TimersLock());
    for (auto& state : VirtualTimers()) state->virtualDeadline += byTicks;
}

}  // namespace engine
