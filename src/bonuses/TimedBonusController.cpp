/*
 * Launches timed bonuses from a repeating task and reuses their nodes. StartBonusTimer waits a
 * drawn delay, calls GenerateBonus and loops; GenerateBonus takes a node from _spare or has
 * MakeNode build one, then starts the flight with Awake. MakeNode names this controller as the
 * node's recycler, which is how a finished node reaches Recycle and _spare again.
 */
#include "bonuses/TimedBonusController.h"

#include <glm/vec3.hpp>

#include "bonuses/TimedBonus.h"
#include "common/TemplateList.h"
#include "core/Const.h"
#include "engine/FrameLoop.h"
#include "engine/Log.h"
#include "engine/NodeTemplate.h"
#include "engine/Random.h"

namespace game {

TimedBonusController::TimedBonusController(engine::TaskHost* host, engine::Node* pivot)
    : pivotCameraTransform(pivot), _host(host) {}

TimedBonusController::~TimedBonusController() {
    // The task runs on the host but uses this object's members, so it must end before they do.
    timerCoroutine.Stop();
    // Nodes still in flight must not come back to a controller that is gone.
    if (pivotCameraTransform)
        for (size_t i = 0; i < pivotCameraTransform->ChildCount(); ++i)
            if (pivotCameraTransform->Child(i)->GetComponent<TimedBonus>()) pivotCameraTransform->Child(i)->SetRecycler(nullptr);
}

void TimedBonusController::Recycle(engine::Node& node) { _spare.push_back(&node); }

int TimedBonusController::DrawDelay() { return Const::timedBonusFrecuency + engine::Random::Range(-10, 10); }

void TimedBonusController::Activate(bool fromTutorial) {
    // Set before the task starts: its loop tests this flag first and would end at once on false.
    active = true;
    // The first bonus of a run flies a node made now, so that its appearance minutes into play reads
    // no template and builds nothing.
    if (_spare.empty() && pivotCameraTransform) {
        _spare.reserve(4);
        engine::Node* spare = MakeNode();
        spare->SetActive(false);
        _spare.push_back(spare);
    }
    // This takes the spare made above, leaving _spare empty until a node comes back.
    if (fromTutorial) GenerateBonus();
    timerCoroutine.Stop();
    if (_host) timerCoroutine = _host->StartTask(StartBonusTimer());
}

void TimedBonusController::Deactivate() {
    if (!timerCoroutine.IsRunning()) return;
    timerCoroutine.Stop();
    timerCoroutine = {};
    active = false;
}

engine::Task TimedBonusController::StartBonusTimer() {
    while (active) {
        const int wait = delayDraw ? delayDraw() : DrawDelay();
        // Stored before the wait so that NextIn can count down: at time 500 a wait of 115 gives
        // 615, and at 560 NextIn returns 55.
        _nextAt = engine::FrameLoop::Instance().Time() + wait;
        co_await engine::WaitForSeconds{static_cast<float>(wait)};
        GenerateBonus();
    }
}

double TimedBonusController::NextIn() const {
    if (!active || !timerCoroutine.IsRunning()) return -1;
    return _nextAt - engine::FrameLoop::Instance().Time();
}

TimedBonus* TimedBonusController::GenerateBonus() {
    if (!pivotCameraTransform) return nullptr;
    engine::Node* made = nullptr;
    if (!_spare.empty()) {
        made = _spare.back();
        _spare.pop_back();
        // Active before Awake, which starts the flight task on this node.
        made->SetActive(true);
    } else {
        made = MakeNode();
    }
    made->SetLocalPosition(glm::vec3(-100, 0, 0));
    TimedBonus* bonus = made->GetComponent<TimedBonus>();
    bonus->Awake();
    return bonus;
}

engine::Node* TimedBonusController::MakeNode() {
    engine::Node* made = nullptr;
    if (auto look = TemplateList::Load<engine::NodeTemplate>(TemplatePath)) {
        made = look->Instantiate(pivotCameraTransform);
    } else {
        engine::Log::Error("Timed bonus: the template \"" + std::string(TemplatePath) + "\" is missing; the bonus flies unseen");
        made = pivotCameraTransform->CreateChild("TimedBonus");
    }
    made->SetRecycler(this);
    made->ReserveTasks(1);  // its flight
    // A template may already carry the component; a second one is not added.
    if (!made->GetComponent<TimedBonus>()) made->AddComponent<TimedBonus>();
    return made;
}

}  // namespace game
