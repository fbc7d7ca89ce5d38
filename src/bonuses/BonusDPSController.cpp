/*
 * Keeps a timed damage factor in step with one stored start time. Start and the LastActivation
 * setter both store a time and hand over to Refresh, which switches the factor only when isActive
 * has to change. While active, Refresh is also subscribed to the game controller's refresh action,
 * so it keeps running until the time is out.
 */
#include "bonuses/BonusDPSController.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>

#include "bonuses/TimedBonusType.h"
#include "core/Const.h"
#include "core/CustomDateTime.h"
#include "core/GameController.h"
#include "ui/UIAdBonus.h"
#include "ui/UIController.h"

namespace game {

BonusDPSController::BonusDPSController(GameController& gc) : _gc(gc) {
    if (_gc.uiController) _gc.uiController->UpdateDPSBonusTimer(false, 0);
}

void BonusDPSController::LastActivation(engine::DateTime value) {
    _lastActivation = value;
    Refresh();
}

int BonusDPSController::RemainingSeconds() const {
    // A start of MinValue lies more seconds back than an int holds, so elapsed is capped at
    // 2147483647 first; 14400 - 2147483647 = -2147469247 still fits.
    const double elapsed = std::trunc((CustomDateTime::NowLocal() - _lastActivation).TotalSeconds());
    const double clamped = std::clamp(elapsed, double(std::numeric_limits<int32_t>::min()), double(std::numeric_limits<int32_t>::max()));
    return static_cast<int>(std::clamp(double(DurationSeconds) - clamped, double(std::numeric_limits<int32_t>::min()),
                                       double(std::numeric_limits<int32_t>::max())));
}

void BonusDPSController::Activate() {
    UIAdBonus* panel = UIAdBonus::Instance;
    if (!panel) {
        Start();
        return;
    }
    panel->Show(TimedBonusType::dpsExtra, "TitleDPSBonus", "DescriptionDPSBonus", std::string(Const::BonusDPSText),
                [this](bool watched) {
                    if (watched) Start();
                });
}

void BonusDPSController::Start() {
    // Needed for a restart while active: Refresh then finds isActive already true and leaves the
    // factor alone.
    _gc.DPSBonus(Const::BonusDPS);
    _lastActivation = CustomDateTime::NowLocal();
    Refresh();
}

void BonusDPSController::Refresh() {
    const int r = RemainingSeconds();
    // At exactly 0 neither branch runs, so a running bonus lasts until -1 is seen.
    if (r < 0 && isActive) {
        isActive = false;
        _gc.DPSBonus(1);
        _tick = {};
    } else if (r > 0 && !isActive) {
        isActive = true;
        _gc.DPSBonus(Const::BonusDPS);
        _tick = _gc.RefreshTimerAction.Subscribe(this, &BonusDPSController::Refresh);
    }
    if (_gc.uiController) _gc.uiController->UpdateDPSBonusTimer(isActive, r);
}

}  // namespace game
