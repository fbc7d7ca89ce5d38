/*
 * Moves the virtual clock, then runs the frame loop, once for each requested frame.
 */
#include "console/FixedStepLoop.h"

#include <cmath>

#include "engine/FrameLoop.h"
#include "engine/TimeSource.h"

namespace game {

void FixedStepLoop::Run(long frames) {
    for (long i = 0; i < frames; ++i) {
        ++_frame;
        // Rounding from the total frame count keeps errors from adding up: at 45 fps the readings
        // are 222222, 444444, 666667.
        const auto now = static_cast<int64_t>(std::llround(static_cast<double>(_frame) * 1e7 / _fps));
        engine::TimeSource::Advance(now - _ticks);
        _ticks = now;
        engine::FrameLoop::Instance().RunFrame(Step());
    }
}

}  // namespace game
