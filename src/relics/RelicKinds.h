#pragma once
// The 22 relic kinds. They differ in their figures (effect per level, limit, market pool, cost
// parameters, words) and in the one figure of the run they change, so they come in four classes: a
// kind that adds to a multiplier or chance of the run, the kind that removes enemies from every level,
// and the kinds that shorten a power-up's cooldown or lengthen its active time. The figures of every
// kind are one row of a table (Figures), so a kind is looked up rather than written out.
#include <cstdint>
#include <memory>
#include <string_view>

#include "relics/Relic.h"

namespace game {

class RelicKinds {
public:
    // What a kind changes.
    enum class Target {
        playerDamage,           // the player's ship's damage multiplier
        goldMultiplier,         // gold from enemies
        critChance,             // the player's ship's bonus critical chance
        critDamage,             // the player's ship's bonus critical damage
        extraGoldChance,        // the chance of a treasure ship
        extraGoldMultiplier,    // the gold of a treasure ship
        relicGoldStage,         // relic gold from the level reached, at a restart
        enemiesPerLevel,        // one enemy fewer per level and level of the relic
        powerUpCooldown,        // seconds off a power-up's cooldown
        powerUpDuration,        // seconds on a power-up's active time
        alliesDamage,           // the allies' relic damage multiplier
        relicGoldFromPRG,       // relic gold from pre-relic gold, at a restart
    };

    // The power-ups whose times the relics change.
    enum class PowerUp { AutoShooter, AlliesDamage, IncreaseAlliesSpeed, IncreaseCritical, IncreaseGold, PlayerDamage };

    struct Figures {
        RelicType type;
        std::string_view name;
        std::string_view description;
        float value;
        int32_t maxLevel;
        int32_t priority;
        float x, y, z;
        Target target;
        PowerUp powerUp;  // for the cooldown and duration kinds
    };

    // The row of a kind; null outside the enumeration.
    static const Figures* Find(RelicType type);
    // A new relic of the kind, at level 1; null outside the enumeration. The cooldown and duration
    // kinds take a tenth of their power-up's base time (rounded down) as their step, so the power-ups
    // must exist first.
    static std::unique_ptr<Relic> Create(RelicType type);
};

// Adds value × levels to one multiplier or chance of the run.
class StatRelic : public Relic {
public:
    explicit StatRelic(const RelicKinds::Figures& figures);
    void RefreshDescription() override;

protected:
    void Apply(int levels) override;
    const RelicKinds::Figures& _figures;
};

// One enemy fewer in every level per level (limit 5, so never fewer than 5 enemies).
class FewerEnemiesRelic : public StatRelic {
public:
    explicit FewerEnemiesRelic(const RelicKinds::Figures& figures);
    void RefreshDescription() override;
    std::string IncreaseValueString(int levels) const override;

protected:
    void Apply(int levels) override;
};

// Takes a tenth of a power-up's base cooldown off it per level (limit 5: at most half).
class CooldownRelic : public StatRelic {
public:
    explicit CooldownRelic(const RelicKinds::Figures& figures);
    int32_t discountValue = 0;  // seconds per level

protected:
    void Apply(int levels) override;
};

// Adds a tenth of a power-up's base active time per level, without limit.
class DurationRelic : public StatRelic {
public:
    explicit DurationRelic(const RelicKinds::Figures& figures);
    int32_t increaseValue = 0;  // seconds per level

protected:
    void Apply(int levels) override;
};

}  // namespace game
