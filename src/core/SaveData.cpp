/*
 * Turns a saved game into text and back. On the way out the achievement map is copied into the
 * record, which becomes JSON, is enciphered and is wrapped with the format version; on the way in
 * the steps run in reverse, with old relic names rewritten between deciphering and parsing. An
 * export line wraps the finished envelope text once more, and importing gives that text back still
 * enciphered, for DecodeEnvelope to open. The UTF-16 conversions stand apart from both paths.
 */
#include "core/SaveData.h"

#include <algorithm>

#include "core/StringCipher.h"
#include "engine/Crypto.h"
#include "engine/RecordJson.h"
#include "engine/Utf8.h"

namespace game {

// A field missing from its list does not reach the JSON: SaveData leaves out
// achievementLevelsDictionary, whose levels travel in achievementLevels instead.
SW_RECORD_DEFINE(SavePowerUp, level, lastUse)
SW_RECORD_DEFINE(SaveAlly, level, skillLevels)
SW_RECORD_DEFINE(SaveRelic, relicType, level)
SW_RECORD_DEFINE(AchievementLevels, totalGold, totalRelicGold, topLevel, enemiesKilled, bossesKilled, extraGoldKilled,
                 taps, criticals, restarts, timedBonus)
SW_RECORD_DEFINE(SaveData, level, enemiesKilled, gold, relicGold, preRelicGold, diamond, availableRefreshes, lastPlayed,
                 lastDPS, dpsBonusActivated, playerLevel, tutorialPart, powerUps, allies, relics, relicsToBuy, stats,
                 achievementLevels, lastDailyBonus, dailyBonusStreak, autofingerLastUse, autofingerDuration,
                 fastRestartsAmount, lotsOfGoldAmount, autofingerAmount)
SW_RECORD_DEFINE(VersionData, version, data)

}  // namespace game

// Compiled once here for every user of the save.
template std::string engine::ToJson<game::SaveData>(const game::SaveData&, bool);
template game::SaveData engine::FromJson<game::SaveData>(const std::string&);
template std::string engine::ToJson<game::VersionData>(const game::VersionData&, bool);
template game::VersionData engine::FromJson<game::VersionData>(const std::string&);

namespace game {

namespace {

// The record's fields in the achievement types' order.
std::array<int32_t*, AchievementTypeCount> Fields(AchievementLevels& a) {
    // The pointers lead into the caller's record and are good only while it lives. Callers index
    // them by the type's number, so this order has to follow AchievementType.
    return {&a.totalGold, &a.totalRelicGold, &a.topLevel, &a.enemiesKilled, &a.bossesKilled,
            &a.extraGoldKilled, &a.taps, &a.criticals, &a.restarts, &a.timedBonus};
}

constexpr uint32_t replacement = 0xfffd;

}  // namespace

void SaveData::SaveAchievementLevels() {
    auto fields = Fields(achievementLevels);
    for (int i = 0; i < AchievementTypeCount; ++i) {
        // A type absent from the map is set to 0, so no level from an earlier fill stays in the
        // record.
        const auto found = achievementLevelsDictionary.find(AchievementType(i));
        *fields[size_t(i)] = found == achievementLevelsDictionary.end() ? 0 : found->second;
    }
}

std::map<AchievementType, int32_t> SaveData::LoadAchievementLevels() const {
    // Fields needs a record it may point into for writing, which a const method cannot give it,
    // hence the copy.
    AchievementLevels copy = achievementLevels;
    const auto fields = Fields(copy);
    std::map<AchievementType, int32_t> levels;
    for (int i = 0; i < AchievementTypeCount; ++i) levels[AchievementType(i)] = *fields[size_t(i)];
    return levels;
}

namespace savefile {

std::vector<uint8_t> GetBytes(std::string_view utf8) {
    std::vector<uint8_t> out;
    // Two bytes per input byte is the upper bound: a stray byte gives one unit, and a four-byte
    // character gives two.
    out.reserve(utf8.size() * 2);
    auto unit = [&](uint32_t u) {
        out.push_back(uint8_t(u & 0xff));
        out.push_back(uint8_t(u >> 8));
    };
    for (size_t i = 0; i < utf8.size();) {
        // A byte that starts no well-formed character stands for U+FFFD.
        const engine::utf8::Character c = engine::utf8::At(utf8, i);
        uint32_t cp = c.length ? c.codePoint : replacement;
        // A malformed byte moves the position by one, so the loop always ends and reading resumes
        // at the very next byte.
        i += c.length ? c.length : 1;
        if (cp >= 0x10000) {
            // Above U+FFFF a character takes a surrogate pair. U+1F600 leaves 0xF600 here: its top
            // bits 0x3D give 0xD83D, its low ten bits 0x200 give 0xDE00, written as 3D D8 00 DE.
            cp -= 0x10000;
            unit(0xd800 | (cp >> 10));
            unit(0xdc00 | (cp & 0x3ff));
        } else {
            unit(cp);
        }
    }
    return out;
}

std::string GetString(std::span<const uint8_t> bytes) {
    std::string out;
    out.reserve(bytes.size() / 2);
    const size_t units = bytes.size() / 2;
    auto at = [&](size_t k) { return uint32_t(bytes[2 * k]) | uint32_t(bytes[2 * k + 1]) << 8; };
    for (size_t k = 0; k < units; ++k) {
        const uint32_t u = at(k);
        // The bound on k + 1 is tested before the next unit is read, so a high surrogate at the
        // very end falls to the replacement branch. The pair D83D DE00 gives 0x10000 + 0xF400 +
        // 0x200 = 0x1F600.
        if (u >= 0xd800 && u <= 0xdbff && k + 1 < units && at(k + 1) >= 0xdc00 && at(k + 1) <= 0xdfff) {
            engine::utf8::Append(out, 0x10000 + ((u - 0xd800) << 10) + (at(k + 1) - 0xdc00));
            ++k;
        } else if (u >= 0xd800 && u <= 0xdfff) {
            engine::utf8::Append(out, replacement);
        } else {
            engine::utf8::Append(out, u);
        }
    }
    return out;
}

std::string MigrateRelicNames(std::string json, std::span<const std::string_view> names) {
    auto replaceAll = [&json](const std::string& from, const std::string& to) {
        // The search goes on behind the inserted number, so text just written is not searched
        // again in the same pass.
        for (size_t at = json.find(from); at != std::string::npos; at = json.find(from, at + to.size()))
            json.replace(at, from.size(), to);
    };
    for (size_t index = 0; index < names.size(); ++index) {
        // An empty name would match at every position. Skipping it still uses up its index, so the
        // names after it keep their numbers.
        if (names[index].empty()) continue;
        const std::string name(names[index]);
        const std::string number = std::to_string(index);
        // A kind written as a JSON string becomes a bare number, which is what the record reads.
        replaceAll("\"" + name + "\"", number);
        // Has to come after the quoted form; the other way round, the quotes would stay and the
        // kind would remain a JSON string. With "B" at index 1, "relicType":"B" becomes
        // "relicType":1.
        replaceAll(name, number);
    }
    return json;
}

std::string EncodeEnvelope(const SaveData& record, std::string_view passPhrase) {
    // Filling the achievement fields changes the record, so it is done on a copy and the caller's
    // stays as it was. The map wins over whatever achievementLevels held.
    SaveData copy = record;
    copy.SaveAchievementLevels();
    return engine::ToJson(VersionData{currentVersion, StringCipher::Encrypt(engine::ToJson(copy), passPhrase)});
}

bool DecodeEnvelope(const std::string& text, std::string_view passPhrase, std::span<const std::string_view> relicNames,
                    SaveData& out, std::string& error) {
    VersionData envelope;
    try {
        envelope = engine::FromJson<VersionData>(text);
    } catch (const std::exception& e) {
        error = std::string("it is not a save envelope (") + e.what() + ")";
        return false;
    }
    // Checked before deciphering, so a save from a newer format is reported as such and not as one
    // that fails to decipher.
    if (envelope.version < 1 || envelope.version > currentVersion) {
        error = "it is of format " + std::to_string(envelope.version) + ", which this game does not read";
        return false;
    }
    std::string json;
    try {
        json = StringCipher::Decrypt(envelope.data, passPhrase);
    } catch (const std::exception& e) {
        error = std::string("it does not decipher (") + e.what() + ")";
        return false;
    }
    // The names are replaced anywhere in the text, not just in relic fields, so this is limited to
    // the one format that needs it.
    if (envelope.version == 1) json = MigrateRelicNames(std::move(json), relicNames);
    try {
        // Parsed into a local and moved to out only once the map is rebuilt too, which is what
        // leaves out unchanged on failure.
        SaveData record = engine::FromJson<SaveData>(json);
        record.achievementLevelsDictionary = record.LoadAchievementLevels();
        out = std::move(record);
    } catch (const std::exception& e) {
        error = std::string("its record does not read (") + e.what() + ")";
        return false;
    }
    return true;
}

namespace {
constexpr std::string_view exportPrefix = "starwake-save:";
constexpr size_t checksumDigits = 16;
// 32 MiB, room enough for a save text of 16 MiB, which takes about 22.4 million characters in
// Base64.
constexpr size_t maxExportBytes = 32u << 20;
}  // namespace

std::string ExportLine(const std::string& envelopeText, int32_t version) {
    const auto* bytes = reinterpret_cast<const uint8_t*>(envelopeText.data());
    std::string line = std::string(exportPrefix) + std::to_string(version) + ":" +
                       engine::crypto::Base64Encode(std::span<const uint8_t>(bytes, envelopeText.size()));
    // The checksum covers the prefix, version and Base64 but not the colon before it; ImportLine
    // cuts its body at the same place.
    return line + ":" + engine::crypto::Sha256Hex(line).substr(0, checksumDigits);
}

bool ImportLine(std::string_view line, std::string& envelopeText, std::string& error) {
    auto isSpace = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; };
    while (!line.empty() && isSpace(line.front())) line.remove_prefix(1);
    while (!line.empty() && isSpace(line.back())) line.remove_suffix(1);
    if (line.size() > maxExportBytes) {
        error = "The text is far too long to be an exported save.";
        return false;
    }
    if (line.substr(0, exportPrefix.size()) != exportPrefix) {
        error = "This is not an exported save: it should start with \"" + std::string(exportPrefix) + "\".";
        return false;
    }
    const size_t last = line.rfind(':');
    // The search starts behind the prefix, which ends in a colon itself. Base64 has no colons, so
    // a whole line has exactly two more; in "starwake-save:2:abcd" both searches stop at position
    // 15, and the line counts as cut short.
    const size_t second = line.find(':', exportPrefix.size());
    if (second == std::string_view::npos || last == second) {
        error = "The exported save is cut short (a part of it is missing).";
        return false;
    }
    const std::string_view versionText = line.substr(exportPrefix.size(), second - exportPrefix.size());
    const std::string_view body = line.substr(0, last);
    const std::string_view checksum = line.substr(last + 1);
    if (checksum != engine::crypto::Sha256Hex(body).substr(0, checksumDigits)) {
        error = "The exported save is damaged (its checksum does not match); copy the whole line again.";
        return false;
    }
    int32_t version = 0;
    // The order matters: at most four characters, all digits, are let through to stoi, so it can
    // neither throw nor overflow, and version is set only then. "0002" is read as 2.
    if (versionText.empty() || versionText.size() > 4 ||
        !std::all_of(versionText.begin(), versionText.end(), [](char c) { return c >= '0' && c <= '9'; }) ||
        (version = std::stoi(std::string(versionText))) < 1 || version > currentVersion) {
        error = "The exported save is of format " + std::string(versionText) + ", which this game does not read.";
        return false;
    }
    const auto envelope = engine::crypto::Base64Decode(line.substr(second + 1, last - second - 1));
    if (!envelope) {
        error = "The exported save is damaged (not Base64).";
        return false;
    }
    envelopeText.assign(envelope->begin(), envelope->end());
    try {
        // The version outside was the one held against the supported range, so the one inside must
        // agree with it.
        if (engine::FromJson<VersionData>(envelopeText).version != version) {
            error = "The exported save is damaged (its format numbers disagree).";
            return false;
        }
    } catch (const std::exception&) {
        error = "The exported save is damaged (no save inside).";
        return false;
    }
    return true;
}

}  // namespace savefile

}  // namespace game
