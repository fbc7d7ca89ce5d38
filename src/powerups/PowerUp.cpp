/*
 * Drives a power-up through buying, running and cooling down. The first LevelUp makes it Ready,
 * Use starts the Using task, and that task hands over to CoolDown, or goes back to Unavailable
 * when no level is owned. A run is timed by the stopwatch, which a pause halts; a cooldown is
 * timed by the clock from lastUse, so it also counts time spent outside the program. Awake must
 * come first, because it sets the kind's figures and sizes values before the first description is
 * written.
 */
#include "powerups/PowerUp.h"

#include <cfloat>
#include <cmath>

#include "core/Const.h"
#include "core/CustomDateTime.h"
#include "core/GameController.h"
#include "powerups/AlliesDamage.h"
#include "powerups/AutoShooter.h"
#include "powerups/IncreaseAlliesSpeed.h"
#include "powerups/IncreaseCritical.h"
#include "powerups/IncreaseGold.h"
#include "powerups/PlayerDamage.h"
#include "powerups/Restart.h"

namespace game {

namespace {

int64_t WholeMilliseconds(const engine::DateTime& later, const engine::DateTime& earlier) {
    return (later - earlier).Ticks() / 10000;
}

}  // namespace

std::string_view PowerUp::StateText(StateName state) {
    switch (state) {
        case StateName::Unavailable: return "Unavailable";
        case StateName::Ready: return "Ready";
        case StateName::Using: return "Using";
        case StateName::CoolDown: return "CoolDown";
    }
    return {};
}

void PowerUp::Awake() {
    Initialize();
    stopwatch = engine::Stopwatch();
    state = StateName::Unavailable;
    level = 0;
    values.assign(static_cast<size_t>(valueCount), std::string());
    RecalculateLevelUpCost();
    Refresh();
}

void PowerUp::RecalculateLevelUpCost() {
    // The base is the ship's price growth as the single-precision figure it is, widened. Far levels
    // overflow; the price is held at the largest double so that no display or comparison meets infinity.
    const double growth = static_cast<double>(Const::playerLevelUpCostPercent);
    // The exponent is requiredPlayerLevel + step * level - 1: with a required level of 1 and
    // nothing bought it is 0, so the first level costs 100.
    const double cost = 100.0 * std::pow(growth, static_cast<double>(requiredPlayerLevel) +
                                                     static_cast<double>(Const::powerUpStepLevel) * level - 1.0);
    levelUpCost = std::isfinite(cost) ? cost : DBL_MAX;
}

void PowerUp::LevelUp(bool charge) {
    ++level;
    // Kept aside because the recalculation overwrites levelUpCost with the price of the following
    // level.
    const double price = levelUpCost;
    RecalculateLevelUpCost();
    // A first level bought during a free run leaves Using alone; the task sees the level at its
    // end and starts the cooldown.
    if (level == 1 && state == StateName::Unavailable) state = StateName::Ready;
    if (charge)
        if (GameController* gc = GameController::Instance) gc->Gold(gc->Gold() - price);
    Refresh();
}

void PowerUp::Refresh() {
    RefreshDescription();
    RefreshUI.Invoke();
}

engine::Node* PowerUp::EffectHost() const {
    GameController* gc = GameController::Instance;
    return gc && gc->node ? gc->node : node;
}

void PowerUp::Use(bool userExecute, int customDuration) {
    _coolDownTask.Stop();
    if (userExecute) {
        lastUse = CustomDateTime::NowLocal();
        currentDuration = duration;
        if (state == StateName::Using) return;
    } else {
        if (state == StateName::Using) {
            // The running task rereads currentDuration at each check, so adding to it is enough:
            // 30 seconds plus 10 ends the run at 40, without a second SkillStart.
            currentDuration += customDuration;
            return;
        }
        // lastUse stays as it was, so the cooldown after a free run is still measured from the
        // last user start and may be over at its first check.
        currentDuration = customDuration;
    }
    if (engine::Node* host = EffectHost()) _usingTask = host->StartTask(Using());
}

engine::Task PowerUp::Using() {
    state = StateName::Using;
    stopwatch.Restart();
    SkillStart();
    // The end is noticed only at a check, so a run can go past its duration by about one SkillTick
    // wait.
    while (stopwatch.ElapsedMilliseconds() < static_cast<int64_t>(currentDuration) * 1000)
        co_await engine::WaitForSeconds{SkillTick()};
    SkillEnd();
    _usingTask = {};
    if (level != 0) StartCoolDown();
    else state = StateName::Unavailable;
}

void PowerUp::StartCoolDown() {
    if (node) _coolDownTask = node->StartTask(CoolDown());
}

engine::Task PowerUp::CoolDown() {
    state = StateName::CoolDown;
    for (;;) {
        // Strictly greater: with a cooldown of 60, exactly 60,000 ms still waits and 60,001 ends
        // it.
        if (WholeMilliseconds(CustomDateTime::NowLocal(), lastUse) > static_cast<int64_t>(cooldown) * 1000) {
            state = level != 0 ? StateName::Ready : StateName::Unavailable;
            _coolDownTask = {};
            co_return;
        }
        co_await engine::WaitForSeconds{0.1f};
    }
}

float PowerUp::SkillTick() { return 0.1f; }
void PowerUp::SkillStart() {}
void PowerUp::SkillEnd() {}

float PowerUp::ElapsedTime() {
    if (state == StateName::Using) return static_cast<float>(stopwatch.ElapsedMilliseconds()) / 1000.0f;
    return static_cast<float>((CustomDateTime::NowLocal() - lastUse).TotalSeconds());
}

int64_t PowerUp::RemainingCooldown() const {
    return static_cast<int64_t>(cooldown) * 1000 - WholeMilliseconds(CustomDateTime::NowLocal(), lastUse);
}

void PowerUp::Load(const SavePowerUp& savePowerUp) {
    // Adds to the present level, so it expects a power-up still at level 0; each step also
    // rebuilds the price.
    for (int32_t i = 0; i < savePowerUp.level; ++i) LevelUp(false);
    lastUse = engine::DateTime::FromBinary(savePowerUp.lastUse);
    if (level > 0) StartCoolDown();
}

void PowerUp::Reset(bool) {
    const bool wasUsing = _usingTask.IsRunning() || state == StateName::Using;
    _usingTask.Stop();
    _coolDownTask.Stop();
    _usingTask = {};
    _coolDownTask = {};
    // Undone before Initialize, while the kind still holds the figures the effect ran with.
    if (wasUsing) AbandonEffect();
    Initialize();
    state = StateName::Unavailable;
    level = 0;
    lastUse = engine::DateTime::MinValue();
    stopwatch.Reset();
    RecalculateLevelUpCost();
    Refresh();
}

void PowerUp::OnApplicationPause(bool paused) {
    if (state != StateName::Using) return;
    if (paused) stopwatch.Stop();
    else stopwatch.Start();
}

std::string PowerUp::Figure(double value) { return std::to_string(std::llround(value)); }

std::vector<PowerUp*> PowerUp::ResettablePowerUps() {
    std::vector<PowerUp*> list;
    for (PowerUp* p : std::initializer_list<PowerUp*>{AutoShooter::Instance, PlayerDamage::Instance, AlliesDamage::Instance,
                                                      IncreaseAlliesSpeed::Instance, IncreaseGold::Instance,
                                                      IncreaseCritical::Instance, Restart::Instance})
        if (p) list.push_back(p);
    return list;
}

void PowerUp::ResetAll(bool restarting) {
    for (PowerUp* p : ResettablePowerUps()) p->Reset(restarting);
}

}  // namespace game
