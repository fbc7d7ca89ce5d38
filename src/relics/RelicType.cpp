/*
 * Converts relic kinds to text and back, with one array of names serving both directions.
 */
#include "relics/RelicType.h"

#include <charconv>

namespace game {

namespace {

// A name's position is its enumerator's value, so the order must match the enumeration; with two
// entries swapped, a stored name would be read back as the other kind.
constexpr std::array<std::string_view, RelicTypeCount> Names = {
    "tapDamage",
    "goldReward",
    "criticalChance",
    "criticalDamage",
    "extraGoldChance",
    "extraGoldAmount",
    "relicGoldStage",
    "enemiesAmount",
    "autoShooterCooldown",
    "alliesDamageCooldown",
    "increaseAlliesSpeedCooldown",
    "increaseCriticalCooldown",
    "increaseGoldCooldown",
    "increasePlayerDamageCooldown",
    "alliesDamageDuration",
    "autoShooterDuration",
    "increaseAlliesSpeedDuration",
    "increaseCriticalDuration",
    "increaseGoldDuration",
    "increasePlayerDamageDuration",
    "alliesDamage",
    "relicGoldFromPRG",
};

}  // namespace

std::string_view RelicTypeName(RelicType type) {
    const auto i = static_cast<int32_t>(type);
    if (i < 0 || i >= RelicTypeCount) return {};
    return Names[static_cast<size_t>(i)];
}

std::optional<RelicType> ParseRelicType(std::string_view text) {
    for (size_t i = 0; i < Names.size(); ++i)
        if (Names[i] == text) return static_cast<RelicType>(i);
    int number = -1;
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), number);
    // The number must fill the whole text: "7" gives enemiesAmount, while "7x", "-1" and "22" give
    // none. Empty text fails in from_chars and also gives none.
    if (ec == std::errc() && end == text.data() + text.size() && number >= 0 && number < RelicTypeCount)
        return static_cast<RelicType>(number);
    return std::nullopt;
}

}  // namespace game
