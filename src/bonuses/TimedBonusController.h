#pragma once
// Schedules the timed bonuses: while active, one appears every 110 to 129 seconds of game time after
// the previous appearance, tapped or not. The bonuses ride on the camera pivot, so they cross the view
// wherever the camera is.
#include <functional>
#include <string_view>
#include <vector>

#include "engine/Node.h"
#include "engine/Task.h"

namespace game {

class TimedBonus;

class TimedBonusController : public engine::NodeRecycler {
public:
    static constexpr std::string_view TemplatePath = "TimedBonus/TimedBonus";

    // host runs the scheduling task (the game controller's node); new bonuses hang on the pivot.
    TimedBonusController(engine::TaskHost* host, engine::Node* pivotCameraTransform);
    ~TimedBonusController() override;

    // Scheduling on; fromTutorial also makes one bonus at once. Activating again restarts the wait
    // rather than running a second schedule.
    void Activate(bool fromTutorial);
    // Scheduling off (a game being loaded); nothing when it is not running.
    void Deactivate();
    engine::Task StartBonusTimer();
    // A bonus at the start of its flight (null when the pivot is gone). Its node comes back here when
    // it goes and is flown again later, so a bonus costs no allocation once the first one was made.
    TimedBonus* GenerateBonus();
    void Recycle(engine::Node& node) override;
    // Game seconds until the next bonus appears; negative while scheduling is off.
    double NextIn() const;

    // The wait before an appearance: 120 seconds and a whole number from -10 to 9.
    static int DrawDelay();
    // Replaces DrawDelay (tests pin the wait to an edge).
    std::function<int()> delayDraw;

    bool active = false;
    engine::Node* pivotCameraTransform = nullptr;
    engine::TaskHandle timerCoroutine;

private:
    // A bonus node (the look from its template, the component), not flying yet.
    engine::Node* MakeNode();

    engine::TaskHost* _host = nullptr;
    double _nextAt = 0;  // game time of the next appearance
    std::vector<engine::Node*> _spare;  // bonus nodes back from a flight, inactive under the pivot
};

}  // namespace game
