#include "ships/BaseShip.h"

#include <cmath>

#include "core/Enemy.h"
#include "core/GameController.h"
#include "ships/ShotParticleController.h"

namespace game {

void BaseShip::RecalculateLevelUpCost() { levelUpCost = std::floor(baseLevelUpCost); }

double BaseShip::SumLevelCost(float percent, int levels, double initialCost) {
    const float pMinusOne = percent - 1.0f;  // in single precision, as the prices always were
    const double power = std::pow(static_cast<double>(percent), levels);
    return std::floor((power - 1.0) * initialCost / static_cast<double>(pMinusOne));
}

int BaseShip::MaxLevelUp(double gold) const {
    const float pMinusOne = levelUpPercent - 1.0f;
    const double n = std::log10(gold / levelUpCost * static_cast<double>(pMinusOne) + 1.0) /
                     std::log10(static_cast<double>(levelUpPercent));
    const float asFloat = static_cast<float>(n);
    if (!(asFloat > 0)) return 0;  // also NaN (no gold, no price)
    if (asFloat >= 2147483520.0f) return std::numeric_limits<int32_t>::max();
    return static_cast<int>(std::floor(asFloat));
}

void BaseShip::Refresh() {
    if (!RefreshUI.Empty()) RefreshUI.Invoke();
}

GameController* BaseShip::GameCont() {
    if (!_gameController) _gameController = GameController::Instance;
    return _gameController;
}

void BaseShip::Start() {
    if (GameController* gc = GameCont()) {
        _hitsToController = ShootAction.Subscribe(gc, &GameController::Shoot);
        _preBossStage = gc->PreBossStageAction.Subscribe(this, &BaseShip::StopShooting);
    }
    _enemyDestroyed = Enemy::OnDestroy.Subscribe(this, &BaseShip::StopShooting);
}

void BaseShip::StopShooting() {
    if (shootParticle) shootParticle->Stop();
}

}  // namespace game
