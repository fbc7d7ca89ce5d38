#pragma once
// An allied ship: bought with gold (its first level), then levelled like the player's ship, it fires on
// its own at its own rate once active. Every 1000 levels it evolves: that one level costs five times the
// normal price, then its damage jumps by 10^15 while its level factor starts again from 1. It carries
// ten skills that become purchasable at fixed levels.
#include <array>
#include <cstdint>
#include <memory>
#include <vector>

#include "engine/Task.h"
#include "ships/BaseShip.h"
#include "ships/Skill.h"

namespace engine {
class ParticleSystem;
}

namespace game {

class AlliesController;
struct AllyConfig;

class Ally : public BaseShip {
public:
    // The ally level from which skill i can be bought.
    static constexpr std::array<int32_t, 10> levelRequierd = {10, 25, 50, 75, 100, 150, 250, 400, 650, 900};
    static constexpr int32_t evolutionLevels = 1000;
    static constexpr double evolutionDamage = 1e15;
    static constexpr double evolutionPriceFactor = 5;

    Ally();
    // Back to level 0, hidden, with the figures and unbought skills of the configuration entry.
    void Load(const AllyConfig& config);

    // Shown and firing while active; writing true starts a new shooting loop, false hides the ship and
    // ends its loop and pending hits.
    bool Active() const { return active; }
    void Active(bool value);
    float DamageSkillMultiplier() const { return damageSkillMultiplier; }
    void DamageSkillMultiplier(float value);

    void LevelUp(int amount, bool charge) override;
    void RecalculateLevelUpCost() override;
    void RecalculateDamage(bool recalculateTotalDPS) override;
    double GetLevelDPSIncrease(int amount) override;
    double GetUIDamage() override { return GetDPS(); }
    // Bought (level above 0) and at a multiple of 1000 levels.
    bool AtEvolution() const override;

    double GetDamageMultiplier();
    void RecalculateShotsPerSecond(float multiplier);
    double GetDPS() const { return damage * static_cast<double>(shotsPerSecond); }
    double GetOfflineDPS() const;
    // Stops the shot effect and cancels the pending hit; the shooting loop goes on.
    void StopShooting() override;
    bool ShootingLoopRunning() const { return _shootingLoop.IsRunning(); }
    bool HitPending() const { return _pendingHit.IsRunning(); }

    // The owner of the allies: the one that added this ally, else the game controller's.
    AlliesController* Controller() const;
    void Controller(AlliesController* owner) { _controller = owner; }

    // A skill was bought or the skill list changed; the ally window redraws its rows.
    engine::Event<> RefreshSkills;

    // Firing and damage, behind the accessors above.
    float shotsPerSecond = 1;
    float baseShotsPerSecond = 1;
    bool active = false;
    float damageSkillMultiplier = 1;
    float dmgPercent = 0;          // this ally's share of the allies' DPS (for the sound ranking)
    double evolveMultiplier = 1;   // the damage factor of the evolutions reached
    int32_t levelMultiplier = 0;   // levels within the current evolution (1 to 1000)
    std::vector<std::unique_ptr<Skill>> skills;

    // Looks and sound.
    engine::ParticleSystem* levelUpParticles = nullptr;
    float soundVolume = 1;  // set by the sound ranking: the loudest allies are heard

private:
    engine::Task ShootingLoop();
    engine::Task HitTask();

    AlliesController* _controller = nullptr;
    engine::TaskHandle _shootingLoop;
    engine::TaskHandle _pendingHit;
};

}  // namespace game
