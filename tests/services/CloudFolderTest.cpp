/*
 * Exercises CloudFolder on real files in temporary folders, covering player records, saved games
 * with their metadata and covers, and conflict copies left by sync tools. Sound files are mostly
 * written through the class, damaged or foreign ones straight to disk with WriteFile, so that the
 * reading side meets content the writing side did not produce. The folder is then listed or read
 * back, and results are compared with the bytes put in. Skipped files must also be named in the
 * log, so a LogCapture has to exist before the listing call.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <nlohmann/json.hpp>

#include "ServicesTestSupport.h"
#include "services/CloudFolder.h"
#include "support/Files.h"

namespace {

namespace fs = std::filesystem;
using game::CloudFolder;
using game::PlayerRecord;
using game::SavedGameMetadata;
using services_test::LogCapture;
using services_test::TempFolder;
using testing_support::ReadFile;
using testing_support::WriteFile;

// Sixteen hex digits, the same shape as the ids of the damaged records. A player's file is named
// after the id, here 00000000000000aa.json.
constexpr const char* GoodId = "00000000000000aa";

// Builds a record by plain joining, with no escaping, so callers can inject malformed content. The
// name is passed as raw JSON and must bring its own quotes: "\"Boris\"" gives a string, while "7"
// gives a number.
std::string PlayerJson(const std::string& id, const std::string& nameJson, const std::string& scores = R"({"leaderboard_top_level": 12})",
                       const std::string& achievements = "{}") {
    return R"({"format": 1, "id": ")" + id + R"(", "name": )" + nameJson + R"(, "scores": )" + scores +
           R"(, "achievements": )" + achievements + "}";
}

// Only the eight-byte PNG signature is real; the rest is filler and would not decode as an image.
std::vector<uint8_t> Png() {
    const std::string bytes = std::string("\x89PNG\r\n\x1a\n", 8) + "picture";
    return {bytes.begin(), bytes.end()};
}

// The level here goes into the metadata only and is independent of the level inside the save's
// bytes, so each caller has to keep the two in step.
SavedGameMetadata Slot(const std::string& name, int level) {
    SavedGameMetadata m;
    m.fileName = name;
    m.level = level;
    m.playedTimeMs = 5000;
    m.description = "Saved at 2026-12-24 10:00:00";
    m.savedAt = 42;
    m.machine = "machine-a";
    m.profile = "Ana";
    return m;
}

TEST(CloudFolderTest, PlayerRecordsRoundTripAndDamagedOnesAreSkippedWithTheirFileNamed) {
    TempFolder temp;
    CloudFolder cloud(temp.Path().string());
    // Cyrillic and Latin-1 letters are drawn.
    const PlayerRecord good{GoodId, "Ана Ló", {{"leaderboard_top_level", 40}}, {{"starwake.achievement.taps.1", 100}}};
    std::string error;
    ASSERT_TRUE(cloud.WritePlayer(good, error)) << error;

    // The id doubles as the file name, and what is printed when the expectation for that case
    // fails.
    struct Case {
        const char* what;
        std::string id;
        std::string content;
    };
    // The name alone fills the permitted file size, so the surrounding JSON is certain to push the
    // file over the limit.
    const std::string bigName = "\"" + std::string(CloudFolder::MaxPlayerFileBytes, 'x') + "\"";
    // Each entry is meant to break one thing. The truncated record keeps 40 characters, which ends
    // right after the comma behind the id, before any name. In the bad UTF-8 case C3 announces a
    // continuation byte but 28 is a plain parenthesis. The emoji is valid UTF-8, so only the
    // drawable-letters rule can reject it. The achievement case passes empty scores just to reach
    // the last argument with 250.
    const std::vector<Case> cases = {
        {"truncated", "00000000000000b1", PlayerJson("00000000000000b1", "\"Boris\"").substr(0, 40)},
        {"oversize", "00000000000000b2", PlayerJson("00000000000000b2", bigName)},
        {"bad UTF-8 in the name", "00000000000000b3", PlayerJson("00000000000000b3", "\"Bo\xC3\x28ris\"")},
        {"a control character in the name", "00000000000000b4", PlayerJson("00000000000000b4", R"("Bo\u0007ris")")},
        {"a letter the game cannot draw", "00000000000000b5", PlayerJson("00000000000000b5", "\"Bo\xF0\x9F\x98\x80\"")},
        {"a name too long", "00000000000000b6", PlayerJson("00000000000000b6", "\"" + std::string(25, 'n') + "\"")},
        {"a score as text", "00000000000000b7", PlayerJson("00000000000000b7", "\"Boris\"", R"({"leaderboard_top_level": "99"})")},
        {"a name as a number", "00000000000000b8", PlayerJson("00000000000000b8", "7")},
        {"an achievement past 100", "00000000000000b9", PlayerJson("00000000000000b9", "\"Boris\"", "{}", R"({"starwake.achievement.taps.1": 250})")},
        {"someone else's id inside", "00000000000000ba", PlayerJson(GoodId, "\"Boris\"")},
        {"an array instead of an object", "00000000000000bb", "[1, 2, 3]"},
        {"an empty file", "00000000000000bc", ""},
    };
    // File name and inner id agree except for 00000000000000ba, whose content claims GoodId. Were
    // it accepted, two records would carry the same id.
    for (const Case& c : cases) WriteFile(fs::path(cloud.PlayersFolder()) / (c.id + ".json"), c.content);

    LogCapture log;
    const std::vector<PlayerRecord> players = cloud.ReadPlayers();
    // An assertion rather than an expectation, because the lines below index players[0].
    ASSERT_EQ(players.size(), 1u);
    EXPECT_EQ(players[0].id, GoodId);
    EXPECT_EQ(players[0].name, good.name);
    EXPECT_EQ(players[0].scores.at("leaderboard_top_level"), 40);
    EXPECT_EQ(players[0].achievements.at("starwake.achievement.taps.1"), 100);
    for (const Case& c : cases) EXPECT_TRUE(log.Mentions({"skipped", c.id + ".json"})) << c.what;
}

// ConflictBase takes a file name without its extension and returns the slot it belongs to, or an
// empty string when the name is not a conflict copy. A marker with nothing before it, as in the
// last case, also gives an empty string.
TEST(CloudFolderTest, ConflictNamesLeadBackToTheirSlot) {
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"Autosave.sync-conflict-20261224-101500-ABCDEFG", "Autosave"},
        {"Autosave (conflicted copy 2026-12-24 101500)", "Autosave"},
        {"Save-8585 (Ana's conflicted copy 2026-12-24)", "Save-8585"},
        {"Autosave_conflict-20261224-101500", "Autosave"},
        {"Autosave", ""},                    // the slot itself
        {"Autosave (2)", ""},                // a copy, but not one a sync tool calls a conflict
        {"Auto/save.sync-conflict-1", ""},   // what comes before the marker is not a slot
        {".sync-conflict-20261224", ""},
    };
    for (const auto& [stem, base] : cases) EXPECT_EQ(CloudFolder::ConflictBase(stem), base) << stem;
}

TEST(CloudFolderTest, ConflictCopiesAreListedBesideTheirSlotAndNeverWrittenOrDeleted) {
    TempFolder temp;
    CloudFolder cloud(temp.Path().string());
    // One record is encoded twice, at level 7 and then at level 9, so the two byte vectors differ
    // and a later read shows which file it came from.
    game::SaveData record;
    record.level = 7;
    const std::vector<uint8_t> ours = services_test::EnvelopeBytes(record);
    record.level = 9;
    const std::vector<uint8_t> theirs = services_test::EnvelopeBytes(record);
    std::string error;
    ASSERT_TRUE(cloud.WriteSavedGame(Slot("Autosave", 7), ours, Png(), error)) << error;

    // What a sync tool leaves when two machines wrote the slot at once: the other copy, renamed.
    const fs::path saves(cloud.SavesFolder());
    const std::vector<std::string> copies = {"Autosave.sync-conflict-20261224-101500-ABCDEFG",
                                             "Autosave (conflicted copy 2026-12-24 101500)",
                                             "Autosave_conflict-20261224-101500"};
    for (const std::string& copy : copies) {
        WriteFile(saves / (copy + ".save"), std::string(theirs.begin(), theirs.end()));
        // Relies on the WriteSavedGame call above having created Autosave.json. Giving the copies
        // valid metadata is what lets metadataRead be expected true for them.
        fs::copy_file(saves / "Autosave.json", saves / (copy + ".json"));
    }
    // The content is a valid envelope, so the name is the only ground for skipping it.
    WriteFile(saves / "Auto save.save", std::string(theirs.begin(), theirs.end()));  // neither slot nor conflict

    LogCapture log;
    const std::vector<SavedGameMetadata> games = cloud.ListSavedGames();
    // One slot plus three copies; the stray file is not counted. The slot is expected first.
    ASSERT_EQ(games.size(), 4u);
    EXPECT_EQ(games[0].fileName, "Autosave");
    EXPECT_EQ(games[0].conflictOf, "");
    EXPECT_TRUE(games[0].hasCover);
    // The order among the copies is left open, so each name is looked up in the list instead of
    // compared by position.
    for (size_t i = 1; i < games.size(); ++i) {
        EXPECT_EQ(games[i].conflictOf, "Autosave") << games[i].fileName;
        EXPECT_NE(std::find(copies.begin(), copies.end(), games[i].fileName), copies.end()) << games[i].fileName;
        EXPECT_TRUE(games[i].metadataRead);
        std::vector<uint8_t> bytes;
        ASSERT_TRUE(cloud.ReadSavedGame(games[i].fileName, bytes, error)) << error;
        EXPECT_EQ(bytes, theirs);
    }
    EXPECT_TRUE(log.Mentions({"skipped", "Auto save.save"}));

    // A copy is the player's to sort out: the game writes and deletes only its own slots.
    SavedGameMetadata copy = Slot(copies[0], 1);
    // Both refusals use names that exist on disk, so the failure comes from their being conflict
    // copies and not from a missing file. The loop below confirms that their bytes are still the
    // level 9 ones.
    EXPECT_FALSE(cloud.WriteSavedGame(copy, ours, {}, error));
    EXPECT_FALSE(cloud.DeleteSavedGame(copies[1], error));
    for (const std::string& c : copies) EXPECT_EQ(ReadFile(saves / (c + ".save")), std::string(theirs.begin(), theirs.end())) << c;
    ASSERT_TRUE(cloud.DeleteSavedGame("Autosave", error)) << error;
    EXPECT_FALSE(fs::exists(saves / "Autosave.save"));
    EXPECT_FALSE(fs::exists(saves / "Autosave.png"));
    // Copies stay listed after their slot is gone, so the count drops from four to three.
    EXPECT_EQ(cloud.ListSavedGames().size(), copies.size());
}

TEST(CloudFolderTest, DamagedSavesAreNotOfferedAndDamagedMetadataIsNotShown) {
    TempFolder temp;
    CloudFolder cloud(temp.Path().string());
    game::SaveData record;
    record.level = 3;
    const std::vector<uint8_t> bytes = services_test::EnvelopeBytes(record);
    const std::string text(bytes.begin(), bytes.end());
    std::string error;
    const fs::path saves(cloud.SavesFolder());

    struct SaveCase {
        const char* slot;
        std::string content;
    };
    // CutEven halves the size and clears the lowest bit: 102 bytes give 51, then 50. Oversize
    // appends a full limit's worth of spaces, so it is too long whatever the envelope's size.
    // NotEnvelope needs the explicit length 4, since a plain literal would stop at the first zero
    // byte.
    const std::vector<SaveCase> badSaves = {
        {"CutOdd", text.substr(0, text.size() - 1)},
        {"CutEven", text.substr(0, text.size() / 2 & ~size_t(1))},
        {"Oversize", text + std::string(CloudFolder::MaxSaveBytes, ' ')},
        {"NotEnvelope", std::string("{\0}\0", 4)},
        {"Empty", ""},
    };
    ASSERT_TRUE(cloud.WriteSavedGame(Slot("Good", 3), bytes, {}, error)) << error;
    for (const SaveCase& c : badSaves) WriteFile(saves / (std::string(c.slot) + ".save"), c.content);

    struct MetaCase {
        const char* slot;
        std::string content;
    };
    // MetaBadUtf8 is an ordinary literal because a raw one would keep \xFF as four characters of
    // text. MetaControl is raw for the opposite reason: the escape must reach the JSON parser,
    // which turns it into a control character.
    const std::vector<MetaCase> badMetadata = {
        {"MetaTruncated", R"({"format": 1, "level": 3, "playedTi)"},
        {"MetaLevelText", R"({"format": 1, "level": "3", "playedTimeMs": 1, "savedAt": 1, "description": "d", "machine": "m", "profile": "p"})"},
        {"MetaBadUtf8", "{\"format\": 1, \"level\": 3, \"playedTimeMs\": 1, \"savedAt\": 1, \"description\": \"d\", \"machine\": \"m\xFF\", \"profile\": \"p\"}"},
        {"MetaControl", R"({"format": 1, "level": 3, "playedTimeMs": 1, "savedAt": 1, "description": "d", "machine": "m", "profile": "p\u001b[31m"})"},
        {"MetaOversize", "{\"pad\": \"" + std::string(CloudFolder::MaxMetadataBytes, 'x') + "\"}"},
    };
    for (const MetaCase& c : badMetadata) {
        // Every slot here gets the same valid save, so only the metadata beside it differs.
        WriteFile(saves / (std::string(c.slot) + ".save"), text);
        WriteFile(saves / (std::string(c.slot) + ".json"), c.content);
    }

    LogCapture log;
    const std::vector<SavedGameMetadata> games = cloud.ListSavedGames();
    std::vector<std::string> names;
    for (const SavedGameMetadata& g : games) names.push_back(g.fileName);
    std::vector<std::string> expected = {"Good"};
    for (const MetaCase& c : badMetadata) expected.push_back(c.slot);
    // The listing is compared in order, so it must come back sorted by file name. The exact match
    // also proves that none of the damaged saves was listed.
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(names, expected);
    for (const SavedGameMetadata& g : games) {
        if (g.fileName == "Good") {
            EXPECT_TRUE(g.metadataRead);
            EXPECT_EQ(g.level, 3);
            EXPECT_EQ(g.machine, "machine-a");
        } else {
            // The save is sound and stays loadable; only what its metadata would have shown is left out.
            EXPECT_FALSE(g.metadataRead) << g.fileName;
            EXPECT_EQ(g.machine, "") << g.fileName;
            EXPECT_TRUE(log.Mentions({"skipped", g.fileName + ".json"})) << g.fileName;
        }
    }
    // Leaving a damaged save out of the list is not enough: asking for it by name must fail as
    // well.
    for (const SaveCase& c : badSaves) {
        EXPECT_TRUE(log.Mentions({"skipped", std::string(c.slot) + ".save"})) << c.slot;
        std::vector<uint8_t> read;
        EXPECT_FALSE(cloud.ReadSavedGame(c.slot, read, error)) << c.slot;
    }
}

TEST(CloudFolderTest, AWriteThatCannotHappenLeavesTheOldSlotWholeAndNoStrayFile) {
    TempFolder temp;
    const fs::path root = temp.Path() / "cloud";
    CloudFolder cloud(root.string());
    game::SaveData record;
    record.level = 5;
    const std::vector<uint8_t> before = services_test::EnvelopeBytes(record);
    std::string error;
    ASSERT_TRUE(cloud.WriteSavedGame(Slot("Autosave", 5), before, Png(), error)) << error;
    ASSERT_TRUE(cloud.WritePlayer({GoodId, "Ana", {{"leaderboard_top_level", 5}}, {}}, error)) << error;
    const fs::path saves(cloud.SavesFolder());
    // Directory iteration has no defined order, so names are sorted before and after to make the
    // two lists comparable.
    std::vector<std::string> filesBefore;
    for (const auto& e : fs::directory_iterator(saves)) filesBefore.push_back(e.path().filename().string());
    std::sort(filesBefore.begin(), filesBefore.end());
    const std::string metadataBefore = ReadFile(saves / "Autosave.json");
    const std::string playerBefore = ReadFile(fs::path(cloud.PlayersFolder()) / (std::string(GoodId) + ".json"));

    // Everyone may look, nobody may write: the folder a sync tool has made read-only, say.
    ::chmod(temp.Path().c_str(), 0755);
    ::chmod(root.c_str(), 0755);
    ::chmod(saves.c_str(), 0555);
    ::chmod(cloud.PlayersFolder().c_str(), 0555);
    // Level 6 against the stored level 5 makes any partial overwrite visible in the comparisons at
    // the end.
    record.level = 6;
    const std::vector<uint8_t> after = services_test::EnvelopeBytes(record);
    std::string skip;
    // Permission bits do not stop root, so the attempts run without privileges. The lambda reports
    // the first broken expectation as text, and an empty string means both writes were refused and
    // the save's error named its file.
    const std::string outcome = services_test::RunUnprivileged([&]() -> std::string {
        std::string why;
        if (cloud.WriteSavedGame(Slot("Autosave", 6), after, Png(), why)) return "the save was written";
        if (why.find("Autosave.save") == std::string::npos) return "the reason does not name the file: " + why;
        if (cloud.WritePlayer({GoodId, "Ana", {{"leaderboard_top_level", 6}}, {}}, why)) return "the record was written";
        return {};
    }, skip);
    ::chmod(saves.c_str(), 0755);
    ::chmod(cloud.PlayersFolder().c_str(), 0755);
    // Comes after the permissions are restored, because GTEST_SKIP returns from the test at once
    // and the temporary folder still has to be removed.
    if (!skip.empty()) GTEST_SKIP() << skip;
    EXPECT_EQ(outcome, "");

    std::vector<std::string> filesAfter;
    for (const auto& e : fs::directory_iterator(saves)) filesAfter.push_back(e.path().filename().string());
    std::sort(filesAfter.begin(), filesAfter.end());
    // An equal list means the failed write left no temporary file behind and removed nothing. Only
    // the saves folder is listed; for the player, the record's content is compared below.
    EXPECT_EQ(filesAfter, filesBefore);
    std::vector<uint8_t> read;
    ASSERT_TRUE(cloud.ReadSavedGame("Autosave", read, error)) << error;
    EXPECT_EQ(read, before);
    EXPECT_EQ(ReadFile(saves / "Autosave.json"), metadataBefore);
    EXPECT_EQ(ReadFile(fs::path(cloud.PlayersFolder()) / (std::string(GoodId) + ".json")), playerBefore);
}

}  // namespace
