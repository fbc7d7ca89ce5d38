/*
 * Keeps the player's damage figures and turns taps into hits. The setters store one factor and
 * recompute what depends on it, so damage, critChance and critDamage are results that the next
 * recalculation overwrites. Shoot plays the effect and starts HitTask, which waits for the
 * effect's hitTime, reads those results and raises ShootAction. The automatic finger is a separate
 * task that calls Shoot in a loop.
 */
#include "ships/Player.h"

#include <cmath>

#include "achievements/AchievementsController.h"
#include "core/Const.h"
#include "core/CustomDateTime.h"
#include "core/GameController.h"
#include "engine/FrameLoop.h"
#include "engine/Random.h"
#include "presentation/SoundController.h"
#include "ships/ShotParticleController.h"

namespace game {

Player::Player() {
    lastShot = engine::DateTime::MinValue();
    level = 1;
    baseDamage = Const::playerBaseDamage;
    baseLevelUpCost = Const::playerBaseLevelUpCost;
    levelUpPercent = Const::playerLevelUpCostPercent;
    baseCritChance = Const::playerBaseCritChance;
    baseCritDamage = Const::playerBaseCritDamage;
    // The recalculations read the base values, so they must follow the assignments above.
    RecalculateLevelUpCost();
    RecalculateDamage(true);
    RecalculateCritChance();
    RecalculateCritDamage();
}

void Player::DamageMultiplier(float value) {
    damageMultiplier = value;
    RecalculateDamage(true);
}

void Player::DamagePowerUpMultiplier(float value) {
    damagePowerUpMultiplier = value;
    RecalculateDamage(true);
}

void Player::AlliesTapDamage(double value) {
    alliesTapDamage = value;
    RecalculateDamage(true);
}

void Player::BonusCritChance(float value) {
    bonusCritChance = value;
    RecalculateCritChance();
}

void Player::BonusCritDamage(float value) {
    bonusCritDamage = value;
    RecalculateCritDamage();
}

// Below the threshold a level adds a flat 1; from the threshold on it multiplies.
double Player::StepDamage(double value) {
    if (value < static_cast<double>(Const::PlayerConstantDamageUp)) return value + 1.0;
    return value * static_cast<double>(Const::playerLevelUpDamagePercent);
}

void Player::LevelUp(int amount, bool charge) {
    // Taken before anything changes, since levelUpCost moves with the level. At a growth of 1.11,
    // two levels from a price of 100 cost 100 + 111 = 211.
    const double price = SumLevelCost(levelUpPercent, amount, levelUpCost);
    GameController* gc = GameCont();
    if (!charge || (gc && price <= gc->Gold())) {
        level += amount;
        // The unrounded base is what grows; only levelUpCost is rounded down. Growing the rounded
        // price would stall small prices: 5 times 1.11 is 5.55, which rounds back to 5.
        baseLevelUpCost *= std::pow(static_cast<double>(levelUpPercent), amount);
        RecalculateLevelUpCost();
        // Stepped level by level because one purchase can cross the threshold where StepDamage
        // changes its rule.
        for (int i = 0; i < amount; ++i) baseDamage = StepDamage(baseDamage);
        RecalculateDamage(true);
        if (charge && gc) gc->Gold(gc->Gold() - price);
    }
    LevelUpAction.Invoke();
}

void Player::RecalculateDamage(bool) {
    // The bonus counts as 1 while no controller exists, which lets the constructor call this
    // method.
    const double bonus = GameController::Instance ? GameController::Instance->DPSBonus() : 1.0;
    damage = (baseDamage + alliesTapDamage) * static_cast<double>(damageMultiplier) *
             static_cast<double>(damagePowerUpMultiplier) * bonus;
    Refresh();
}

double Player::GetLevelDPSIncrease(int amount) {
    double stepped = baseDamage;
    for (int i = 0; i < amount; ++i) stepped = StepDamage(stepped);
    const double bonus = GameController::Instance ? GameController::Instance->DPSBonus() : 1.0;
    // alliesTapDamage is left out because it is the same before and after the levels and cancels
    // in the difference.
    return (stepped - baseDamage) * static_cast<double>(damageMultiplier) * static_cast<double>(damagePowerUpMultiplier) * bonus;
}

void Player::Shoot(bool wasUser) {
    GameController* gc = GameCont();
    if (gc && gc->damageEnabled && node) {
        if (shootParticle) {
            const engine::DateTime now = CustomDateTime::NowLocal();
            // Limits the sound, not the shots: with shots at 0, 30 and 60 ms, it plays at 0 and
            // 60. lastShot therefore moves only when a sound is due.
            if (!audioShot.empty() && (now - lastShot).TotalMilliseconds() > 50) {
                lastShot = now;
                if (SoundController* sound = SoundController::Instance) sound->PlaySound(audioShot, audioShotScale);
            }
            shootParticle->Shoot();
        }
        // Every shot gets its own task, so several hits can be in flight together.
        node->StartTask(HitTask(wasUser));
    }
    // Only a user's tap starts the loop, and the IsRunning test keeps a second one from starting
    // beside it.
    if (wasUser && autoFingerActive && !_autoFinger.IsRunning() && node) _autoFinger = node->StartTask(ExecuteAutoFinger());
}

engine::Task Player::HitTask(bool wasUser) {
    co_await engine::WaitForSeconds{shootParticle ? shootParticle->hitTime : 0.0f};
    GameController* gc = GameCont();
    // Read after the wait, so a multiplier that changed during the flight already counts for this
    // hit.
    double hit = damage;
    if (wasUser && gc) {
        ++gc->stats.taps;
        gc->achievementsController.CheckAchievement(gc->stats.taps, AchievementType::taps);
    }
    const float r = engine::Random::Value();
    const bool critical = r <= critChance;
    if (critical) {
        hit = damage * static_cast<double>(critDamage);
        if (wasUser && gc) {
            ++gc->stats.criticals;
            gc->achievementsController.CheckAchievement(gc->stats.criticals, AchievementType::criticals);
        }
    }
    ShootAction.Invoke(hit, true, critical);
    damageAcumulated += hit;
}

engine::Task Player::ExecuteAutoFinger() {
    for (;;) {
        // The loop has no exit of its own and does not look at autoFingerActive; StopAutoFinger
        // ends it.
        co_await engine::WaitForSeconds{Const::autoFinger};
        Shoot(false);
    }
}

void Player::StopAutoFinger() { _autoFinger.Stop(); }

void Player::RecalculateCritChance() { critChance = baseCritChance + bonusCritChance; }
void Player::RecalculateCritDamage() { critDamage = baseCritDamage + bonusCritDamage; }

// Puts the level, base values and multipliers back before recomputing the results.
// damageAcumulated and a running automatic finger are left as they are.
void Player::Restart() {
    level = 1;
    baseDamage = Const::playerBaseDamage;
    damageMultiplier = 1;
    damagePowerUpMultiplier = 1;
    alliesTapDamage = 0;
    baseCritChance = Const::playerBaseCritChance;
    bonusCritDamage = 0;
    bonusCritChance = 0;
    baseCritDamage = Const::playerBaseCritDamage;
    baseLevelUpCost = Const::playerBaseLevelUpCost;
    levelUpPercent = Const::playerLevelUpCostPercent;
    RecalculateLevelUpCost();
    RecalculateDamage(true);
    RecalculateCritChance();
    RecalculateCritDamage();
    Refresh();
}

void Player::Update() {
    auto& loop = engine::FrameLoop::Instance();
    if (testing10CPS) {
        loop.SetTimeScale(10);
        timeclick += loop.DeltaTime();
        if (timeclick >= 0.05f) {
            timeclick = 0;
            Shoot(true);
        }
    } else if (loop.TimeScale() == 10.0f) {
        // A scale of exactly 10 is taken as left over from the test mode; other scales stay
        // untouched.
        loop.SetTimeScale(1);
    }
}

}  // namespace game
