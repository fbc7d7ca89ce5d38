#pragma once
// What a timed bonus pays (and, as dpsExtra, the DPS bonus's offer on the same panel). The names also
// name the reward pictures ("TexturesPack/Bonus/<name>").
#include <cstdint>
#include <string_view>

namespace game {

enum class TimedBonusType : int32_t {
    Gold = 0,
    AutoShooter = 1,
    AlliesDamage = 2,
    AlliesSpeed = 3,
    Critical = 4,
    PlayerDamage = 5,
    IncreaseGold = 6,
    Autofinger = 7,
    Diamond = 8,
    dpsExtra = 9,
};
constexpr int TimedBonusTypeCount = 10;

// The enumerator's name; empty for a value outside the enumeration.
std::string_view TimedBonusTypeName(TimedBonusType type);

}  // namespace game
