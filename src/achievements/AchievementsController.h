#pragma once
// Lifetime counters reach achievement levels. Every counter owner calls CheckAchievement right after
// changing its counter. The levels and their diamond rewards arrive with the achievements panel; until
// then the controller remembers the latest value of every type, which the console shows.
#include <array>
#include <cstdint>
#include <string_view>

namespace game {

enum class AchievementType : int32_t {
    totalGold = 0,
    totalRelicGold = 1,
    topLevel = 2,
    enemiesKilled = 3,
    bossesKilled = 4,
    extraGoldKilled = 5,
    taps = 6,
    criticals = 7,
    restarts = 8,
    timedBonus = 9,
};
constexpr int AchievementTypeCount = 10;
std::string_view AchievementTypeName(AchievementType type);

class AchievementsController {
public:
    void CheckAchievement(double value, AchievementType type);
    double LastValue(AchievementType type) const { return _lastValues[static_cast<int>(type)]; }
    uint64_t CheckCount() const { return _checks; }

private:
    std::array<double, AchievementTypeCount> _lastValues{};
    uint64_t _checks = 0;
};

}  // namespace game
