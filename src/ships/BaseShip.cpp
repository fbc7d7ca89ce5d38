#include "ships/BaseShip.h"

#include <algorithm>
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

int32_t BaseShip::MostLevelsAtOnce() const { return AtEvolution() ? 1 : LevelsToEvolution(); }

bool BaseShip::CanBuyLevels(int amount, double gold) const {
    if (amount < 1 || amount > MostLevelsAtOnce()) return false;
    // One level costs exactly its shown price; the sum's arithmetic could round it a unit away.
    if (amount == 1) return levelUpCost <= gold;
    return SumLevelCost(levelUpPercent, amount, levelUpCost) <= gold;
}

int32_t BaseShip::AffordableLevels(int32_t most, double gold) const {
    const int32_t allowed = std::min(most, MostLevelsAtOnce());
    if (allowed < 1) return 0;
    // The logarithm's count may come out one short or one over: start one above it and step down to
    // the first count the gold really pays for.
    const int32_t estimate = MaxLevelUp(gold);
    int32_t n = estimate < allowed ? estimate + 1 : allowed;
    while (n > 0 && !CanBuyLevels(n, gold)) --n;
    return n;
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
