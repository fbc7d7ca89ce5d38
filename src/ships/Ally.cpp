/*
 * Runs an allied ship from its configuration entry through buying, levelling and firing. LevelUp
 * checks the price, updates the level figures and has cost and damage recomputed from them; the
 * owning controller then totals the damage and ranks the sounds. Firing runs apart from this as
 * two tasks on the ship's node: a loop that times the shots and a delayed task that delivers the
 * hit. Load has to come before LevelUp, since it sets the base damage and price.
 */
#include "ships/Ally.h"

#include <algorithm>
#include <cmath>

#include "core/Const.h"
#include "core/GameController.h"
#include "engine/FrameLoop.h"
#include "engine/Log.h"
#include "engine/ParticleSystem.h"
#include "engine/Random.h"
#include "presentation/SoundController.h"
#include "ships/AlliesController.h"
#include "ships/GameConfigSerializer.h"
#include "ships/ShotParticleController.h"

namespace game {

Ally::Ally() {
    levelUpPercent = Const::allyLevelUpCostPercent;
    evolveLevelUp = evolutionLevels;
}

AlliesController* Ally::Controller() const {
    if (_controller) return _controller;
    return GameController::Instance ? &GameController::Instance->alliesController : nullptr;
}

void Ally::Active(bool value) {
    active = value;
    // The old loop is stopped first, so activating twice does not leave two loops firing. A hit in
    // flight is cancelled only when the ship is hidden. Without a node only the flag changes and
    // no loop starts.
    _shootingLoop.Stop();
    if (!value) _pendingHit.Stop();
    if (!node) return;
    node->SetActive(value);  // hiding also ends the tasks running on the ship
    if (!value) return;
    // Room for the loop and the hit in flight, so an ally's first shot of a run allocates nothing.
    node->ReserveTasks(2);
    _shootingLoop = node->StartTask(ShootingLoop());
}

void Ally::DamageSkillMultiplier(float value) {
    damageSkillMultiplier = value;
    RecalculateDamage(true);
}

void Ally::LevelUp(int amount, bool charge) {
    // The price is taken now because the recalculation below overwrites levelUpCost. An
    // unaffordable purchase returns before anything has changed.
    const double price = SumLevelCost(levelUpPercent, amount, levelUpCost);
    GameController* gc = GameCont();
    if (charge && (!gc || price > gc->Gold())) return;
    // This must test the level before it is raised: only the first purchase starts the ship.
    if (amount != 0 && level == 0) Active(true);
    level += amount;
    // The next multiple of 1000 above the level: 999 gives 1000, while 1000 already gives 2000.
    evolveLevelUp = level + evolutionLevels - level % evolutionLevels;
    baseLevelUpCost *= std::pow(static_cast<double>(levelUpPercent), amount);

    // The level within the current evolution runs 1..1000: level 1000 is still the first evolution at
    // its strongest, and level 1001 the second one starting again from 1.
    int evolutions = static_cast<int>(std::floor(static_cast<float>(level) / static_cast<float>(evolutionLevels)));
    // Level 1000 first yields 1 evolution and a remainder of 0, corrected to 0 evolutions and
    // 1000, so the damage factor stays 1. Level 1001 yields 1 and 1, a factor of 10^15.
    levelMultiplier = level % evolutionLevels;
    if (levelMultiplier == 0 && level >= 1) {
        --evolutions;
        levelMultiplier = evolutionLevels;
    }
    evolveMultiplier = std::pow(evolutionDamage, evolutions);

    RecalculateLevelUpCost();
    RecalculateDamage(true);
    if (charge) {
        gc->Gold(gc->Gold() - price);
        if (levelUpParticles) levelUpParticles->Play();
        else engine::Log::Error(shipName + " No tiene partículas de levelUp");
    }
    if (AlliesController* allies = Controller()) allies->AttenuateSounds();
}

bool Ally::AtEvolution() const { return level > 0 && level % evolutionLevels == 0; }

void Ally::RecalculateLevelUpCost() {
    // Rounding and the evolution surcharge touch only the displayed cost. The base stays unrounded
    // and without surcharge, so neither carries over into later levels.
    levelUpCost = std::floor(baseLevelUpCost);
    if (AtEvolution()) levelUpCost *= evolutionPriceFactor;
}

double Ally::GetDamageMultiplier() {
    const AlliesController* allies = Controller();
    float m = damageSkillMultiplier;
    if (allies)
        m = (allies->damagePowerUpMultiplier * allies->damageSkillMultiplier) * allies->damageRelicMultiplier *
            damageSkillMultiplier;
    const double bonus = GameController::Instance ? GameController::Instance->DPSBonus() : 1.0;
    return evolveMultiplier * static_cast<double>(m) * bonus;
}

void Ally::RecalculateDamage(bool recalculateTotalDPS) {
    // At level 0 the level factor is 0, so an ally not yet bought adds nothing to the total.
    damage = GetDamageMultiplier() * (baseDamage * static_cast<double>(levelMultiplier));
    if (recalculateTotalDPS)
        if (AlliesController* allies = Controller()) allies->RecalculateAlliesDPS();
    Refresh();
}

double Ally::GetLevelDPSIncrease(int amount) {
    // Damage is linear in the level factor, so the gain is counted per level, with the current
    // evolution's factor used for the whole amount.
    return static_cast<double>(amount) * baseDamage * GetDamageMultiplier() * static_cast<double>(shotsPerSecond);
}

double Ally::GetOfflineDPS() const {
    const AlliesController* allies = Controller();
    const double shared = allies ? static_cast<double>(allies->damageSkillMultiplier) * static_cast<double>(allies->damageRelicMultiplier)
                                 : 1.0;
    return evolveMultiplier * (baseDamage * static_cast<double>(levelMultiplier) * shared * static_cast<double>(damageSkillMultiplier)) *
           static_cast<double>(baseShotsPerSecond);
}

void Ally::RecalculateShotsPerSecond(float multiplier) {
    // Scaling from the base rate keeps repeated changes from compounding. A running loop takes up
    // the new rate when it times its next shot.
    shotsPerSecond = baseShotsPerSecond * multiplier;
    if (AlliesController* allies = Controller()) allies->RecalculateAlliesDPS();
    Refresh();
}

// The ship is hidden before its figures are replaced, which ends the loop and the pending hit. The
// level-up cost must be ready before the skills, whose prices derive from it.
void Ally::Load(const AllyConfig& config) {
    Active(false);
    level = 0;
    levelMultiplier = 0;
    dmgPercent = 0;
    damageSkillMultiplier = 1;
    evolveMultiplier = 1;
    evolveLevelUp = evolutionLevels;
    shipName = "AllyName" + std::to_string(config.shipIndex);
    baseDamage = config.baseDamage;
    imageSprite = config.imageSpritePath;
    baseLevelUpCost = config.baseLevelUpCost;
    shotsPerSecond = config.shotsPerSecond;
    baseShotsPerSecond = config.shotsPerSecond;
    RecalculateLevelUpCost();

    skills.clear();
    const size_t count = std::min(config.skillConfig.size(), levelRequierd.size());
    for (size_t i = 0; i < count; ++i) {
        const SkillConfig& sc = config.skillConfig[i];
        const int32_t required = levelRequierd[i];
        // With a level-up cost of 100 and a levelUpPercent of 1.1, a skill required at level 10
        // costs 500 * 1.1^10, about 1297.
        const double cost = levelUpCost * 5.0 * std::pow(static_cast<double>(levelUpPercent), required);
        if (auto skill = Skill::Create(sc.skillType, this, required, cost, sc.skillValue)) skills.push_back(std::move(skill));
    }
    RecalculateDamage(true);
    RefreshSkills.Invoke();
}

void Ally::StopShooting() {
    BaseShip::StopShooting();
    _pendingHit.Stop();
}

// Needs a firing rate above zero, as the waits divide by it.
engine::Task Ally::ShootingLoop() {
    auto& loop = engine::FrameLoop::Instance();
    // Allies bought together must not fire in step.
    double nextShot = loop.Time() + static_cast<double>(engine::Random::Range(0.0f, 1.0f / shotsPerSecond));
    co_await engine::WaitForSeconds{static_cast<float>(nextShot - loop.Time())};
    for (;;) {
        if (!active) co_return;
        GameController* gc = GameCont();
        // Without a listener, or with damage switched off, the shot is skipped but the timing
        // carries on.
        if (!ShootAction.Empty() && gc && gc->damageEnabled) {
            if (shootParticle) {
                shootParticle->Shoot();
                if (!audioShot.empty() && soundVolume > 0)
                    if (SoundController* sound = SoundController::Instance) sound->PlaySound(audioShot, soundVolume * audioShotScale);
            }
            // The hit waits in its own task, so the flight time does not delay the next shot.
            _pendingHit = node->StartTask(HitTask());
        }
        // The next shot is timed from this one, not from the frame that woke us, so frame rounding does
        // not slow the rate down; a rate above the frame rate fires once per frame.
        nextShot = std::max(nextShot + 1.0 / static_cast<double>(shotsPerSecond), loop.Time());
        co_await engine::WaitForSeconds{static_cast<float>(nextShot - loop.Time())};
    }
}

engine::Task Ally::HitTask() {
    co_await engine::WaitForSeconds{shootParticle ? shootParticle->hitTime : 0.0f};
    if (!audioExplosion.empty() && soundVolume > 0)
        if (SoundController* sound = SoundController::Instance) sound->PlaySound(audioExplosion, soundVolume * audioExplosionScale);
    // Damage is read when the hit lands, so a level gained during the flight already counts.
    ShootAction.Invoke(damage, false, false);
}

}  // namespace game
