/*
 * Answers questions about leaderboard identifiers by comparing text alone: one board ranks low
 * values first, and the identifier test accepts ASCII whatever the locale.
 */
#include "services/ServiceIds.h"

#include <algorithm>

namespace game {

bool ServiceIds::LowerIsBetter(std::string_view leaderboardId) { return leaderboardId == leaderboard_reach_to_level_100; }

bool ServiceIds::IsIdentifier(std::string_view id) {
    if (id.empty() || id.size() > 128) return false;
    return std::all_of(id.begin(), id.end(), [](char c) {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '.' || c == '-';
    });
}

}  // namespace game
