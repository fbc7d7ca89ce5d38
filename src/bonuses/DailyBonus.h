#pragma once
// One day of the daily login cycle: what it pays and which cycle day it is. The amount is computed when
// the day is offered (the panel opens) and paid as it was then, even if the level has moved since.
#include <cstdint>
#include <string_view>

namespace game {

// The enumerator names also name the entries' pictures ("TexturesPack/DailyBonus/<name>").
enum class DailyBonusType : int32_t { gold = 0, diamonds = 1, relics = 2, autofinger = 3, restart = 4, alotGold = 5 };
std::string_view DailyBonusTypeName(DailyBonusType type);

class DailyBonus {
public:
    DailyBonusType type = DailyBonusType::gold;
    double quantity = 0;
    int32_t day = 1;  // 1 to DailyBonusController::TOTAL_DAYS

    // Pays the reward (currencies, or a stored use of a shop item with its "new" message) and records
    // the collection in the game controller's save record.
    void Grant() const;
};

}  // namespace game
