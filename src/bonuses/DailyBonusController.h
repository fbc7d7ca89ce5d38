#pragma once
// The daily login cycle: once per calendar day of the trusted network clock (local midnight) a bonus
// may be collected. Collecting on consecutive days walks through a fixed cycle of TOTAL_DAYS days;
// missing a day or finishing the cycle starts it again at day 1. The state lives in the game
// controller's save record (the last collection's date and the cycle day collected then).
#include <optional>

#include "bonuses/DailyBonus.h"

namespace game {

class DailyBonusController {
public:
    static constexpr int TOTAL_DAYS = 15;

    // A bonus is due now: network time is known, the tutorial is over and today is a later calendar
    // day than the last collection (a clock that went back makes it false until a later day).
    static bool CheckDailyBonus();
    // Whole calendar days from the last collection to today on the trusted clock (negative when the
    // clock went back); throws std::runtime_error without network time or a game controller.
    static int DaysSinceLastBonus();
    // The cycle day to pay now; throws std::runtime_error("Daily Bonus not available") when none is due.
    static int GetCurrentDailyBonus();
    // The reward of a cycle day, computed now; none for a day outside 1 to TOTAL_DAYS.
    static std::optional<DailyBonus> GetDailyBonus(int day);
    // The gold of a gold day: the most that ten ordinary enemies of the current level pay, with the
    // average gain of treasure ships and the gold multiplier, times factor.
    static double GetGoldReward(double factor);
};

}  // namespace game
