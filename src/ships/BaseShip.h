#pragma once
// The base of every ship that fights for the player: level and price, damage figures, the hit callback,
// the shot effect and sounds. It also fixes the price arithmetic that every level purchase uses.
#include <cstdint>
#include <limits>
#include <string>

#include "engine/Event.h"
#include "engine/Node.h"

namespace game {

class GameController;
class ShotParticleController;

class BaseShip : public engine::Component {
public:
    std::string shipName;
    int32_t level = 0;
    double damage = 0;
    double baseDamage = 0;
    std::string imageSprite;
    double baseLevelUpCost = 0;
    double levelUpCost = 0;
    float levelUpPercent = 1.11f;
    int32_t evolveLevelUp = std::numeric_limits<int32_t>::max();
    engine::Event<double, bool, bool> ShootAction;
    ShotParticleController* shootParticle = nullptr;
    engine::Event<> RefreshUI;
    std::string audioShot;
    float audioShotScale = 1;
    std::string audioExplosion;
    float audioExplosionScale = 1;

    virtual void LevelUp(int amount, bool charge) = 0;
    virtual void RecalculateLevelUpCost();
    virtual void RecalculateDamage(bool recalculateTotalDPS) = 0;
    virtual double GetLevelDPSIncrease(int amount) = 0;
    virtual double GetUIDamage() = 0;

    static double SumLevelCost(float percent, int levels, double initialCost);
    int MaxLevelUp(double gold) const;
    void Refresh();

    GameController* GameCont();

    // When the ship starts: hits go to the game controller, and the shot effect stops when an enemy is
    // destroyed or the pre-boss stage begins. The ship holds these subscriptions, so a destroyed ship
    // leaves the class-wide enemy list (which outlives a scene) and the controller's lists.
    virtual void Start();
    virtual void StopShooting();

private:
    GameController* _gameController = nullptr;
    engine::Connection _hitsToController;
    engine::Connection _preBossStage;
    engine::Connection _enemyDestroyed;
};

}  // namespace game
