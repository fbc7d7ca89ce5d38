/*
 * Turns a relic kind into a working object and carries out its effect on the run. A kind's number
 * picks its row in a constant table, and the row's target decides both which class Create builds
 * and which figure Apply changes. The relics keep a reference to their row, which is sound because
 * the table lives as long as the program. Apply receives a number of levels to add on top of what
 * is already there, so the same levels applied twice count twice. Power-up kinds fix their step in
 * seconds when built and reach the live power-up through RelicPowerUps at each use.
 */
#include "relics/RelicKinds.h"

#include <array>
#include <cstdio>

#include "core/Enemy.h"
#include "core/GameController.h"
#include "relics/RelicPowerUps.h"
#include "ships/AlliesController.h"
#include "ships/Player.h"

namespace game {

namespace {

using T = RelicKinds::Target;
using P = RelicKinds::PowerUp;

// Every kind, in enumeration order. Blank figures of the design are the defaults (no limit, pool 0,
// cost 0.5, 1.5, 0).
constexpr std::array<RelicKinds::Figures, RelicTypeCount> Table = {{
    {RelicType::tapDamage, "TapDamageRelicName", "TapDamageRelicDesc", 0.1f, 0, 0, 1, 0, 0, T::playerDamage, P::AutoShooter},
    {RelicType::goldReward, "GoldRelicName", "GoldRelicDesc", 0.1f, 0, 0, 0.5f, 1.5f, 0, T::goldMultiplier, P::AutoShooter},
    {RelicType::criticalChance, "CritChanceRelicName", "CritChanceRelicDesc", 0.01f, 50, 0, 0.5f, 1.5f, 0, T::critChance, P::AutoShooter},
    {RelicType::criticalDamage, "CritDamageRelicName", "CritDamageRelicDesc", 0.1f, 0, 0, 0.5f, 1.5f, 0, T::critDamage, P::AutoShooter},
    {RelicType::extraGoldChance, "ExtraGoldChanceRelicName", "ExtraGoldChanceRelicDesc", 0.01f, 50, 0, 0.5f, 1.5f, 0,
     T::extraGoldChance, P::AutoShooter},
    {RelicType::extraGoldAmount, "ExtraGoldAmountRelicName", "ExtraGoldAmountRelicDesc", 0.1f, 0, 0, 0.5f, 1.5f, 0,
     T::extraGoldMultiplier, P::AutoShooter},
    {RelicType::relicGoldStage, "RelicGoldStageRelicName", "RelicGoldStageRelicDesc", 0.1f, 0, 0, 0.5f, 1.5f, 0,
     T::relicGoldStage, P::AutoShooter},
    {RelicType::enemiesAmount, "FewerEnemiesRelicName", "FewerEnemiesRelicDesc", 1, 5, 0, 1, 5, 1, T::enemiesPerLevel, P::AutoShooter},
    {RelicType::autoShooterCooldown, "AutoShooterCooldownRelicName", "AutoShooterCooldownRelicDesc", 0.1f, 5, 1, 1, 4, 0,
     T::powerUpCooldown, P::AutoShooter},
    {RelicType::alliesDamageCooldown, "AlliesDamageCooldownRelicName", "AlliesDamageCooldownRelicDesc", 0.1f, 5, 1, 1, 4, 0,
     T::powerUpCooldown, P::AlliesDamage},
    {RelicType::increaseAlliesSpeedCooldown, "IncreaseAlliesSpeedCooldownRelicName", "IncreaseAlliesSpeedCooldownRelicDesc", 0.1f, 5,
     1, 1, 4, 0, T::powerUpCooldown, P::IncreaseAlliesSpeed},
    {RelicType::increaseCriticalCooldown, "IncreaseCriticalCooldownRelicName", "IncreaseCriticalCooldownRelicDesc", 0.1f, 5, 1, 1,
     4, 0, T::powerUpCooldown, P::IncreaseCritical},
    {RelicType::increaseGoldCooldown, "IncreaseGoldCooldownRelicName", "IncreaseGoldCooldownRelicDesc", 0.1f, 5, 1, 1, 4, 0,
     T::powerUpCooldown, P::IncreaseGold},
    {RelicType::increasePlayerDamageCooldown, "IncreasePlayerDamageCooldownRelicName", "IncreasePlayerDamageCooldownRelicDesc",
     0.1f, 5, 1, 1, 4, 0, T::powerUpCooldown, P::PlayerDamage},
    {RelicType::alliesDamageDuration, "AlliesDamageDurationRelicName", "AlliesDamageDurationRelicDesc", 0.1f, 0, 1, 1, 4, 0,
     T::powerUpDuration, P::AlliesDamage},
    {RelicType::autoShooterDuration, "AutoShooterDurationRelicName", "AutoShooterDurationRelicDesc", 0.1f, 0, 1, 1, 4, 0,
     T::powerUpDuration, P::AutoShooter},
    {RelicType::increaseAlliesSpeedDuration, "IncreaseAlliesSpeedDurationRelicName", "IncreaseAlliesSpeedDurationRelicDesc", 0.1f, 0,
     1, 1, 4, 0, T::powerUpDuration, P::IncreaseAlliesSpeed},
    {RelicType::increaseCriticalDuration, "IncreaseCriticalDurationRelicName", "IncreaseCriticalDurationRelicDesc", 0.1f, 0, 1, 1, 4,
     0, T::powerUpDuration, P::IncreaseCritical},
    {RelicType::increaseGoldDuration, "IncreaseGoldDurationRelicName", "IncreaseGoldDurationRelicDesc", 0.1f, 0, 1, 1, 4, 0,
     T::powerUpDuration, P::IncreaseGold},
    {RelicType::increasePlayerDamageDuration, "IncreasePlayerDamageDurationRelicName", "IncreasePlayerDamageDurationRelicDesc",
     0.1f, 0, 1, 1, 4, 0, T::powerUpDuration, P::PlayerDamage},
    // The name is the allies-damage power-up's own word.
    {RelicType::alliesDamage, "AlliesDamageName", "AlliesDamageRelicDesc", 0.1f, 0, 0, 1, 0, 0, T::alliesDamage, P::AutoShooter},
    {RelicType::relicGoldFromPRG, "RelicGoldFromPRGName", "RelicGoldFromPRGDesc", 0.1f, 0, 0, 0.5f, 1.5f, 0, T::relicGoldFromPRG,
     P::AutoShooter},
}};

}  // namespace

// The enumerator's value is the row index, and the row's own type is not compared with it, so the
// table must stay in enumeration order: alliesDamage is 20 and must be the 21st row. Values such
// as -1 or 22, which a cast can produce, give null instead of a read past the table.
const RelicKinds::Figures* RelicKinds::Find(RelicType type) {
    const auto i = static_cast<int32_t>(type);
    if (i < 0 || i >= RelicTypeCount) return nullptr;
    return &Table[static_cast<size_t>(i)];
}

std::unique_ptr<Relic> RelicKinds::Create(RelicType type) {
    const Figures* f = Find(type);
    if (!f) return nullptr;
    std::unique_ptr<Relic> relic;
    // Only three targets need a class of their own. A new target falls to StatRelic through the
    // default, and then needs a case in StatRelic::Apply to have any effect.
    switch (f->target) {
        case Target::enemiesPerLevel: relic = std::make_unique<FewerEnemiesRelic>(*f); break;
        case Target::powerUpCooldown: relic = std::make_unique<CooldownRelic>(*f); break;
        case Target::powerUpDuration: relic = std::make_unique<DurationRelic>(*f); break;
        default: relic = std::make_unique<StatRelic>(*f); break;
    }
    // Called here and not in the StatRelic constructor, because a virtual call made while the base
    // is being built would not reach FewerEnemiesRelic's override, and its value would be worded
    // as a percentage.
    relic->RefreshDescription();
    return relic;
}

// ---- The multipliers and chances -----------------------------------------------------------------

StatRelic::StatRelic(const RelicKinds::Figures& figures) : Relic(figures.type), _figures(figures) {
    // The numbers are copied into the relic's own fields, and Apply multiplies by that copy of
    // value. The words, the target and the power-up are still read through the reference, so the
    // figures passed in must outlive the relic.
    value = figures.value;
    maxLevel = figures.maxLevel;
    priority = figures.priority;
    x = figures.x;
    y = figures.y;
    z = figures.z;
}

void StatRelic::RefreshDescription() {
    name.assign(_figures.name);
    description.assign(_figures.description);
    // Worked out from the level at the moment of the call, so this text reflects a later level
    // only after another refresh.
    valueString = PercentString(level);
}

// Adds to the running figure instead of setting it, so a replay of the whole level belongs after
// the run's figures have been reset. Three levels of tapDamage add 3 × 0.1 = 0.3 to the damage
// multiplier, whatever other sources have already put there.
void StatRelic::Apply(int levels) {
    GameController* gc = GameController::Instance;
    // Without a controller nothing is applied at all, not even the extra-gold figures, which are
    // static members of Enemy and would not need one.
    if (!gc) return;
    const float add = static_cast<float>(levels) * value;
    Player* player = gc->player;
    // There is no default, so a compiler that warns about unhandled enumerators can point out a
    // target added later. The player's cases also skip their effect while there is no ship.
    switch (_figures.target) {
        case RelicKinds::Target::playerDamage:
            if (player) player->DamageMultiplier(player->DamageMultiplier() + add);
            break;
        case RelicKinds::Target::goldMultiplier: gc->goldMultiplier += add; break;
        case RelicKinds::Target::critChance:
            if (player) player->BonusCritChance(player->BonusCritChance() + add);
            break;
        case RelicKinds::Target::critDamage:
            if (player) player->BonusCritDamage(player->BonusCritDamage() + add);
            break;
        case RelicKinds::Target::extraGoldChance: Enemy::extraGoldChance += add; break;
        case RelicKinds::Target::extraGoldMultiplier: Enemy::extraGoldMultiplier += add; break;
        case RelicKinds::Target::relicGoldStage: gc->relicGoldStageMultiplier += add; break;
        case RelicKinds::Target::alliesDamage:
            gc->alliesController.DamageRelicMultiplier(gc->alliesController.DamageRelicMultiplier() + add);
            // Has to follow the new multiplier, so that the recalculation starts from the raised
            // value and not the old one.
            gc->alliesController.RecalculateDamage();
            break;
        case RelicKinds::Target::relicGoldFromPRG: gc->relicGoldFromPRGMultiplier += add; break;
        case RelicKinds::Target::enemiesPerLevel:
        case RelicKinds::Target::powerUpCooldown:
        case RelicKinds::Target::powerUpDuration:
            break;  // their own classes
    }
}

// ---- Fewer enemies -------------------------------------------------------------------------------

FewerEnemiesRelic::FewerEnemiesRelic(const RelicKinds::Figures& figures) : StatRelic(figures) {}

void FewerEnemiesRelic::RefreshDescription() {
    StatRelic::RefreshDescription();
    // Replaces the percentage the base has just written with the plain level, since each level
    // stands for one whole enemy: level 3 reads "3".
    valueString = std::to_string(level);
}

std::string FewerEnemiesRelic::IncreaseValueString(int levels) const {
    char text[32];
    // With %g a whole number prints without decimals, so two levels at value 1 read "2" and not
    // "2.000000". The longest result of %g for a float fits easily into the 32 characters.
    std::snprintf(text, sizeof text, "%g", static_cast<double>(static_cast<float>(levels) * value));
    return text;
}

void FewerEnemiesRelic::Apply(int levels) {
    // Subtracts the levels themselves without multiplying by value. The two agree because the
    // table's value for this kind is 1; another figure there would alter the text of
    // IncreaseValueString but not the effect. Nothing is clamped here, so the kind's limit of 5
    // levels is what bounds the loss.
    if (GameController* gc = GameController::Instance) gc->enemiesPerLevel -= levels;
}

// ---- Power-up times ------------------------------------------------------------------------------

CooldownRelic::CooldownRelic(const RelicKinds::Figures& figures) : StatRelic(figures) {
    // Whole-number division: a base of 45 seconds gives a step of 4, so five levels take off 20
    // seconds, and a base under 10 gives a step of 0. If the power-up is not there yet the step
    // stays 0 for this relic's lifetime, even when the power-up appears later.
    if (const RelicPowerUps::Times times = RelicPowerUps::Find(figures.powerUp); times.cooldown)
        discountValue = times.baseCooldown / 10;
}

void CooldownRelic::Apply(int levels) {
    // Writes the power-up's current cooldown and leaves its base alone, so the step stays the same
    // however many levels are applied. The row's 0.1 plays no part in this sum.
    if (const RelicPowerUps::Times times = RelicPowerUps::Find(_figures.powerUp); times.cooldown)
        *times.cooldown -= levels * discountValue;
}

DurationRelic::DurationRelic(const RelicKinds::Figures& figures) : StatRelic(figures) {
    // Taken from the base time and not the current one, so a relic made after other levels have
    // been applied gets the same step. The division rounds down as for the cooldown: 38 seconds
    // give 3.
    if (const RelicPowerUps::Times times = RelicPowerUps::Find(figures.powerUp); times.duration)
        increaseValue = times.baseDuration / 10;
}

void DurationRelic::Apply(int levels) {
    // The power-up is looked up again for each call, so no pointer to it is kept between calls.
    // With a base of 30 seconds, four levels add 4 × 3 = 12.
    if (const RelicPowerUps::Times times = RelicPowerUps::Find(_figures.powerUp); times.duration)
        *times.duration += levels * increaseValue;
}

}  // namespace game
