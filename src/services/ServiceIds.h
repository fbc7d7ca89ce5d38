#pragma once
// The identifiers the game services know the game's leaderboards by (the achievements' are content:
// AchievementsController::IdentifiersPath). On the desktop identifiers name the entries of each profile's
// record in the cloud folder, so they must stay stable.
#include <string_view>

namespace game {

class ServiceIds {
public:
    // The highest level reached (higher is better) and the time taken to reach level 100 (lower is better).
    static constexpr std::string_view leaderboard_top_level = "leaderboard_top_level";
    static constexpr std::string_view leaderboard_reach_to_level_100 = "leaderboard_reach_to_level_100";

    static bool LowerIsBetter(std::string_view leaderboardId);
    // An identifier a record may hold: 1 to 128 of A-Z, a-z, 0-9, '.', '-' and '_'.
    static bool IsIdentifier(std::string_view id);
};

}  // namespace game
