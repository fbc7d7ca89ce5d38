#include "services/ServiceIds.h"

#include <array>

namespace game {

namespace {
constexpr std::array<std::string_view, AchievementTypeCount> Names = {
    "total_gold", "total_relic_gold", "top_level", "enemies_killed", "bosses_killed",
    "extra_gold_killed", "taps", "criticals", "restarts", "timed_bonus"};
}

std::string ServiceIds::Achievement(AchievementType type, int level) {
    return "achievement_" + std::string(Names.at(static_cast<size_t>(type))) + "_" + std::to_string(level);
}

bool ServiceIds::LowerIsBetter(std::string_view leaderboardId) { return leaderboardId == leaderboard_reach_to_level_100; }

bool ServiceIds::IsIdentifier(std::string_view id) {
    if (id.empty() || id.size() > 64) return false;
    for (char c : id)
        if (!((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_')) return false;
    return true;
}

}  // namespace game
