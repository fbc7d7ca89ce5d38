/*
 * Works out a ship's hit points and gold from its level, takes damage off it, and empties it for
 * reuse. Init sets the figures and ReceiveShot lowers the hit points; at zero it reports through
 * OnDestroy and then gives up the node. Reset and the destructor both go through LeavePlace, so no
 * place of the current GameController keeps pointing at a ship that has gone.
 */
#include "core/Enemy.h"

#include <cmath>

#include "core/Const.h"
#include "core/EnemyPool.h"
#include "core/GameController.h"
#include "engine/Random.h"

namespace game {

engine::Event<> Enemy::OnDestroy;
float Enemy::extraGoldChance = Const::enemyExtraGoldChance;
float Enemy::extraGoldMultiplier = 1.0f;

namespace {
void LeavePlace(const Enemy* e) {
    if (GameController* gc = GameController::Instance)
        for (auto& place : gc->enemyContainers)
            if (place.enemy == e) place.enemy = nullptr;
}
}  // namespace

Enemy::~Enemy() {
    LeavePlace(this);
    if (pool) pool->Forget(*this);
}

void Enemy::Reset() {
    LeavePlace(this);
    maxHitPoints = hitPoints = goldReward = preRelicGoldReward = 0;
    isBoss = isExtraGold = false;
}

void Enemy::Init(int level, bool boss, bool extraGold) {
    isExtraGold = extraGold;
    const double h = GetMaxHP(level);
    const double r = engine::Random::Range(Const::goldMinPercent, Const::goldMaxPercent);
    if (boss) {
        maxHitPoints = h * static_cast<double>(Const::bossHPMultiplier);
        isBoss = true;
        // The boss multiplier is already in maxHitPoints, so it raises the gold by the same
        // factor.
        goldReward = maxHitPoints * r;
        preRelicGoldReward = (level >= 20 && level % 5 == 0) ? PreRelicGoldForLevel(level) : 0;
    } else {
        maxHitPoints = h;
        isBoss = false;
        goldReward = h * r;
        preRelicGoldReward = 0;
        if (extraGold) goldReward = h * r * (static_cast<double>(extraGoldMultiplier) * Const::enemyExtraGoldAmount);
    }
    hitPoints = maxHitPoints;
}

double Enemy::GetMaxHP(int level) {
    return std::pow(static_cast<double>(Const::enemyHPIncrease), level) * static_cast<double>(Const::enemyBaseHP);
}

double Enemy::PreRelicGoldForLevel(int level) {
    if (level < 20) return 0;
    const int x = (level - 20) / 5 + 1;
    // Level 20 gives x = 1 and floor(0 + 1) = 1; level 65 gives x = 10 and floor(10 / 3 + 1) = 4.
    return std::floor(std::log10(static_cast<double>(x)) * x / 3.0 + 1.0);
}

void Enemy::ReceiveShot(double damage) {
    hitPoints -= damage;
    if (hitPoints > 0) return;
    hitPoints = 0;
    OnDestroy.Invoke();
    Destroy();
}

void Enemy::Destroy() {
    if (node) engine::Node::Destroy(node);
}

}  // namespace game
