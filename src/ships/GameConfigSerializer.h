#pragma once
// The ally configuration: one entry per allied ship (its price, damage, firing rate, picture and its ten
// skills), read once from the text resource "Config/Config" when the game controller is created. The
// scene makes one ally per entry, and every restart loads each ally from its entry again.
#include <cstdint>
#include <string>
#include <vector>

#include "engine/Record.h"
#include "ships/Skill.h"

namespace game {

struct SkillConfig {
    float skillValue = 0;
    SkillType skillType = SkillType::damageMultiplier;
};
SW_RECORD_DECLARE(SkillConfig)

struct AllyConfig {
    int32_t shipIndex = 0;
    double baseDamage = 0;
    std::string imageSpritePath;
    double baseLevelUpCost = 0;
    float shotsPerSecond = 1;
    std::vector<SkillConfig> skillConfig;
};
SW_RECORD_DECLARE(AllyConfig)

struct AllyConfigArray {
    std::vector<AllyConfig> configs;
};
SW_RECORD_DECLARE(AllyConfigArray)

class GameConfigSerializer {
public:
    static constexpr const char* ResourceName = "Config/Config";
    static constexpr int SkillsPerAlly = 10;
    // The game is made for this many allies (the allies tab, the console's ally numbers, the ship names
    // and looks Allies/Ally1 to Allies/Ally20), so the configuration holds exactly this many, with
    // ship indices among 1 to AllyCount.
    static constexpr int AllyCount = 20;

    static std::vector<AllyConfig> allyConfig;

    // Fills allyConfig from the resource. Throws std::runtime_error naming the file and the entry
    // when it is missing or malformed or does not hold AllyCount allies; allyConfig is left as it was then.
    static void Load();
    // Reads and checks a configuration text (of any number of allies); source names it in the error
    // messages.
    static std::vector<AllyConfig> Parse(const std::string& text, const std::string& source);
};

}  // namespace game
