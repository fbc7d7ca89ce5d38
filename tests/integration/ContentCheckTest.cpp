// Content that is wrong says so before it bites: "starwake --check-content" on a copy of the game's
// content with one file damaged at a time fails naming the file and the field, and the game itself,
// given a broken enemy template, leaves the ship out instead of stopping the run at it.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <regex>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>

#include "support/ConsoleProcess.h"
#include "support/Files.h"

using testing_support::ConsoleProcess;

namespace {

namespace fs = std::filesystem;

std::string Read(const fs::path& path) { return testing_support::ReadFile(path); }

void Write(const fs::path& path, const std::string& text) { testing_support::WriteFile(path, text); }

// A copy of the game's content, removed afterwards.
class ContentCopy : public ::testing::Test {
protected:
    // A fresh copy is made for each test, because the tests overwrite and delete content files and
    // must not touch the source tree. The recursive option brings the subfolders along.
    void SetUp() override {
        _base = testing_support::MakeTempDir("starwake-content");
        dir = fs::path(_base) / "resources";
        fs::copy(STARWAKE_SOURCE_DIR "/resources", dir, fs::copy_options::recursive);
    }
    // Removes the temporary folder that holds dir. It runs even when an ASSERT ends the test body
    // early, so a failed test leaves no copy behind.
    void TearDown() override { fs::remove_all(_base); }

    struct Check {
        // Stays -1 until the process has been waited for, so an unfilled result matches neither
        // the 0 nor the 1 the tests expect.
        int status = -1;
        std::string errors;
    };
    // Runs the real binary in check mode on the copy as it stands on disk, so a test must write
    // its damage first. Standard error is collected after the exit, when no more messages can
    // follow.
    Check RunCheck() {
        ConsoleProcess check(ConsoleProcess::Launch{false, {"--check-content", "--resources", dir.string()}, {}, {}});
        Check result;
        result.status = check.WaitForExit(120);
        result.errors = check.Stderr();
        return result;
    }

    fs::path dir;

private:
    std::string _base;
};

using Edit = std::function<std::string(const std::string&)>;

// Edits only the first occurrence, so from must match the file's text exactly, spacing included.
// If it is absent the text comes back unchanged, which the caller has to detect. The strings are
// captured by value because the returned function outlives the parameters.
Edit Replace(std::string from, std::string to) {
    return [from, to](const std::string& text) {
        std::string edited = text;
        const size_t at = edited.find(from);
        if (at != std::string::npos) edited.replace(at, from.size(), to);
        return edited;
    };
}
// Keeps the first half of the bytes, rounded down: 101 bytes become 50. The outermost bracket of a
// JSON document is then left unclosed, so no parser can accept the rest.
std::string Truncate(const std::string& text) { return text.substr(0, text.size() / 2); }
std::string Empty(const std::string&) { return {}; }
// Drops the last element of the array under key.
Edit DropLast(std::string key) {
    // The ordered parser keeps the keys in the file's own order when the text is written out
    // again. The array must exist and not be empty: with 20 elements index 19 is erased, but with
    // none the subtraction would wrap around and the erase would throw.
    return [key](const std::string& text) {
        auto json = nlohmann::ordered_json::parse(text);
        json[key].erase(json[key].size() - 1);
        return json.dump(2);
    };
}

}  // namespace

TEST_F(ContentCopy, TheCheckNamesTheFileAndTheFieldOfEveryDamage) {
    {
        // The untouched copy has to pass first; otherwise a failure further down could not be put
        // down to the damage made there.
        const Check pristine = RunCheck();
        ASSERT_EQ(pristine.status, 0) << pristine.errors;
    }
    struct Damage {
        const char* name;
        // Relative to the copy's resources folder.
        const char* file;
        Edit edit;
        std::string mentions;  // the field, or what is wrong with the file as a whole
    };
    // Each row makes one edit and gives a piece of the message it must cause. Bounds are tried
    // just outside: with 13 buttons the valid indexes are 0 to 12, so 12 is changed to 13. In the
    // last row the language list 10, 34, 14, 28 becomes 10, 34, 14, 10, which repeats language 10.
    // A row whose quoted text no longer occurs in the content has to be updated with it.
    const Damage damages[] = {
        {"an enemy's look of the wrong type", "Enemy/1_EmberReach/0_Boss_Pyrarch.json", Replace("\"size\": 13.5", "\"size\": \"big\""),
         "ShipLook \"size\": must be a number"},
        {"an enemy without its Enemy component", "Enemy/3_VerdantMaw/Briar.json", Replace("\"Enemy\": {},", ""), "\"Enemy\" component"},
        {"a truncated enemy", "Enemy/2_FrostVeil/Hoarfrost.json", Truncate, "not valid JSON"},
        {"an empty ally configuration", "Config/Config.json", Empty, "not valid JSON"},
        {"a truncated ally configuration", "Config/Config.json", Truncate, "not valid JSON"},
        {"19 allies", "Config/Config.json", DropLast("configs"), "\"configs\" holds 19 allies; the game has 20"},
        {"a ship index out of range", "Config/Config.json", Replace("\"shipIndex\": 20", "\"shipIndex\": 25"),
         "(shipIndex 25): \"shipIndex\" must be a whole number from 1 to 20"},
        {"a skill value of the wrong type", "Config/Config.json", Replace("\"skillValue\": 1.0", "\"skillValue\": \"x\""),
         "skillConfig[0]: \"skillValue\" must be a number"},
        {"a truncated ally look", "Allies/Ally3.json", Truncate, "not valid JSON"},
        {"an empty ally look", "Allies/Ally7.json", Empty, "not valid JSON"},
        {"an ally look of an unknown hull", "Allies/Ally12.json", Replace("\"hull\": \"wedge\"", "\"hull\": \"blob\""),
         "ShipLook \"hull\": \"blob\" is not one of"},
        {"an empty player ship", "Player/PlayerShip.json", Empty, "not valid JSON"},
        {"a truncated player ship", "Player/PlayerShip.json", Truncate, "not valid JSON"},
        {"a player ship's seed of the wrong type", "Player/PlayerShip.json", Replace("\"seed\": 3141592653", "\"seed\": \"pi\""),
         "ShipLook \"seed\": must be a whole number"},
        {"empty skies", "Skies/Skies.json", Empty, "not valid JSON"},
        {"truncated skies", "Skies/Skies.json", Truncate, "not valid JSON"},
        {"five skies for six zones", "Skies/Skies.json", DropLast("skies"), "\"skies\" holds 5 skies"},
        {"a sky's density of the wrong type", "Skies/Skies.json", Replace("\"starDensity\": 0.45", "\"starDensity\": \"lots\""),
         "starDensity"},
        {"a truncated HUD layout", "UI/HUD.json", Truncate, "not valid JSON"},
        {"a power-up button's slot renamed", "UI/HUD.json", Replace("\"name\": \"PlayerDamage\", \"rect\"", "\"name\": \"TapBoost\", \"rect\""),
         "missing the power-up button \"PlayerDamage\""},
        {"a power-up row without its price", "UI/PowerUpPanel.json", Replace("\"name\": \"goldText\"", "\"name\": \"priceText\""),
         "missing the widget \"goldText\""},
        {"a truncated power-up row", "UI/PowerUpPanel.json", Truncate, "not valid JSON"},
        {"a caption naming no language key", "UI/HUD.json", Replace("\"word\": \"BossFight\"", "\"word\": \"FightBoss\""),
         "BossFight/Label: no language key \"FightBoss\""},
        {"truncated sound definitions", "Sounds/Sounds.json", Truncate, "not valid JSON"},
        {"a truncated tutorial", "Tutorial/Tutorial.json", Truncate, "not JSON"},
        {"a tutorial step waiting for a button it does not list", "Tutorial/Tutorial.json",
         Replace("\"buttonIndex\": 12", "\"buttonIndex\": 13"), "button index 13 is outside \"buttons\" (13)"},
        {"a tutorial control the HUD does not have", "Tutorial/Tutorial.json",
         Replace("\"HUD/TabBar/RelicsTabButton\",", "\"HUD/TabBar/RelicTabButton\","), "\"HUD/TabBar/RelicTabButton\": the HUD has no such widget"},
        {"a tutorial text of an unknown key", "Tutorial/Tutorial.json", Replace("\"TutorialP5Step6\"", "\"TutorialP5Step7\""),
         "unknown language key \"TutorialP5Step7\""},
        {"a tutorial trigger outside its vocabulary", "Tutorial/Tutorial.json", Replace("\"trigger\": \"Part6\"", "\"trigger\": \"Part7\""),
         "unknown trigger \"Part7\""},
        {"a truncated language table", "Lang/LanguageSetDataBinary.json", Truncate, "is not JSON"},
        {"an empty French text", "Lang/LanguageSetDataBinary.json", Replace("\"Oui\"", "\"\""),
         "(\"Yes\", index 47) has no French text"},
        {"a language twice in one entry", "Lang/LanguageSetDataBinary.json",
         Replace("\"index\": 47, \"textKey\": [10, 34, 14, 28]", "\"index\": 47, \"textKey\": [10, 34, 14, 10]"),
         "(\"Yes\", index 47) language 10 (English) appears twice"},
    };
    for (const Damage& damage : damages) {
        SCOPED_TRACE(damage.name);
        const fs::path file = dir / damage.file;
        const std::string original = Read(file);
        const std::string damaged = damage.edit(original);
        // Stops the test when an edit changed nothing, for instance because the content was
        // reworded and Replace found no match.
        ASSERT_NE(damaged, original) << "the damage does not apply to " << file;
        Write(file, damaged);
        const Check check = RunCheck();
        // Restored before the expectations, so the next row starts from good content and its
        // errors come from its own damage. Several rows damage the same file.
        Write(file, original);
        // EXPECT rather than ASSERT from here on, so one failing row still lets the remaining rows
        // run.
        EXPECT_EQ(check.status, 1);
        EXPECT_NE(check.errors.find(file.string()), std::string::npos) << check.errors;
        EXPECT_NE(check.errors.find(damage.mentions), std::string::npos) << check.errors;
    }
}

TEST_F(ContentCopy, WithoutItsLanguageTableTheCheckFailsAndTheGamePlaysOnInEnglish) {
    fs::remove(dir / "Lang" / "LanguageSetDataBinary.json");
    const Check check = RunCheck();
    EXPECT_EQ(check.status, 1);
    // The missing table is reported by its resource name without the .json ending, so this looks
    // for that text and not for the file's path.
    EXPECT_NE(check.errors.find("Lang/LanguageSetDataBinary: the language table is missing"), std::string::npos) << check.errors;

    // LANG asks for French. The three variables named before it conventionally outrank LANG, so a
    // value from the tester's own environment could hide that choice. The loopback time server
    // keeps the test off the network.
    ConsoleProcess game(ConsoleProcess::Launch{
        true, {"--resources", dir.string(), "--ntp-server", "127.0.0.1:9"}, {"LANGUAGE", "LC_ALL", "LC_MESSAGES"}, {{"LANG", "fr_FR.UTF-8"}}});
    const nlohmann::json state = game.Send("state");
    EXPECT_EQ(state["level"], 1);
    // The table offers nothing, so French falls back to English.
    EXPECT_EQ(state["language"], "en");
    // An explicit request is answered with English too, not just the language picked at start.
    EXPECT_EQ(game.Send("language es")["language"], "en");
    EXPECT_EQ(game.Send("tap 3").contains("error"), false);
    EXPECT_NE(game.Stderr().find("the language table is missing or cannot be read"), std::string::npos) << game.Stderr();
    // Quit has to be sent before Finish, which gives the exit status of the ended process.
    EXPECT_EQ(game.Send("quit")["quit"], true);
    EXPECT_EQ(game.Finish(), 0);
}

TEST_F(ContentCopy, TheGameLeavesOutABrokenEnemyAndPlaysOnThroughItsZoneAndBoss) {
    // A zone's boss and an ordinary ship with a wrongly typed look: the game says which files and fields
    // at start and plays on without them; taps, the boss fight and leaving it all work.
    const std::string bossFile = "Enemy/1_EmberReach/0_Boss_Pyrarch.json", shipFile = "Enemy/2_FrostVeil/Hoarfrost.json";
    for (const std::string& name : {bossFile, shipFile}) {
        const std::string text = Read(dir / name);
        // Matches whatever number the file holds, so 13.5 in the boss file turns into the string
        // "big" without the test knowing the value. Only the first match is changed.
        const std::string damaged = std::regex_replace(text, std::regex("\"size\": [0-9.]+"), "\"size\": \"big\"", std::regex_constants::format_first_only);
        ASSERT_NE(damaged, text);
        Write(dir / name, damaged);
    }
    ConsoleProcess game({"--resources", dir.string(), "--ntp-server", "127.0.0.1:9", "--seed", "3"});
    // Waiting for the first answer makes sure the game is past its start, so the log read next
    // already holds the startup messages.
    ASSERT_EQ(game.Send("state")["level"], 1);
    const std::string log = game.Stderr();
    for (const std::string& name : {bossFile, shipFile}) {
        EXPECT_NE(log.find((dir / name).string() + ": ShipLook \"size\": must be a number"), std::string::npos) << log;
    }
    // Looks through every entry of the state's zone list. Entries there are resource paths without
    // the .json ending, unlike the file names above.
    auto neverDrawn = [](const nlohmann::json& state) {
        for (const auto& path : state["zone"])
            if (path == "Enemy/1_EmberReach/0_Boss_Pyrarch" || path == "Enemy/2_FrostVeil/Hoarfrost") return false;
        return true;
    };

    game.Send("set gold 1e12");
    // The loops below use fixed numbers of taps and count on these levels, so a refused purchase
    // ends the test here.
    ASSERT_EQ(game.Send("buy player 200")["bought"], true);
    // Declared outside the loops because the check after the inner loop reads the last state it
    // fetched.
    nlohmann::json state;
    for (int level = 1; level <= 3; ++level) {
        // The round limit turns a game that never reaches the boss into a failed assertion instead
        // of an endless test. Each round advances 1.6, so 40 rounds cover 64 in game time.
        for (int guard = 0; guard < 40; ++guard) {
            state = game.Send("state");
            ASSERT_TRUE(neverDrawn(state)) << state["zone"].dump();
            if (state["stage"] == "boss") break;
            game.Send("advance 1.1");
            game.Send("tap 5");
            game.Send("advance 0.5");
        }
        ASSERT_EQ(state["stage"], "boss") << state.dump();
        // One level is enough to try leaving: the stage must fall back to preBoss, and the boss
        // command must then lead to the fight again within ten rounds.
        if (level == 2) {
            // Leaving the boss and calling it again.
            EXPECT_FALSE(game.Send("leaveboss").contains("error"));
            EXPECT_EQ(game.Send("state")["stage"], "preBoss");
            EXPECT_FALSE(game.Send("boss").contains("error"));
            for (int guard = 0; guard < 10 && game.Send("state")["stage"] != "boss"; ++guard) {
                game.Send("advance 1.1");
                game.Send("tap 5");
                game.Send("advance 0.5");
            }
            ASSERT_EQ(game.Send("state")["stage"], "boss");
        }
        game.Send("advance 1.1");
        game.Send("tap 5");
        // Gives the game time to move on after the boss before the level is read. The three passes
        // end at levels 2, 3 and 4.
        game.Send("advance 3");
        ASSERT_EQ(game.Send("state")["level"], level + 1);
    }
    EXPECT_EQ(game.Send("quit")["quit"], true);
    EXPECT_EQ(game.Finish(), 0);
}
