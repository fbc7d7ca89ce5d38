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
    // Levels and damage, given by each kind of ship.
    virtual void LevelUp(int amount, bool charge) = 0;
    virtual void RecalculateLevelUpCost();
    virtual void RecalculateDamage(bool recalculateTotalDPS) = 0;
    virtual double GetLevelDPSIncrease(int amount) = 0;
    virtual double GetUIDamage() = 0;

    // The price of `levels` levels from `initialCost`, each `percent` times dearer than the one before.
    static double SumLevelCost(float percent, int levels, double initialCost);
    int MaxLevelUp(double gold) const;

    // The purchase rules, kept here so the panels, the buttons and the console all follow the same ones.
    // Whether the next level is an evolution (an ally at level 1000, 2000, ...), bought alone at its
    // fivefold price.
    virtual bool AtEvolution() const { return false; }
    // Levels left before the next evolution (for the player's ship, before the level counter ends).
    int32_t LevelsToEvolution() const { return evolveLevelUp - level; }
    // The most levels one purchase may buy now: never past the next evolution, and an evolution alone.
    int32_t MostLevelsAtOnce() const;
    // Whether one purchase of `amount` levels is allowed now and paid for by gold.
    bool CanBuyLevels(int amount, double gold) const;
    // The most levels, up to `most`, that one purchase is allowed to buy now and gold pays for; 0 when
    // gold does not pay for one.
    int32_t AffordableLevels(int32_t most, double gold) const;
    // Tells the ship's panel to redraw (RefreshUI).
    void Refresh();

    GameController* GameCont();

    // When the ship starts: hits go to the game controller, and the shot effect stops when an enemy is
    // destroyed or the pre-boss stage begins. The ship holds these subscriptions, so a destroyed ship
    // leaves the class-wide enemy list (which outlives a scene) and the controller's lists.
    virtual void Start();
    virtual void StopShooting();

    // Every hit: damage, whether the player's ship fired it, whether it was critical.
    engine::Event<double, bool, bool> ShootAction;
    // The ship's figures changed; its panel redraws.
    engine::Event<> RefreshUI;

    // Identity and looks.
    std::string shipName;
    std::string imageSprite;  // the panel picture
    ShotParticleController* shootParticle = nullptr;
    std::string audioShot;
    float audioShotScale = 1;
    std::string audioExplosion;
    float audioExplosionScale = 1;

    // Level, price and damage.
    int32_t level = 0;
    double damage = 0;
    double baseDamage = 0;
    double baseLevelUpCost = 0;
    double levelUpCost = 0;  // the price of the next level
    float levelUpPercent = 1.11f;  // each level's price over the one before
    int32_t evolveLevelUp = std::numeric_limits<int32_t>::max();  // the level of the next evolution

private:
    GameController* _gameController = nullptr;
    engine::Connection _hitsToController;
    engine::Connection _preBossStage;
    engine::Connection _enemyDestroyed;
};

}  // namespace game
