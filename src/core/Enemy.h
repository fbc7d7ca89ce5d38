#pragma once
// One enemy ship: its hit points and rewards are fixed from its level when it is created, and its
// destruction is reported to the class-wide OnDestroy list (the game controller's kill handler runs first).
// Ships are pooled (EnemyPool): Reset puts one back as it was made, ready for another Init.
#include "common/Pool.h"
#include "engine/Event.h"
#include "engine/Node.h"

namespace game {

class EnemyPool;

class Enemy : public engine::Component, public IPoolable {
public:
    double maxHitPoints = 0;
    double hitPoints = 0;
    double goldReward = 0;
    double preRelicGoldReward = 0;
    bool isBoss = false;
    bool isExtraGold = false;
    // Resource path of the model this enemy was made from (shown by the console and the front end).
    std::string path;
    // The pool the ship returns to; it forgets the ship when the ship is really deleted.
    EnemyPool* pool = nullptr;

    static engine::Event<> OnDestroy;
    static float extraGoldChance;
    static float extraGoldMultiplier;

    // A destroyed ship leaves its place empty.
    ~Enemy() override;
    // Back in the pool: out of its place, no figures (the path stays: it names the ship's template).
    void Reset() override;

    void Init(int level, bool boss, bool extraGold);
    static double GetMaxHP(int level);
    static double PreRelicGoldForLevel(int level);
    // Takes the damage; at 0 hit points invokes OnDestroy and destroys the ship (end of frame).
    void ReceiveShot(double damage);
    void Destroy();
};

}  // namespace game
