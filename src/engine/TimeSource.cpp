/*
 * Serves monotonic, local and universal time from either the standard clocks or one tick counter,
 * chosen by an atomic flag on each call. In virtual mode local time is the start plus the counter,
 * and universal time is converted from that. Advance hands the timers a function that moves the
 * counter, then moves it to the target itself.
 */
#include "engine/TimeSource.h"

#include <algorithm>
#include <atomic>
#include <chrono>

#include "engine/OneShotTimer.h"

namespace engine {

namespace {

using Ticks100ns = std::chrono::duration<int64_t, std::ratio<1, 10'000'000>>;
constexpr int64_t UnixEpochTicks = 621'355'968'000'000'000;  // 1970-01-01 00:00:00

std::atomic<bool> isVirtual{false};
std::atomic<int64_t> virtualTicks{0};
std::atomic<int64_t> virtualStartLocalTicks{0};

// Timers fire with the clock at their own deadline, so a re-armed timer counts from there.
void MoveVirtualClock(int64_t ticks) {
    // Forward only: a value behind the clock leaves it unchanged.
    if (ticks > virtualTicks.load()) virtualTicks.store(ticks);
}

}  // namespace

int64_t TimeSource::MonotonicTicks() {
    if (isVirtual.load()) return virtualTicks.load();
    return std::chrono::duration_cast<Ticks100ns>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

DateTime TimeSource::LocalNow() {
    if (!isVirtual.load()) return UtcNow().ToLocalTime();
    const int64_t ticks = virtualStartLocalTicks.load() + virtualTicks.load();
    return DateTime(std::min(ticks, DateTime::MaxTicks), DateTimeKind::Local);
}

DateTime TimeSource::UtcNow() {
    if (isVirtual.load()) return LocalNow().ToUniversalTime();
    const auto sinceEpoch = std::chrono::floor<Ticks100ns>(std::chrono::system_clock::now().time_since_epoch());
    return DateTime(UnixEpochTicks + sinceEpoch.count(), DateTimeKind::Utc);
}

void TimeSource::UseVirtual(DateTime startLocal) {
    if (startLocal.Kind() == DateTimeKind::Utc) startLocal = startLocal.ToLocalTime();
    // Must come before the counter is reset: at 500, a deadline of 800 shifts by -500 to 300,
    // still 300 ticks ahead.
    OneShotTimer::ShiftVirtual(-virtualTicks.load());
    virtualTicks.store(0);
    virtualStartLocalTicks.store(startLocal.Ticks());
    // Set last, so a thread that sees the switch from real time also sees the new start.
    isVirtual.store(true);
}

void TimeSource::UseReal() { isVirtual.store(false); }

bool TimeSource::IsVirtual() { return isVirtual.load(); }

void TimeSource::Advance(int64_t ticks) {
    if (!isVirtual.load()) return;
    const int64_t target = virtualTicks.load() + std::max<int64_t>(ticks, 0);
    OneShotTimer::FireVirtual(target, MoveVirtualClock);
    MoveVirtualClock(target);
}

}  // namespace engine
