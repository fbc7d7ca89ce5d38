#include "achievements/AchievementsController.h"

namespace game {

std::string_view AchievementTypeName(AchievementType type) {
    static constexpr std::string_view names[] = {"totalGold", "totalRelicGold", "topLevel", "enemiesKilled",
                                                 "bossesKilled", "extraGoldKilled", "taps", "criticals",
                                                 "restarts", "timedBonus"};
    auto i = static_cast<int>(type);
    return i >= 0 && i < AchievementTypeCount ? names[i] : std::string_view("unknown");
}

void AchievementsController::CheckAchievement(double value, AchievementType type) {
    auto i = static_cast<int>(type);
    if (i < 0 || i >= AchievementTypeCount) return;
    _lastValues[i] = value;
    ++_checks;
}

}  // namespace game
