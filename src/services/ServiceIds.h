#pragma once
// The identifiers the game services know the game's achievements and leaderboards by. On the desktop
// they name the entries of each profile's record in the cloud folder, so they must stay stable.
#include <string>
#include <string_view>

#include "achievements/AchievementsController.h"

namespace game {

class ServiceIds {
public:
    static constexpr int LevelsPerAchievement = 5;
    // The highest level reached (higher is better) and the time taken to reach level 100 (lower is better).
    static constexpr std::string_view leaderboard_top_level = "leaderboard_top_level";
    static constexpr std::string_view leaderboard_reach_to_level_100 = "leaderboard_reach_to_level_100";

    // "achievement_taps_1" ... "achievement_timed_bonus_5": level is 1 to LevelsPerAchievement.
    static std::string Achievement(AchievementType type, int level);
    static bool LowerIsBetter(std::string_view leaderboardId);
    // An identifier a record may hold: 1 to 64 of a-z, 0-9 and '_'.
    static bool IsIdentifier(std::string_view id);
};

}  // namespace game
