#pragma once
// The whole saved game as one record, the versioned envelope it travels in, and the conversions around
// them: the record's JSON (fields in declaration order), the envelope's UTF-16 bytes for the cloud slot,
// and the migration of the oldest format. Date-times are in their 64-bit binary form.
#include <array>
#include <cstdint>
#include <map>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "achievements/AchievementsController.h"
#include "core/Stats.h"
#include "engine/Record.h"

namespace game {

struct SavePowerUp {
    int32_t level = 0;
    int64_t lastUse = 0;
};
SW_RECORD_DECLARE(SavePowerUp)

struct SaveAlly {
    int32_t level = 0;
    std::vector<int32_t> skillLevels;  // 1 for a bought skill, else 0, in skill order
};
SW_RECORD_DECLARE(SaveAlly)

struct SaveRelic {
    int32_t relicType = 0;
    int32_t level = 0;
};
SW_RECORD_DECLARE(SaveRelic)

// One level per achievement type, in the type's order (the map itself is not written).
struct AchievementLevels {
    int32_t totalGold = 0;
    int32_t totalRelicGold = 0;
    int32_t topLevel = 0;
    int32_t enemiesKilled = 0;
    int32_t bossesKilled = 0;
    int32_t extraGoldKilled = 0;
    int32_t taps = 0;
    int32_t criticals = 0;
    int32_t restarts = 0;
    int32_t timedBonus = 0;
};
SW_RECORD_DECLARE(AchievementLevels)

struct SaveData {
    int32_t level = 0;
    int32_t enemiesKilled = 0;
    double gold = 0;
    double relicGold = 0;
    double preRelicGold = 0;
    int32_t diamond = 0;
    int32_t availableRefreshes = 0;
    int64_t lastPlayed = 0;
    double lastDPS = 0;
    int64_t dpsBonusActivated = 0;
    int32_t playerLevel = 0;
    int32_t tutorialPart = 0;
    std::vector<SavePowerUp> powerUps;  // AutoShooter, PlayerDamage, AlliesDamage, IncreaseAlliesSpeed, IncreaseGold, IncreaseCritical
    std::vector<SaveAlly> allies;
    std::vector<SaveRelic> relics;
    std::vector<int32_t> relicsToBuy;
    Stats stats;
    std::map<AchievementType, int32_t> achievementLevelsDictionary;  // not written; see achievementLevels
    AchievementLevels achievementLevels;
    int64_t lastDailyBonus = 0;
    int32_t dailyBonusStreak = 0;
    int64_t autofingerLastUse = 0;
    int32_t autofingerDuration = 0;
    int32_t fastRestartsAmount = 0;
    int32_t lotsOfGoldAmount = 0;
    int32_t autofingerAmount = 0;

    // The map into the record, before writing.
    void SaveAchievementLevels();
    // A new map with all ten types from the record, after reading.
    std::map<AchievementType, int32_t> LoadAchievementLevels() const;
};
SW_RECORD_DECLARE(SaveData)

// The envelope: the format version and the enciphered record in Base64.
struct VersionData {
    int32_t version = 0;
    std::string data;
};
SW_RECORD_DECLARE(VersionData)

namespace savefile {

constexpr int32_t currentVersion = 2;

// The text as UTF-16 code units, little-endian, two bytes each, without byte-order mark or terminator;
// and back (length / 2 characters; an odd last byte is ignored, an unpaired surrogate reads as U+FFFD).
std::vector<uint8_t> GetBytes(std::string_view utf8);
std::string GetString(std::span<const uint8_t> bytes);

// Version-1 records named relic kinds where later ones hold their numbers: every occurrence of each
// name, in enumeration order (so a longer name that contains a shorter one, listed first, goes first),
// becomes its index in names. A name in quotes (a JSON string) becomes the bare number.
std::string MigrateRelicNames(std::string json, std::span<const std::string_view> names);

// The record enciphered with the pass phrase and wrapped in a current-version envelope: the save file's text.
std::string EncodeEnvelope(const SaveData& record, std::string_view passPhrase);
// The reverse: the envelope parsed, its data deciphered, a version-1 record's relic names turned into
// numbers (names in enumeration order), the record parsed. false and why (for the log and the player)
// when any step fails; out is then unchanged.
bool DecodeEnvelope(const std::string& text, std::string_view passPhrase, std::span<const std::string_view> relicNames,
                    SaveData& out, std::string& error);

// The save as one line of text to keep or carry to another machine:
//   "starwake-save:<version>:<Base64 of the envelope text>:<first 16 hex digits of the SHA-256 of all before>"
std::string ExportLine(const std::string& envelopeText, int32_t version);
// The envelope text from such a line (surrounding whitespace ignored); false and a sentence for the
// player when the line is not one, is damaged, or is of a version this game does not read.
bool ImportLine(std::string_view line, std::string& envelopeText, std::string& error);

}  // namespace savefile

}  // namespace game
