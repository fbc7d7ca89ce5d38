#pragma once
// The 22 kinds of relic, in the order the market, the save and the pictures know them. The enumerator
// names are also text: the pictures are found by them and old saves store them.
#include <array>
#include <cstdint>
#include <optional>
#include <string_view>

namespace game {

enum class RelicType : int32_t {
    tapDamage = 0,
    goldReward = 1,
    criticalChance = 2,
    criticalDamage = 3,
    extraGoldChance = 4,
    extraGoldAmount = 5,
    relicGoldStage = 6,
    enemiesAmount = 7,
    autoShooterCooldown = 8,
    alliesDamageCooldown = 9,
    increaseAlliesSpeedCooldown = 10,
    increaseCriticalCooldown = 11,
    increaseGoldCooldown = 12,
    increasePlayerDamageCooldown = 13,
    alliesDamageDuration = 14,
    autoShooterDuration = 15,
    increaseAlliesSpeedDuration = 16,
    increaseCriticalDuration = 17,
    increaseGoldDuration = 18,
    increasePlayerDamageDuration = 19,
    alliesDamage = 20,
    relicGoldFromPRG = 21,
};

constexpr int RelicTypeCount = 22;

// The enumerator's name ("tapDamage"); empty for a value outside the enumeration.
std::string_view RelicTypeName(RelicType type);
// The kind of that name, or of that number ("0" to "21"); none for anything else.
std::optional<RelicType> ParseRelicType(std::string_view text);

}  // namespace game
