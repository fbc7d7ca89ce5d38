/*
 * Turns the ally configuration text into checked records. Load fetches the text resource, gives it
 * to Parse and replaces the shared list only after Parse has succeeded and the number of allies is
 * right. Parse runs CheckAlly and CheckSkill over the JSON tree before converting it, so the
 * conversion meets keys and types that were already verified. A failed check throws
 * std::runtime_error with the place in the text where it happened.
 */
#include "ships/GameConfigSerializer.h"

#include <cmath>
#include <set>
#include <stdexcept>

#include "common/TemplateList.h"
#include "engine/RecordJson.h"
#include "engine/Resources.h"

namespace game {

// The checks below spell these field names out as JSON keys, so a field renamed here must be
// renamed there too.
SW_RECORD_DEFINE(SkillConfig, skillValue, skillType)
SW_RECORD_DEFINE(AllyConfig, shipIndex, baseDamage, imageSpritePath, baseLevelUpCost, shotsPerSecond, skillConfig)
SW_RECORD_DEFINE(AllyConfigArray, configs)

std::vector<AllyConfig> GameConfigSerializer::allyConfig;

namespace {

using Json = nlohmann::ordered_json;

// The plain-record reader keeps defaults for missing keys; content must not lose a key silently, so
// every key is checked here first.
void Check(bool ok, const std::string& where, const std::string& what) {
    // The message is built before the call even when the check passes, so it must not read a value
    // that the condition is still guarding.
    if (!ok) throw std::runtime_error(where + ": " + what);
}

// The type test has to come first, because get<double> throws on a text value.
bool IsFiniteNumber(const Json& j) { return j.is_number() && std::isfinite(j.get<double>()); }

void CheckSkill(const Json& skill, const std::string& where) {
    Check(skill.is_object(), where, "must be an object with \"skillValue\" and \"skillType\"");
    // Order matters inside the condition: operator[] on a const object needs an existing key, so
    // contains stands to its left.
    Check(skill.contains("skillValue") && IsFiniteNumber(skill["skillValue"]), where, "\"skillValue\" must be a number");
    Check(skill.contains("skillType") && skill["skillType"].is_number_integer(), where,
          "\"skillType\" must be a whole number from 0 to 8");
    // Read in 64 bits so that a large number cannot wrap into the valid range: 4294967296 cut to
    // 32 bits would pass as 0.
    const auto type = skill["skillType"].get<int64_t>();
    Check(type >= 0 && type < SkillTypeCount, where,
          "\"skillType\" " + std::to_string(type) + " is not a skill kind (0 to 8)");
}

void CheckAlly(const Json& ally, const std::string& where) {
    Check(ally.is_object(), where, "must be an object");
    // The index names the ship's look (Allies/Ally<index>) and its name, which exist for 1 to AllyCount.
    constexpr int64_t lastIndex = GameConfigSerializer::AllyCount;
    Check(ally.contains("shipIndex") && ally["shipIndex"].is_number_integer() && ally["shipIndex"].get<int64_t>() >= 1 &&
              ally["shipIndex"].get<int64_t>() <= lastIndex,
          where, "\"shipIndex\" must be a whole number from 1 to " + std::to_string(lastIndex));
    Check(ally.contains("baseDamage") && IsFiniteNumber(ally["baseDamage"]) && ally["baseDamage"].get<double>() > 0, where,
          "\"baseDamage\" must be a number above 0");
    Check(ally.contains("imageSpritePath") && ally["imageSpritePath"].is_string(), where,
          "\"imageSpritePath\" must be a text");
    // BaseShip::RecalculateLevelUpCost rounds down, so a base of 0.9 would give a price of 0, and
    // MaxLevelUp divides by the price.
    Check(ally.contains("baseLevelUpCost") && IsFiniteNumber(ally["baseLevelUpCost"]) &&
              ally["baseLevelUpCost"].get<double>() >= 1,
          where, "\"baseLevelUpCost\" must be a number of at least 1");
    // A rate of 0 would leave the shooting loop waiting forever.
    Check(ally.contains("shotsPerSecond") && IsFiniteNumber(ally["shotsPerSecond"]) &&
              ally["shotsPerSecond"].get<double>() >= 0.01 && ally["shotsPerSecond"].get<double>() <= 100,
          where, "\"shotsPerSecond\" must be a number from 0.01 to 100");
    Check(ally.contains("skillConfig") && ally["skillConfig"].is_array(), where, "\"skillConfig\" must be an array");
    const Json& skills = ally["skillConfig"];
    Check(skills.size() == static_cast<size_t>(GameConfigSerializer::SkillsPerAlly), where,
          "\"skillConfig\" must hold ten skills, not " + std::to_string(skills.size()));
    // The position goes into the place text, so a bad third skill is reported under
    // skillConfig[2].
    for (size_t i = 0; i < skills.size(); ++i) CheckSkill(skills[i], where + " skillConfig[" + std::to_string(i) + "]");
}

}  // namespace

std::vector<AllyConfig> GameConfigSerializer::Parse(const std::string& text, const std::string& source) {
    Json root;
    try {
        root = Json::parse(text);
    } catch (const nlohmann::json::exception& e) {
        throw std::runtime_error(source + ": not valid JSON (" + e.what() + ")");
    }
    Check(root.is_object() && root.contains("configs") && root["configs"].is_array(), source,
          "needs an object with the array \"configs\"");
    const Json& configs = root["configs"];
    Check(!configs.empty(), source, "\"configs\" holds no ally");
    std::set<int64_t> indices;
    for (size_t i = 0; i < configs.size(); ++i) {
        std::string where = source + " configs[" + std::to_string(i) + "]";
        // The index is not checked yet at this point; dump() prints a value of whatever type, so
        // even a wrong one can appear in the message.
        if (configs[i].is_object() && configs[i].contains("shipIndex"))
            where += " (shipIndex " + configs[i]["shipIndex"].dump() + ")";
        CheckAlly(configs[i], where);
        // Runs after CheckAlly, which has proved that the index is a whole number. insert reports
        // false in second when the index is already in the set.
        Check(indices.insert(configs[i]["shipIndex"].get<int64_t>()).second, where,
              "\"shipIndex\" is used by an earlier entry; each ally needs its own name");
    }
    try {
        return root.get<AllyConfigArray>().configs;
    } catch (const nlohmann::json::exception& e) {
        throw std::runtime_error(source + ": " + e.what());
    }
}

void GameConfigSerializer::Load() {
    auto text = TemplateList::Load<TextAsset>(ResourceName);
    if (!text) throw std::runtime_error(std::string("The ally configuration \"") + ResourceName + "\" is missing");
    // The resolved file name serves the error messages only; without one, the resource name stands
    // in.
    const std::string file = engine::Resources::ResolveFile(ResourceName).value_or(ResourceName);
    std::vector<AllyConfig> configs = Parse(text->text, file);
    // Parse has already ensured distinct indices from 1 to AllyCount, so with exactly that many
    // entries each index occurs once.
    Check(configs.size() == static_cast<size_t>(AllyCount), file,
          "\"configs\" holds " + std::to_string(configs.size()) + " allies; the game has " + std::to_string(AllyCount));
    // Kept as the last step: an exception thrown earlier leaves the previous list in place.
    allyConfig = std::move(configs);
}

}  // namespace game
