// The game services in the real binary: two games with data folders of their own share one cloud
// folder, as two machines would through a sync tool.
#include <gtest/gtest.h>

#include <filesystem>
#include <nlohmann/json.hpp>
#include <string>

#include "support/ConsoleProcess.h"
#include "support/Files.h"

using testing_support::ClimbTo;
using testing_support::ConsoleProcess;

namespace {

namespace fs = std::filesystem;

std::vector<std::string> Arguments(const std::string& cloud, int seed) {
    return {"--ntp-server", "127.0.0.1:9", "--seed", std::to_string(seed), "--cloud-dir", cloud};
}

// Climbs as ClimbTo does and returns the state seen during the warp that leaves the level.
nlohmann::json WarpLeaving(ConsoleProcess& game, int level) {
    for (int guard = 0; guard < 600; ++guard) {
        auto s = game.Send("state");
        if (s["stage"] == "warp" && s["level"] == level) return s;
        if (s["level"] > level) break;
        if (s["stage"] == "warp") {
            game.Send("advance 0.5");
            continue;
        }
        game.Send("advance 1.1");
        game.Send("tap 1");
        game.Send("advance 0.4");
    }
    ADD_FAILURE() << "saw no warp leaving level " << level;
    return {};
}

const nlohmann::json* Player(const nlohmann::json& board, const std::string& name) {
    for (const auto& p : board["players"])
        if (p["name"] == name) return &p;
    return nullptr;
}

std::string Log(const ConsoleProcess& game) { return testing_support::ReadFile(fs::path(game.DataDir()) / "data" / "starwake.log"); }

TEST(ServicesConsoleTest, TwoProfilesSharingACloudFolderMeetOnTheBoardAndInTheWarpAndLoadEachOthersSaves) {
    const std::string cloud = testing_support::MakeTempDir("starwake-cloud");
    ConsoleProcess ana(Arguments(cloud, 5));
    ConsoleProcess boris(Arguments(cloud, 6));

    // Nobody is signed in at a first start, and what needs a sign-in says so.
    auto fresh = ana.Send("state");
    EXPECT_EQ(fresh["signedIn"], false);
    EXPECT_TRUE(fresh["profile"].is_null());
    for (const char* command : {"leaderboard", "cloud save", "cloud list", "cloud load Autosave"}) {
        SCOPED_TRACE(command);
        EXPECT_NE(ana.Send(command)["reason"].get<std::string>().find("not signed in"), std::string::npos);
    }
    EXPECT_EQ(ana.Send("services signout")["signedOut"], false);

    auto signedIn = ana.Send("services signin Ana Lima");
    ASSERT_EQ(signedIn["signedIn"], true) << signedIn.dump();
    EXPECT_EQ(signedIn["profile"], "Ana Lima");
    ASSERT_EQ(boris.Send("services signin Boris")["signedIn"], true);
    EXPECT_EQ(ana.Send("state")["profile"], "Ana Lima");

    ClimbTo(ana, 3);
    ClimbTo(boris, 2);

    // Each sees the other with the level reached; the warp's snapshot lists who is at or past the
    // current level, and never the player.
    auto anaBoard = ana.Send("leaderboard");
    ASSERT_NE(Player(anaBoard, "Boris"), nullptr) << anaBoard.dump();
    EXPECT_EQ((*Player(anaBoard, "Boris"))["level"], 2);
    EXPECT_EQ((*Player(anaBoard, "Ana Lima"))["own"], true);
    EXPECT_EQ(anaBoard["rank"], 1);
    EXPECT_EQ(anaBoard["imFirst"], true);
    EXPECT_TRUE(anaBoard["levels"].empty()) << "Boris is below Ana's level";
    auto borisBoard = boris.Send("leaderboard");
    EXPECT_EQ(borisBoard["rank"], 2);
    ASSERT_EQ(borisBoard["levels"].size(), 1u) << borisBoard.dump();
    EXPECT_EQ(borisBoard["levels"][0]["level"], 3);
    EXPECT_EQ(borisBoard["levels"][0]["players"][0]["name"], "Ana Lima");
    EXPECT_EQ(borisBoard["levels"][0]["players"][0]["friend"], true);

    // Ana's save, made without a window, has no cover and says so; Boris finds it and plays it.
    auto saved = ana.Send("cloud save");
    ASSERT_EQ(saved["saved"], true) << saved.dump();
    const std::string slot = saved["slot"];
    EXPECT_EQ(slot.rfind("Save-", 0), 0u) << slot;
    EXPECT_EQ(saved["level"], 3);
    EXPECT_EQ(saved["cover"], false);
    EXPECT_TRUE(saved.contains("coverNote"));
    auto listed = boris.Send("cloud list");
    ASSERT_EQ(listed["slots"].size(), 1u) << listed.dump();
    EXPECT_EQ(listed["slots"][0]["slot"], slot);
    EXPECT_EQ(listed["slots"][0]["profile"], "Ana Lima");
    EXPECT_EQ(listed["slots"][0]["level"], 3);
    EXPECT_FALSE(listed["slots"][0]["machine"].get<std::string>().empty());
    EXPECT_EQ(listed["slots"][0]["conflict"], false);
    auto loaded = boris.Send("cloud load " + slot);
    ASSERT_EQ(loaded["loaded"], true) << loaded.dump();
    EXPECT_EQ(boris.Send("state")["level"], 3);
    boris.Send("advance 1");  // the curtain lifts and the game runs on
    EXPECT_EQ(boris.Send("state")["level"], 3);

    // Saving over a slot keeps its name; a name that is not there is refused.
    ClimbTo(ana, 4);
    auto over = ana.Send("cloud save " + slot);
    EXPECT_EQ(over["saved"], true) << over.dump();
    EXPECT_EQ(over["level"], 4);
    EXPECT_EQ(ana.Send("cloud save Nothing")["saved"], false);

    // Damage by hand: a score file that is no JSON, one with a name that cannot be drawn, a save cut
    // short. Each is skipped with a message; nothing stops, and Boris's own game goes on.
    testing_support::WriteFile(fs::path(cloud) / "players" / "00112233445566aa.json", "{\"id\": \"0011");
    testing_support::WriteFile(fs::path(cloud) / "players" / "00112233445566bb.json",
                               R"({"id": "00112233445566bb", "name": "Evil\u0007", "scores": {"leaderboard_top_level": 99}})");
    const fs::path save = fs::path(cloud) / "saves" / (slot + ".save");
    const std::string whole = testing_support::ReadFile(save);
    testing_support::WriteFile(save, whole.substr(0, whole.size() / 2 + 1));
    auto afterDamage = boris.Send("leaderboard");
    EXPECT_EQ(afterDamage["players"].size(), 2u) << afterDamage.dump();
    EXPECT_NE(Log(boris).find("00112233445566aa.json"), std::string::npos);
    EXPECT_NE(Log(boris).find("00112233445566bb.json"), std::string::npos);
    auto refused = boris.Send("cloud load " + slot);
    EXPECT_EQ(refused["loaded"], false) << refused.dump();
    EXPECT_FALSE(refused["reason"].get<std::string>().empty());
    EXPECT_EQ(boris.Send("state")["level"], 3);
    EXPECT_EQ(boris.Send("save")["saved"], true);
    EXPECT_TRUE(boris.Send("cloud list")["slots"].empty()) << "the damaged save is not offered";
    // A save shaped like one whose content does not decipher: the load says so and the run goes on
    // untouched, with what was earned since the last file save.
    std::string forged;
    for (char c : std::string(R"({"version": 2, "data": "QUJDREVGR0g="})")) forged += std::string{c, '\0'};
    testing_support::WriteFile(fs::path(cloud) / "saves" / "Forged.save", forged);
    boris.Send("set gold 12345");
    boris.Send("tap 3");
    boris.Send("advance 1");
    const auto before = boris.Send("state");
    auto forgedLoad = boris.Send("cloud load Forged");
    EXPECT_EQ(forgedLoad["loaded"], false) << forgedLoad.dump();
    EXPECT_NE(forgedLoad["reason"].get<std::string>().find("goes on where it was"), std::string::npos);
    const auto untouched = boris.Send("state");
    EXPECT_EQ(untouched["level"], 3);
    EXPECT_EQ(untouched["enemiesKilled"], before["enemiesKilled"]) << "the run is not reset";
    EXPECT_EQ(untouched["gold"], before["gold"]) << "nothing earned since the file save is lost";

    // Ana stopped at level 4: her ship passes Boris's as he leaves it, and no ship passes where
    // nobody stopped.
    boris.Send("leaderboard");  // a fresh snapshot for the warp
    auto quiet = WarpLeaving(boris, 3);
    EXPECT_EQ(quiet["passingShips"], nlohmann::json::array()) << quiet.dump();
    auto passing = WarpLeaving(boris, 4);
    EXPECT_EQ(passing["passingShips"], nlohmann::json::array({"Ana Lima"})) << passing.dump();
    boris.Send("advance 4");  // the warp ends
    auto after = boris.Send("state");
    EXPECT_EQ(after["level"], 5);
    EXPECT_FALSE(after.contains("passingShips"));

    EXPECT_EQ(ana.Send("quit")["quit"], true);
    EXPECT_EQ(boris.Send("quit")["quit"], true);
    EXPECT_EQ(ana.Finish(), 0);
    EXPECT_EQ(boris.Finish(), 0);
    fs::remove_all(cloud);
}

TEST(ServicesConsoleTest, OnlyASignedInGameSavesToTheCloudEveryFiveMinutesAndSignOutSticks) {
    const std::string cloud = testing_support::MakeTempDir("starwake-cloud");
    const fs::path autosave = fs::path(cloud) / "saves" / "Autosave.save";
    ConsoleProcess game(Arguments(cloud, 7));
    game.Send("advance 301");
    EXPECT_FALSE(fs::exists(autosave)) << "signed out";
    ASSERT_EQ(game.Send("services signin Ana")["signedIn"], true);
    // The timer keeps its own beat: the next save is due 600 s after the start.
    game.Send("advance 290");
    EXPECT_FALSE(fs::exists(autosave));
    game.Send("advance 15");
    EXPECT_TRUE(fs::exists(autosave));
    EXPECT_NE(Log(game).find("OnSavedGameWritten Success"), std::string::npos);

    // Refused names change nothing.
    for (const char* name : {"Ana\xF0\x9F\x98\x80", "ABCDEFGHIJKLMNOPQRSTUVWXY"}) {
        SCOPED_TRACE(name);
        auto answer = game.Send(std::string("services signin ") + name);
        EXPECT_EQ(answer["signedIn"], false);
        EXPECT_FALSE(answer["reason"].get<std::string>().empty());
    }
    EXPECT_EQ(game.Send("state")["profile"], "Ana");
    EXPECT_EQ(game.Send("services signout")["signedOut"], true);
    EXPECT_EQ(game.Send("state")["signedIn"], false);
    EXPECT_EQ(game.Send("quit")["quit"], true);
    EXPECT_EQ(game.Finish(), 0);
    fs::remove_all(cloud);
}

// The settings key names the folder; --cloud-dir wins over it for the run.
TEST(ServicesConsoleTest, TheCloudFolderComesFromTheSettingUnlessTheCommandLineNamesOne) {
    const std::string root = testing_support::MakeTempDir("starwake-cloud");
    const fs::path fromSetting = fs::path(root) / "synced";
    const fs::path config = fs::path(root) / "config";
    fs::create_directories(config);
    testing_support::WriteFile(config / "settings.json", nlohmann::json{{"strings", {{"CloudFolder", fromSetting.string()}}}}.dump());
    for (const bool commandLine : {false, true}) {
        SCOPED_TRACE(commandLine ? "--cloud-dir" : "setting");
        const fs::path chosen = fs::path(root) / "given";
        std::vector<std::string> arguments = {"--ntp-server", "127.0.0.1:9", "--config-dir", config.string()};
        if (commandLine) arguments.insert(arguments.end(), {"--cloud-dir", chosen.string()});
        ConsoleProcess game(arguments);
        ASSERT_EQ(game.Send("services signin Ana")["signedIn"], true);
        EXPECT_EQ(game.Send("cloud list")["folder"], (commandLine ? chosen : fromSetting).string());
        EXPECT_TRUE(fs::exists((commandLine ? chosen : fromSetting) / "players"));
        // The key changed while playing moves the running game, unless --cloud-dir rules the run.
        const fs::path moved = fs::path(root) / (commandLine ? "moved-ignored" : "moved");
        game.Send("setting CloudFolder " + moved.string());
        EXPECT_EQ(game.Send("cloud list")["folder"], (commandLine ? chosen : moved).string());
        EXPECT_EQ(fs::exists(moved / "players"), !commandLine);
        EXPECT_EQ(game.Send("quit")["quit"], true);
        EXPECT_EQ(game.Finish(), 0);
    }
    fs::remove_all(root);
}

}  // namespace
