#pragma once
// Lifetime counters reach achievement levels. Every counter owner calls CheckAchievement right after
// changing its counter; each type has five levels with rising thresholds, and every level reached pays
// diamonds, shows a toast and is reported to the game services. Nothing is granted until the saved
// levels are known (Load, or a new game), so loading the counters never pays anything twice.
#include <array>
#include <cstdint>
#include <map>
#include <string>
#include <string_view>

#include "achievements/AchievementValue.h"
#include "engine/Event.h"

namespace game {

class GameController;
struct Stats;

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
constexpr int AchievementLevelCount = 5;
std::string_view AchievementTypeName(AchievementType type);
// The type of that enumerator name, or false.
bool ParseAchievementType(std::string_view name, AchievementType& type);

class AchievementsController {
public:
    struct AchievementInfo {
        AchievementType type = AchievementType::totalGold;
        std::array<AchievementValue, AchievementLevelCount> thresholds{};
        std::string sprite;       // "TexturesPack/Achievements/<type name>"
        std::string description;  // the text's word; its value slot 0 takes the threshold
        std::array<std::string, AchievementLevelCount> googleCode{};  // game-services identifier per level
    };

    static constexpr std::array<int32_t, AchievementLevelCount> diamondReward = {1, 5, 10, 20, 50};
    static constexpr std::string_view SpritePrefix = "TexturesPack/Achievements/";
    // The game-services identifiers of the fifty levels, per type name.
    static constexpr std::string_view IdentifiersPath = "Config/GameServices";

    // owner: whose statistics the progress reads and whose diamonds the levels pay (none in some tests).
    explicit AchievementsController(GameController* owner = nullptr);

    // Grants every level of the type whose threshold the value has reached. A value of another numeric
    // kind than the type's thresholds is a caller's mistake: it is logged and ignored, never fatal.
    void CheckAchievement(AchievementValue value, AchievementType type);
    // value >= threshold; throws std::invalid_argument("Type mismatch") for values of different kinds.
    static bool Compare(const AchievementValue& value, const AchievementValue& threshold);
    // Pays and announces the type's next level, then raises it.
    void GrantAchievement(AchievementType type);

    int GetLevel(AchievementType type) const;
    // The diamonds the type's next level pays (0 once all five are reached).
    int GetDiamondsAmount(AchievementType type) const;
    const std::string& GetAchievementDescriptionWord(AchievementType type) const;
    const std::string& GetAchievementSprite(AchievementType type) const;
    const AchievementInfo& Info(AchievementType type) const;
    // The next level's threshold, or the last one once all are reached, as the game shows amounts.
    std::string GetAchievementDescriptionValue(AchievementType type) const;
    // "45/100": the counter and the next threshold; empty once all five levels are reached.
    std::string GetAchievementProgress(AchievementType type) const;
    // The statistics counter that a type follows.
    static AchievementValue CounterOf(const Stats& stats, AchievementType type);
    // The next threshold (the last one once all five are reached).
    const AchievementValue& NextThreshold(AchievementType type) const;

    // The saved levels (absent in a save that has none); from then on levels are granted.
    void Load(const std::map<AchievementType, int32_t>* levelsData);
    // Reads the fifty identifiers; throws std::runtime_error naming the file and the entry at fault.
    static std::array<std::array<std::string, AchievementLevelCount>, AchievementTypeCount> ReadIdentifiers();

    std::map<AchievementType, int32_t> achievementLevels;
    std::map<AchievementType, AchievementInfo> achievementsInfo;
    bool initialized = false;

    // Fired as a level is granted, before it is raised, so a toast reads the level being reached.
    engine::Event<AchievementType> AchievementGrantedAction;
    // The game services' seam: the identifier of the level reached and the progress in percent (100).
    // A game-services gateway reports it to the platform; the desktop has none yet.
    engine::Event<const std::string&, double> GrantAchievementAction;

private:
    GameController* _owner;
};

}  // namespace game
