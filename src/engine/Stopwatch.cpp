/*
 * Measures time as a stored total plus, while running, the ticks since the last start, so stopping
 * and starting again adds up the running spans.
 */
#include "engine/Stopwatch.h"

#include <algorithm>

#include "engine/TimeSource.h"

namespace engine {

void Stopwatch::Start() {
    if (_running) return;
    _startedAt = TimeSource::MonotonicTicks();
    _running = true;
}

void Stopwatch::Stop() {
    if (!_running) return;
    // Must come before the flag is cleared, because ElapsedTicks counts the current span only
    // while running.
    _accumulated = ElapsedTicks();
    _running = false;
}

void Stopwatch::Reset() {
    _running = false;
    _accumulated = 0;
}

void Stopwatch::Restart() {
    _accumulated = 0;
    _startedAt = TimeSource::MonotonicTicks();
    _running = true;
}

int64_t Stopwatch::ElapsedTicks() const {
    if (!_running) return _accumulated;
    // A switch to the virtual clock restarts the monotonic ticks at 0; never run backwards.
    return _accumulated + std::max<int64_t>(TimeSource::MonotonicTicks() - _startedAt, 0);
}

// Whole milliseconds, rounded down.
int64_t Stopwatch::ElapsedMilliseconds() const { return ElapsedTicks() / TimeSpan::TicksPerMillisecond; }

Stopwatch Stopwatch::StartNew() {
    Stopwatch watch;
    watch.Start();
    return watch;
}

}  // namespace engine
