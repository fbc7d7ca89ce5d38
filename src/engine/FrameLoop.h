#pragma once
// One frame: input, the game controller's per-frame work, the other per-frame updates, the task phase,
// the end-of-frame phase (end-of-frame tasks such as the message bus, then deferred destroys), drawing.
// Game time is real time times the time scale (0 freezes it); real time ignores the scale. Every caller
// feeds the same fixed step: the headless loop one per frame, the window as many as real time has made
// due (engine::FixedStepAccumulator).
#include <cstdint>

#include "engine/Event.h"

namespace engine {

class FrameLoop {
public:
    // Inline: nearly every per-frame hook asks for the clocks, and a call per question added up.
    static FrameLoop& Instance() {
        static FrameLoop loop;
        return loop;
    }

    float TimeScale() const { return _timeScale; }
    void SetTimeScale(float scale) { _timeScale = scale < 0 ? 0 : scale; }
    int TargetFrameRate() const { return _targetFrameRate; }
    void SetTargetFrameRate(int fps) { _targetFrameRate = fps; }

    // Clocks of the current frame.
    double Time() const { return _gameTime; }              // game seconds since the loop began
    float DeltaTime() const { return _deltaTime; }         // game seconds of this frame
    double RealTime() const { return _realTime; }          // real seconds since the loop began
    float UnscaledDeltaTime() const { return _unscaledDeltaTime; }
    uint64_t FrameCount() const { return _frame; }

    // Per-frame hooks, in frame order.
    Event<> input;
    Event<> earlyUpdate;  // the game controller's per-frame work
    Event<> update;
    Event<> lateUpdate;   // after the task phase (camera and visual sequences that follow the ships)
    Event<> draw;

    // Runs one frame that lasted realDeltaSeconds. A long stall counts as at most a third of a second
    // of game time, so a frozen window does not fast-forward the game.
    void RunFrame(double realDeltaSeconds);

    // Back to frame 0 with zero clocks, scale 1, no hooks (tests).
    void Reset();

private:
    FrameLoop() = default;
    float _timeScale = 1.0f;
    int _targetFrameRate = 45;
    double _gameTime = 0;
    double _realTime = 0;
    float _deltaTime = 0;
    float _unscaledDeltaTime = 0;
    uint64_t _frame = 0;
};

}  // namespace engine
