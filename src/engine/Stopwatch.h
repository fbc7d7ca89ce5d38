#pragma once
// A monotonic stopwatch over TimeSource (so it follows the virtual clock in headless runs).
#include <cstdint>

#include "engine/DateTime.h"

namespace engine {

class Stopwatch {
public:
    void Start();
    void Stop();
    void Reset();    // stop and zero
    void Restart();  // zero and start
    bool IsRunning() const { return _running; }
    int64_t ElapsedTicks() const;  // 100 ns
    int64_t ElapsedMilliseconds() const;
    TimeSpan Elapsed() const { return TimeSpan(ElapsedTicks()); }
    static Stopwatch StartNew();

private:
    bool _running = false;
    int64_t _startedAt = 0;
    int64_t _accumulated = 0;
};

}  // namespace engine
