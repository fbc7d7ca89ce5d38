/*
 * Checks that a save record survives each form it is stored in: JSON text, the versioned and
 * enciphered envelope, UTF-16 bytes and a one-line export. Sample supplies a record with extreme
 * values, which tests write out, read back and compare as JSON text, so fields not named one by
 * one are covered too. Older envelopes have their relic names turned into numbers before the
 * record is parsed. The refusal tests expect an error with a reason, and the last one feeds in
 * randomly damaged envelopes and records.
 */
#include "core/SaveData.h"

#include <gtest/gtest.h>

#include <limits>
#include <random>
#include <nlohmann/json.hpp>

#include "core/StringCipher.h"
#include "engine/Record.h"

namespace {

using game::SaveData;
namespace savefile = game::savefile;

// The values sit at the edges of their types, so a writer that rounds or a reader that narrows
// shows up as a difference. The achievement map stays empty here; tests that need it fill it
// themselves.
SaveData Sample() {
    SaveData s;
    s.level = 212;
    s.enemiesKilled = 7;
    s.gold = 0.1;
    s.relicGold = 1.2345678901234567e300;
    // The smallest positive double, which turns into zero if subnormal numbers are flushed or too
    // few digits are written.
    s.preRelicGold = std::numeric_limits<double>::denorm_min();
    s.diamond = 35;
    s.availableRefreshes = 2;
    s.lastPlayed = std::numeric_limits<int64_t>::min() + 638000000000000000;  // a local date-time: negative
    s.lastDPS = 12345.678;
    s.playerLevel = 2000;
    s.powerUps = {{3, 5}, {0, 0}, {1, -1}, {0, 0}, {2, 9}, {0, 0}};
    s.allies = {{999, {1, 1, 0, 1}}, {4, {}}};
    s.relics = {{2, 7}, {21, 1}};
    s.relicsToBuy = {3, 0, 17};
    // 2^64 - 1 fits neither a signed 64-bit integer nor a double exactly, so reading it through
    // either would change it.
    s.stats.taps = std::numeric_limits<uint64_t>::max();
    s.stats.firstPlayOnline = true;
    s.autofingerDuration = 600;
    s.lotsOfGoldAmount = 4;
    return s;
}

TEST(SaveDataTest, JsonKeepsFieldOrderAndEveryValueExactly) {
    const SaveData s = Sample();
    const std::string text = engine::ToJson(s);
    // ordered_json keeps the keys in the order of the text. The plain json type sorts them, and
    // the comparison below would then say nothing about declaration order.
    const auto j = nlohmann::ordered_json::parse(text);
    std::vector<std::string> keys;
    for (const auto& [key, value] : j.items()) keys.push_back(key);
    const std::vector<std::string> expected = {
        "level", "enemiesKilled", "gold", "relicGold", "preRelicGold", "diamond", "availableRefreshes",
        "lastPlayed", "lastDPS", "dpsBonusActivated", "playerLevel", "tutorialPart", "powerUps", "allies",
        "relics", "relicsToBuy", "stats", "achievementLevels", "lastDailyBonus", "dailyBonusStreak",
        "autofingerLastUse", "autofingerDuration", "fastRestartsAmount", "lotsOfGoldAmount", "autofingerAmount"};
    EXPECT_EQ(keys, expected) << "the map is not written, everything else in declaration order";
    EXPECT_EQ(text.find(' '), std::string::npos) << "no indentation";

    // Plain equality is intended for the doubles: the text has to carry enough digits to give back
    // the same bits, even for 0.1.
    const SaveData back = engine::FromJson<SaveData>(text);
    EXPECT_EQ(back.gold, s.gold);
    EXPECT_EQ(back.relicGold, s.relicGold);
    EXPECT_EQ(back.preRelicGold, s.preRelicGold);
    EXPECT_EQ(back.lastPlayed, s.lastPlayed);
    EXPECT_EQ(back.stats.taps, s.stats.taps);
    EXPECT_EQ(back.allies[0].skillLevels, (std::vector<int32_t>{1, 1, 0, 1}));
    EXPECT_EQ(back.powerUps[2].lastUse, -1);
    EXPECT_EQ(back.relicsToBuy, s.relicsToBuy);
    // Comparing the two texts also covers the fields not checked above, such as the relics and the
    // durations.
    EXPECT_EQ(engine::ToJson(back), text) << "a second round trip changes nothing";
}

TEST(SaveDataTest, MissingFieldsKeepTheirDefaultsAndBadTypesAreRefused) {
    const SaveData partial = engine::FromJson<SaveData>(R"({"level":3,"allies":[{"level":5}]})");
    EXPECT_EQ(partial.level, 3);
    EXPECT_EQ(partial.allies.size(), 1u);
    EXPECT_TRUE(partial.allies[0].skillLevels.empty());
    EXPECT_TRUE(partial.powerUps.empty());
    EXPECT_EQ(partial.gold, 0);

    // In turn: a string for a number, an object for a list, a list for the whole record, and text
    // that breaks off. An exception not derived from std::runtime_error fails the check as well.
    for (const char* bad : {R"({"level":"three"})", R"({"powerUps":{}})", R"([1,2])", R"({"gold":)"})
        EXPECT_THROW(engine::FromJson<SaveData>(bad), std::runtime_error) << bad;
}

// The map itself is not written to JSON, so SaveAchievementLevels has to copy it into the plain
// record before writing, and LoadAchievementLevels rebuilds it after reading. Types that were
// never set come back as entries with level 0, not as gaps.
TEST(SaveDataTest, AchievementMapPassesThroughTheRecordWithAllTypes) {
    SaveData s;
    s.achievementLevelsDictionary = {{game::AchievementType::taps, 3}, {game::AchievementType::timedBonus, 5}};
    s.SaveAchievementLevels();
    EXPECT_EQ(s.achievementLevels.taps, 3);
    EXPECT_EQ(s.achievementLevels.timedBonus, 5);
    EXPECT_EQ(s.achievementLevels.totalGold, 0);

    const SaveData back = engine::FromJson<SaveData>(engine::ToJson(s));
    const auto map = back.LoadAchievementLevels();
    // Has to stop the test on failure, since at() below throws for a missing key.
    ASSERT_EQ(map.size(), size_t(game::AchievementTypeCount));
    EXPECT_EQ(map.at(game::AchievementType::taps), 3);
    EXPECT_EQ(map.at(game::AchievementType::timedBonus), 5);
    EXPECT_EQ(map.at(game::AchievementType::restarts), 0);
}

TEST(SaveDataTest, EnvelopeIsVersionThenData) {
    // The literal 2 below pins currentVersion: raising the constant breaks this check and the
    // envelope prefix check further down.
    game::VersionData v{savefile::currentVersion, "QUJD"};
    EXPECT_EQ(engine::ToJson(v), R"({"version":2,"data":"QUJD"})");
}

TEST(SaveDataTest, CloudBytesAreUtf16LittleEndianAndRoundTrip) {
    // U+20AC is stored low byte first as AC 20. U+1F600 lies above U+FFFF and needs a surrogate
    // pair: less 0x10000 it is 0xF600, whose upper ten bits give D83D and lower ten DE00, hence 3D
    // D8 00 DE.
    EXPECT_EQ(savefile::GetBytes("A\xe2\x82\xac\xf0\x9f\x98\x80"),
              (std::vector<uint8_t>{0x41, 0x00, 0xac, 0x20, 0x3d, 0xd8, 0x00, 0xde}));
    // The last text is a single NUL, built by count because a literal would be read as empty. Its
    // length has to survive, so the conversion cannot stop at a zero.
    for (const std::string& text : {std::string(), std::string(R"({"version":2,"data":"+/=="})"),
                                   std::string("caf\xc3\xa9 \xe4\xb8\xad \xf0\x9f\x9a\x80"), std::string(1, '\0')}) {
        const auto bytes = savefile::GetBytes(text);
        EXPECT_EQ(savefile::GetString(bytes), text);
    }
    // What no text gives: an odd last byte is dropped, a lone surrogate reads as U+FFFD.
    EXPECT_EQ(savefile::GetString(std::vector<uint8_t>{0x41, 0x00, 0x42}), "A");
    // The unit after the lone surrogate must not be swallowed as its other half. The literal is
    // split because A is a hex digit and would extend the escape.
    EXPECT_EQ(savefile::GetString(std::vector<uint8_t>{0x00, 0xd8, 0x41, 0x00}), "\xef\xbf\xbd" "A");
    // Bytes that are not UTF-8 become U+FFFD rather than vanishing.
    EXPECT_EQ(savefile::GetString(savefile::GetBytes("a\xff" "b")), "a\xef\xbf\xbd" "b");
}

TEST(SaveDataTest, VersionOneRelicNamesBecomeTheirNumbers) {
    // Enumeration order, longer names first where one contains another.
    const std::string_view names[] = {"tapDamage", "goldReward", "criticalChance", "criticalDamage",
                                      "alliesDamageCooldown", "alliesDamageDuration", "alliesDamage"};
    const std::string v1 =
        R"({"relics":[{"relicType":"criticalChance","level":3},{"relicType":"alliesDamageDuration","level":1},)"
        R"({"relicType":"alliesDamage","level":2}],"relicsToBuy":["alliesDamageCooldown","tapDamage"]})";
    const std::string migrated = savefile::MigrateRelicNames(v1, names);
    // The number is the name's index in the list, so criticalChance becomes 2 and
    // alliesDamageDuration 5. The quotes round the name have to go too, or the field would still
    // be a string and the parse below would refuse it.
    EXPECT_EQ(migrated, R"({"relics":[{"relicType":2,"level":3},{"relicType":5,"level":1},)"
                        R"({"relicType":6,"level":2}],"relicsToBuy":[4,0]})");
    const SaveData s = engine::FromJson<SaveData>(migrated);
    ASSERT_EQ(s.relics.size(), 3u);
    EXPECT_EQ(s.relics[1].relicType, 5);
    EXPECT_EQ(s.relicsToBuy, (std::vector<int32_t>{4, 0}));
    // Text without relic names comes back unchanged.
    EXPECT_EQ(savefile::MigrateRelicNames(R"({"level":4})", names), R"({"level":4})");
}

}  // namespace

namespace {

TEST(SaveExportTest, OneLineRoundTripsAndRefusesDamageWithAReason) {
    const std::string envelope = R"({"version":2,"data":"c2FsdA=="})";
    const std::string line = game::savefile::ExportLine(envelope, 2);
    EXPECT_EQ(line.rfind("starwake-save:2:", 0), 0u);
    EXPECT_EQ(line.find('\n'), std::string::npos);
    std::string back, error;
    // Blanks before the line and a line break after it are tolerated, and the envelope still comes
    // back byte for byte.
    ASSERT_TRUE(game::savefile::ImportLine("  " + line + "\r\n", back, error)) << error;
    EXPECT_EQ(back, envelope);

    std::string flipped = line;
    // The prefix takes up indexes 0 to 15, so index 20 falls in the payload. The choice between A
    // and B makes sure the character really changes.
    flipped[20] = flipped[20] == 'A' ? 'B' : 'A';
    const struct {
        std::string line;
        std::string reason;
    } cases[] = {
        {flipped, "checksum"},
        {line.substr(0, line.size() - 3), "checksum"},
        {"", "should start with"},
        {"{\"version\":2,\"data\":\"x\"}", "should start with"},
        {"starwake-save:2", "cut short"},
        {game::savefile::ExportLine(envelope, 3), "format 3"},
        {game::savefile::ExportLine(envelope, 1), "disagree"},
        {game::savefile::ExportLine("not json", 2), "no save inside"},
    };
    // The lines made by ExportLine carry a valid checksum, so their refusal has to come from a
    // later check: a format number that is not known, one that differs from the envelope's own
    // version, or a payload that is no envelope.
    for (const auto& c : cases) {
        std::string out = "untouched";
        // Cleared so that the reason left by the previous case cannot satisfy this one.
        error.clear();
        EXPECT_FALSE(game::savefile::ImportLine(c.line, out, error)) << c.line;
        EXPECT_NE(error.find(c.reason), std::string::npos) << error;
    }
}

}  // namespace

namespace {

// The position is the relic's number, so goldReward migrates to 1 and criticalChance to 2.
const std::string_view relicNames[] = {"tapDamage", "goldReward", "criticalChance"};

TEST(SaveEnvelopeTest, EncodesAndDecodesTheWholeRecord) {
    SaveData s = Sample();
    s.achievementLevelsDictionary = {{game::AchievementType::criticals, 4}};
    const std::string text = game::savefile::EncodeEnvelope(s, "passPhrase12");
    EXPECT_EQ(text.rfind(R"({"version":2,"data":")", 0), 0u);

    SaveData back;
    std::string error;
    ASSERT_TRUE(game::savefile::DecodeEnvelope(text, "passPhrase12", relicNames, back, error)) << error;
    // The map was filled without calling SaveAchievementLevels, so the encoder has to do that copy
    // itself. The expected text is made from a copy of the record that has had the call.
    EXPECT_EQ(engine::ToJson(back), engine::ToJson([&] { SaveData c = s; c.SaveAchievementLevels(); return c; }()));
    EXPECT_EQ(back.achievementLevelsDictionary.at(game::AchievementType::criticals), 4);

    // A failed decode must leave the caller's record as it was; level 77 would show a partial
    // overwrite.
    SaveData untouched;
    untouched.level = 77;
    EXPECT_FALSE(game::savefile::DecodeEnvelope(text, "another phrase", relicNames, untouched, error));
    EXPECT_NE(error.find("does not decipher"), std::string::npos) << error;
    EXPECT_EQ(untouched.level, 77);
}

TEST(SaveEnvelopeTest, VersionOneIsMigratedAndUnknownVersionsAreRefused) {
    const std::string v1Record = R"({"level":9,"relics":[{"relicType":"criticalChance","level":3}],"relicsToBuy":["goldReward"]})";
    const std::string v1 = engine::ToJson(game::VersionData{1, game::StringCipher::Encrypt(v1Record, "p")});
    SaveData back;
    std::string error;
    ASSERT_TRUE(game::savefile::DecodeEnvelope(v1, "p", relicNames, back, error)) << error;
    ASSERT_EQ(back.relics.size(), 1u);
    EXPECT_EQ(back.relics[0].relicType, 2);
    EXPECT_EQ(back.relicsToBuy, (std::vector<int32_t>{1}));

    // The same record in a version-2 envelope is read unchanged, so its names do not parse as kinds.
    const std::string v2 = engine::ToJson(game::VersionData{2, game::StringCipher::Encrypt(v1Record, "p")});
    EXPECT_FALSE(game::savefile::DecodeEnvelope(v2, "p", relicNames, back, error));
    EXPECT_NE(error.find("record"), std::string::npos) << error;

    // The record inside is valid, as missing fields take defaults, so the version number alone
    // causes the refusal.
    const std::string v3 = engine::ToJson(game::VersionData{3, game::StringCipher::Encrypt("{}", "p")});
    EXPECT_FALSE(game::savefile::DecodeEnvelope(v3, "p", relicNames, back, error));
    EXPECT_NE(error.find("format 3"), std::string::npos) << error;
}

// Damage anywhere, in the envelope, the Base64, the cipher text or (enciphered afresh) the record, is an
// error with a reason or a record that reads; never a crash (the sanitizers watch the parsers).
TEST(SaveEnvelopeTest, DamagedBytesAreAnErrorNeverACrash) {
    // A fixed seed repeats the same damage on each run, so a failing trial can be reproduced.
    std::mt19937 rng(7);
    const std::string good = game::savefile::EncodeEnvelope(Sample(), "p");
    const std::string record = engine::ToJson(Sample());
    int refused = 0;
    for (int trial = 0; trial < 240; ++trial) {
        // Trials 2, 5, 8 and so on damage the plain record, 80 of the 240; the other 160 damage
        // the finished envelope.
        const bool inRecord = trial % 3 == 2;
        std::string text = inRecord ? record : good;
        const int edits = 1 + int(rng() % 4);
        // An earlier edit can leave the text empty, for instance by cutting it at 0, and the
        // modulo below would then divide by zero.
        for (int e = 0; e < edits && !text.empty(); ++e) {
            const size_t at = rng() % text.size();
            switch (rng() % 4) {
                case 0: text[at] = char(rng()); break;
                case 1: text.erase(at, 1 + rng() % 8); break;
                case 2: text.insert(at, 1, "{}[]\",:0e-9\\"[rng() % 12]); break;
                default: text.resize(at); break;
            }
        }
        // Enciphering after the damage gets it past the cipher, so that it reaches the record
        // parser.
        if (inRecord) text = engine::ToJson(game::VersionData{2, game::StringCipher::Encrypt(text, "p")});
        SaveData out;
        std::string error;
        if (!game::savefile::DecodeEnvelope(text, "p", relicNames, out, error)) {
            EXPECT_FALSE(error.empty());
            ++refused;
        }
    }
    // Not each trial can be refused: changing one digit of the gold, say, still leaves a record
    // that reads.
    EXPECT_GT(refused, 120) << "most damage must be caught";
}

}  // namespace
