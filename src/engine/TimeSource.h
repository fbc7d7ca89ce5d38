#pragma once
// Where every clock of the game gets its time. Normally the machine's steady clock and wall clock; in
// headless runs one virtual clock that only the frame loop moves, so that "advance 3600" lets an hour
// pass for stopwatches, the device's local time and the one-shot timers alike.
#include <cstdint>

#include "engine/DateTime.h"

namespace engine {

class TimeSource {
public:
    // Monotonic 100 ns ticks (arbitrary origin). Safe from any thread.
    static int64_t MonotonicTicks();
    // The device's local time (kind Local) and universal time (kind Utc).
    static DateTime LocalNow();
    static DateTime UtcNow();

    // Switch to the virtual clock: monotonic ticks start at 0, the local time at startLocal (a universal
    // start is converted). Timers already armed on the virtual clock keep their remaining time.
    static void UseVirtual(DateTime startLocal);
    static void UseReal();
    static bool IsVirtual();
    // Moves the virtual clock forward and fires the one-shot timers that fall due (on the calling
    // thread, in deadline order). Only meaningful in virtual mode.
    static void Advance(int64_t ticks);
};

}  // namespace engine
