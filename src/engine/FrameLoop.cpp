/*
 * Advances the clocks, then runs hooks, task phases and deferred destroys in a fixed order, each
 * step seeing the clocks already updated.
 */
#include "engine/FrameLoop.h"

#include <algorithm>

#include "engine/Node.h"
#include "engine/Task.h"

namespace engine {

void FrameLoop::RunFrame(double realDeltaSeconds) {
    constexpr double MaximumDelta = 1.0 / 3.0;
    ++_frame;
    _unscaledDeltaTime = static_cast<float>(realDeltaSeconds);
    _realTime += realDeltaSeconds;
    // The cap applies before the scale: a 2 s stall at scale 2 gives 2/3 s, while real time gains
    // the full 2 s.
    _deltaTime = static_cast<float>(std::min(realDeltaSeconds, MaximumDelta) * _timeScale);
    _gameTime += _deltaTime;

    TaskScheduler& tasks = TaskScheduler::Instance();
    tasks.BeginFrame(_frame, _gameTime, _realTime);
    input.Invoke();
    earlyUpdate.Invoke();
    update.Invoke();
    tasks.ResumeTaskPhase();
    lateUpdate.Invoke();
    tasks.ResumeEndOfFramePhase();
    // Runs before draw, so draw hooks come after this frame's destroys.
    Scene::Current().FlushDestroyed(_gameTime);
    draw.Invoke();
}

void FrameLoop::Reset() {
    _timeScale = 1.0f;
    _targetFrameRate = 45;
    _gameTime = _realTime = 0;
    _deltaTime = _unscaledDeltaTime = 0;
    _frame = 0;
    TaskScheduler::Instance().BeginFrame(0, 0, 0);
    input.Clear();
    earlyUpdate.Clear();
    update.Clear();
    lateUpdate.Clear();
    draw.Clear();
}

}  // namespace engine
