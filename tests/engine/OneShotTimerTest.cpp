/*
 * Checks the contract of a timer that fires once per start, under a virtual clock and under the
 * real one. The virtual tests move time by hand through TimeSource::Advance, which runs due
 * callbacks before it returns, so they can check exact deadlines without waiting. The real-clock
 * tests get their callbacks on another thread and wait for them through Signal, whose mutex also
 * guards the plain variables they share. The clock is process-wide state and nothing restores it
 * after a test, so a test has to pick its clock before it starts a timer.
 */
#include "engine/OneShotTimer.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "engine/Log.h"
#include "engine/TimeSource.h"

using engine::DateTime;
using engine::OneShotTimer;
using engine::TimeSource;
using engine::TimeSpan;

namespace {

// Timers take their intervals in milliseconds but Advance takes ticks, so an interval of 6000
// matches a step of 6000 * Ms.
constexpr int64_t Ms = TimeSpan::TicksPerMillisecond;

struct VirtualTimers : testing::Test {
    // Choosing the virtual clock again also puts MonotonicTicks back to 0, which the tests that
    // compare absolute firing times rely on.
    void SetUp() override { TimeSource::UseVirtual(DateTime::FromParts(2024, 1, 1)); }
};

// Waits (generously) for a condition that another thread makes true; the tests do not time anything.
class Signal {
public:
    // The change runs under the mutex, so a waiter sees either none or all of it, and variables
    // written here need not be atomic.
    void Notify(const std::function<void()>& change = {}) {
        std::lock_guard lock(_mutex);
        if (change) change();
        _changed.notify_all();
    }
    bool WaitFor(const std::function<bool()>& condition) {
        std::unique_lock lock(_mutex);
        // The condition is checked before sleeping, so a Notify that came before the wait is not
        // lost. After 20 seconds the result is whatever the condition then gives, so a missing
        // callback fails the test instead of hanging it.
        return _changed.wait_for(lock, std::chrono::seconds(20), condition);
    }

private:
    std::mutex _mutex;
    std::condition_variable _changed;
};

}  // namespace

TEST_F(VirtualTimers, FiresOnceWhenTheDeadlinePasses) {
    int fired = 0;
    OneShotTimer timer(6000, [&] { ++fired; });
    EXPECT_FALSE(timer.Armed());
    TimeSource::Advance(10'000 * Ms);  // not started: nothing happens
    EXPECT_EQ(fired, 0);

    timer.Start();
    EXPECT_TRUE(timer.Armed());
    TimeSource::Advance(5999 * Ms);
    EXPECT_EQ(fired, 0);
    // This lands exactly on 6000 ms: a deadline counts as passed when the clock equals it.
    TimeSource::Advance(1 * Ms);
    EXPECT_EQ(fired, 1);
    EXPECT_FALSE(timer.Armed());
    TimeSource::Advance(60'000 * Ms);
    EXPECT_EQ(fired, 1);
}

TEST_F(VirtualTimers, StartWithAnIntervalKeepsItForLaterStarts) {
    int fired = 0;
    OneShotTimer timer(6000, [&] { ++fired; });
    timer.Start(12'000);
    TimeSource::Advance(11'999 * Ms);
    EXPECT_EQ(fired, 0);
    TimeSource::Advance(1 * Ms);
    EXPECT_EQ(fired, 1);
    timer.Start();  // the new interval stays
    TimeSource::Advance(11'999 * Ms);
    EXPECT_EQ(fired, 1);
    TimeSource::Advance(1 * Ms);
    EXPECT_EQ(fired, 2);
    timer.Start(-5);  // no negative wait: due now, not in the past
    EXPECT_EQ(fired, 2);
    // A step of zero moves no time but still runs what is due; Start itself does not call the
    // callback.
    TimeSource::Advance(0);
    EXPECT_EQ(fired, 3);
}

TEST_F(VirtualTimers, FireInDeadlineOrderWithTheClockAtEachDeadline) {
    std::vector<std::pair<std::string, int64_t>> fired;
    auto record = [&](std::string name) {
        // The name is captured by copy because the parameter is gone once record returns.
        return [&, name] { fired.emplace_back(name, TimeSource::MonotonicTicks()); };
    };
    OneShotTimer a(300, record("a")), b(100, record("b")), c(200, record("c")), d(100, record("d"));
    a.Start();
    b.Start();
    c.Start();
    d.Start();  // same deadline as b, armed later
    TimeSource::Advance(1000 * Ms);
    const std::vector<std::pair<std::string, int64_t>> expected = {
        {"b", 100 * Ms}, {"d", 100 * Ms}, {"c", 200 * Ms}, {"a", 300 * Ms}};
    EXPECT_EQ(fired, expected);
    // The clock stood at 300 ms for the last callback, yet Advance still ends at its full target.
    EXPECT_EQ(TimeSource::MonotonicTicks(), 1000 * Ms);
}

TEST_F(VirtualTimers, CallbackMayRearmItsOwnTimer) {
    // Like a retry: every 6 s until it has fired three times.
    std::vector<int64_t> firedAt;
    OneShotTimer* self = nullptr;
    OneShotTimer retry(6000, [&] {
        firedAt.push_back(TimeSource::MonotonicTicks());
        // The count includes the firing just recorded, so sizes 1 and 2 re-arm and 3 does not.
        if (firedAt.size() < 3) self->Start();
    });
    self = &retry;
    retry.Start();
    TimeSource::Advance(20'000 * Ms);  // one long step still fires every retry at its own time
    EXPECT_EQ(firedAt, (std::vector<int64_t>{6000 * Ms, 12'000 * Ms, 18'000 * Ms}));
    EXPECT_FALSE(retry.Armed());
}

TEST_F(VirtualTimers, StopCancelsAndStartRearmsFromNow) {
    int fired = 0;
    OneShotTimer timer(1000, [&] { ++fired; });
    timer.Start();
    timer.Stop();
    EXPECT_FALSE(timer.Armed());
    TimeSource::Advance(5000 * Ms);
    EXPECT_EQ(fired, 0);

    timer.Start();
    TimeSource::Advance(600 * Ms);
    // Armed at 5000 ms, the timer was due at 6000. Restarting at 5600 makes that 6600, so it stays
    // silent at 6200 and fires at 6600.
    timer.Start();  // re-arming moves the deadline to now + interval
    TimeSource::Advance(600 * Ms);
    EXPECT_EQ(fired, 0);
    TimeSource::Advance(400 * Ms);
    EXPECT_EQ(fired, 1);
}

TEST_F(VirtualTimers, DestroyedTimerNeverFires) {
    int fired = 0;
    {
        OneShotTimer timer(100, [&] { ++fired; });
        timer.Start();
    }
    TimeSource::Advance(1000 * Ms);
    EXPECT_EQ(fired, 0);
}

TEST_F(VirtualTimers, ArmedTimersKeepTheirRemainingTimeWhenTheClockRestarts) {
    int fired = 0;
    OneShotTimer timer(6000, [&] { ++fired; });
    timer.Start();
    TimeSource::Advance(2000 * Ms);
    // 4000 ms are left here. The count restarts at 0, so the timer is due at 4000 on the new
    // clock, not at its old 6000.
    TimeSource::UseVirtual(DateTime::FromParts(2030, 1, 1));
    EXPECT_EQ(TimeSource::MonotonicTicks(), 0);
    TimeSource::Advance(3999 * Ms);
    EXPECT_EQ(fired, 0);
    TimeSource::Advance(1 * Ms);
    EXPECT_EQ(fired, 1);
}

TEST_F(VirtualTimers, FailingCallbackIsLoggedAndLaterTimersStillFire) {
    std::vector<std::string> errors;
    engine::Log::SetListener([&](engine::LogLevel level, std::string_view text) {
        if (level == engine::LogLevel::Error) errors.emplace_back(text);
    });
    bool laterFired = false;
    OneShotTimer failing(10, [] { throw std::runtime_error("socket closed"); });
    OneShotTimer later(20, [&] { laterFired = true; });
    failing.Start();
    later.Start();
    TimeSource::Advance(100 * Ms);
    // The listener refers to the local vector, so it is removed before the ASSERT below, which can
    // leave the test early.
    engine::Log::SetListener({});
    EXPECT_TRUE(laterFired);
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_NE(errors[0].find("socket closed"), std::string::npos);
}

TEST_F(VirtualTimers, ClockInUseAtStartDecides) {
    // Armed on the real clock for an hour: virtual hours do not fire it.
    TimeSource::UseReal();
    // Atomic because a timer armed on the real clock calls back on another thread.
    std::atomic<int> fired{0};
    OneShotTimer timer(3'600'000, [&] { ++fired; });
    timer.Start();
    TimeSource::UseVirtual(DateTime::FromParts(2024, 1, 1));
    TimeSource::Advance(2 * TimeSpan::TicksPerHour);
    EXPECT_EQ(fired, 0);
    EXPECT_TRUE(timer.Armed());
    // Re-armed now, it follows the virtual clock.
    timer.Start();
    TimeSource::Advance(TimeSpan::TicksPerHour);
    EXPECT_EQ(fired, 1);
}

TEST(RealTimers, FiresOnATimerThread) {
    TimeSource::UseReal();
    // Declared before the timer so that it is destroyed after it, since the callback uses it.
    Signal signal;
    bool fired = false;
    std::thread::id firedOn;
    OneShotTimer timer(20, [&] { signal.Notify([&] { fired = true; firedOn = std::this_thread::get_id(); }); });
    timer.Start();
    ASSERT_TRUE(signal.WaitFor([&] { return fired; }));
    EXPECT_NE(firedOn, std::this_thread::get_id());
    // The signal comes from inside the callback, which may not have returned yet, so the timer has
    // to disarm before it calls back.
    EXPECT_FALSE(timer.Armed());
}

TEST(RealTimers, StoppedTimerDoesNotFire) {
    TimeSource::UseReal();
    Signal signal;
    int stoppedFired = 0;
    bool laterFired = false;
    OneShotTimer stopped(20, [&] { signal.Notify([&] { ++stoppedFired; }); });
    OneShotTimer later(200, [&] { signal.Notify([&] { laterFired = true; }); });
    stopped.Start();
    later.Start();
    stopped.Stop();
    // The stopped timer was due long before the other one.
    ASSERT_TRUE(signal.WaitFor([&] { return laterFired; }));
    // Reads the counter under the mutex that its callback would write it under.
    signal.Notify([&] { EXPECT_EQ(stoppedFired, 0); });
}

TEST(RealTimers, CallbackRearmsItsOwnTimer) {
    TimeSource::UseReal();
    Signal signal;
    int fired = 0;
    OneShotTimer* self = nullptr;
    OneShotTimer retry(20, [&] {
        bool again = false;
        // The decision is copied out so that Start runs after the signal's mutex is released.
        signal.Notify([&] { again = ++fired < 3; });
        if (again) self->Start();
    });
    self = &retry;
    retry.Start();
    ASSERT_TRUE(signal.WaitFor([&] { return fired == 3; }));
}

TEST(RealTimers, DestructorWaitsForARunningCallback) {
    TimeSource::UseReal();
    Signal signal;
    bool entered = false;
    std::atomic<bool> finished{false};
    auto timer = std::make_unique<OneShotTimer>(20, [&] {
        signal.Notify([&] { entered = true; });
        // Take a while, so that a destructor that did not wait would return first.
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        finished = true;
    });
    timer->Start();
    // Destroying the timer before it fires would merely cancel it; waiting for entry puts the
    // reset below inside the callback's sleep.
    ASSERT_TRUE(signal.WaitFor([&] { return entered; }));
    timer.reset();
    EXPECT_TRUE(finished);
}

TEST(RealTimers, CallbackMayDestroyItsOwnTimer) {
    TimeSource::UseReal();
    Signal signal;
    bool done = false;
    std::unique_ptr<OneShotTimer> timer;
    timer = std::make_unique<OneShotTimer>(20, [&] {
        // Here the destructor runs on the callback's own thread, so waiting for the callback to
        // end would deadlock. The lambda still uses its captures afterwards, so the callable has
        // to outlive the timer object.
        timer.reset();
        signal.Notify([&] { done = true; });
    });
    timer->Start();
    ASSERT_TRUE(signal.WaitFor([&] { return done; }));
}

TEST_F(VirtualTimers, DestructorWaitsForACallbackRunningInAnotherThreadsAdvance) {
    Signal signal;
    bool entered = false;
    std::atomic<bool> finished{false};
    auto timer = std::make_unique<OneShotTimer>(10, [&] {
        signal.Notify([&] { entered = true; });
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        finished = true;
    });
    timer->Start();
    // Virtual callbacks run on the thread that calls Advance, so this one sleeps on the advancer
    // while the main thread destroys the timer.
    std::thread advancer([] { TimeSource::Advance(20 * Ms); });
    ASSERT_TRUE(signal.WaitFor([&] { return entered; }));
    // Comes before the join, which would otherwise do the waiting that the destructor is meant to
    // do.
    timer.reset();
    EXPECT_TRUE(finished);
    advancer.join();
}
