#pragma once
// Owner of the allies, held by the game controller: it lists them, sums their damage per second, holds
// the damage and speed factors that skills, relics and power-ups set on all of them, hands a share of
// the DPS to every tap of the player, and ranks the allies' shot sounds so that only the strongest few
// are heard.
#include <vector>

#include "engine/Event.h"

namespace game {

class Ally;

class AlliesController {
public:
    engine::Event<double> AlliesDPSChangeAction;
    std::vector<Ally*> allies;
    std::vector<Ally*> alliesByDamage;
    double totalDps = 0;
    float minSoundAttenuation = 0;
    float damageRelicMultiplier = 1;
    float damagePowerUpMultiplier = 1;
    float damageSkillMultiplier = 1;
    float alliesTapDamageMultiplier = 0;
    float alliesSpeedMultiplier = 1;

    // Writing a damage factor recomputes every ally's damage; the tap share recomputes the totals; the
    // speed factor recomputes every ally's firing rate.
    float DamageRelicMultiplier() const { return damageRelicMultiplier; }
    void DamageRelicMultiplier(float value);
    float DamagePowerUpMultiplier() const { return damagePowerUpMultiplier; }
    void DamagePowerUpMultiplier(float value);
    float DamageSkillMultiplier() const { return damageSkillMultiplier; }
    void DamageSkillMultiplier(float value);
    float AlliesTapDamageMultiplier() const { return alliesTapDamageMultiplier; }
    void AlliesTapDamageMultiplier(float value);
    float AlliesSpeedMultiplier() const { return alliesSpeedMultiplier; }
    void AlliesSpeedMultiplier(float value);

    // Appends to both lists in the given order; ally i is loaded from configuration entry i.
    void AddAlly(Ally* ally);
    void AddAllies(const std::vector<Ally*>& newAllies);

    // Every game reset: the skill and relic factors back to their start, every ally back to level 0.
    void Restart();

    void RecalculateTotalDPS();
    // The total, its listeners, and the player's share of it.
    void RecalculateAlliesDPS();
    void RecalculateDamage();
    void RecalculateShotsPerSecond();

    // What the allies earn while the game is closed: no power-ups, speed boosts or DPS bonus.
    double GetTotalOfflineDPS() const;
    int GetTotalLevels() const;
    std::vector<Ally*> GetAllies() const { return allies; }

    // The strongest active ally plays at full volume, each next one 0.2 quieter, down to silence.
    void AttenuateSounds();
};

}  // namespace game
