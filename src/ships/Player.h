#pragma once
// The player's own ship: every tap fires it once at the current enemy. Its tap damage grows with its
// level and the multipliers of skills, relics, a power-up and the DPS bonus; each hit may be critical.
// It counts taps and criticals and runs the automatic finger while that power-up is active.
#include "engine/DateTime.h"
#include "engine/Task.h"
#include "ships/BaseShip.h"

namespace game {

class Player : public BaseShip {
public:
    Player();

    // Firing: a tap (wasUser) or the automatic finger; the hit lands after the shot's flight time.
    void Shoot(bool wasUser);
    void StopAutoFinger();
    bool AutoFingerRunning() const { return _autoFinger.IsRunning(); }
    // Per-frame work: the test mode that fires by itself at ten times the game speed.
    void Update();
    void Restart();

    void LevelUp(int amount, bool charge) override;
    void RecalculateDamage(bool recalculateTotalDPS) override;
    double GetLevelDPSIncrease(int amount) override;
    double GetUIDamage() override { return damage; }
    void RecalculateCritChance();
    void RecalculateCritDamage();

    // Multiplier accessors: the setters recalculate the figures that depend on them.
    float DamageMultiplier() const { return damageMultiplier; }
    void DamageMultiplier(float value);
    float DamagePowerUpMultiplier() const { return damagePowerUpMultiplier; }
    void DamagePowerUpMultiplier(float value);
    double AlliesTapDamage() const { return alliesTapDamage; }
    void AlliesTapDamage(double value);
    float BonusCritChance() const { return bonusCritChance; }
    void BonusCritChance(float value);
    float BonusCritDamage() const { return bonusCritDamage; }
    void BonusCritDamage(float value);

    engine::Event<> LevelUpAction;

    // Tap damage and its multipliers (skills, relics, the power-up), behind the accessors above.
    double damageAcumulated = 0;
    float damageMultiplier = 1;
    float damagePowerUpMultiplier = 1;
    double alliesTapDamage = 0;  // the share of the allies' damage added to every tap
    // Critical hits: the base from the ship, the bonus from skills and relics, the sum in force.
    float baseCritChance = 0;
    float critChance = 0;
    float bonusCritChance = 0;
    float baseCritDamage = 0;
    float critDamage = 0;
    float bonusCritDamage = 0;

    // Firing state.
    engine::DateTime lastShot;
    bool testing10CPS = false;  // the test mode of Update
    float timeclick = 0;        // seconds since the test mode last fired
    bool autoFingerActive = false;  // the automatic-finger power-up is running (set by that power-up)

private:
    static double StepDamage(double damage);
    engine::Task HitTask(bool wasUser);
    engine::Task ExecuteAutoFinger();
    engine::TaskHandle _autoFinger;
};

}  // namespace game
