// The player's settings file when the game cannot read it, through the real binary: the game starts at
// once on the defaults, says so, keeps the file as it was and saves what is set from then on.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "support/ConsoleProcess.h"
#include "support/Files.h"

using testing_support::ConsoleProcess;

namespace {

namespace fs = std::filesystem;

std::string Read(const fs::path& path) { return testing_support::ReadFile(path); }

// The names are sorted because a directory iterator gives them in no fixed order. The tests pick
// an entry by position, and "settings.json" sorts before any longer name that begins with it.
std::vector<std::string> Entries(const fs::path& dir) {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(dir)) names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

// Every game here starts from these. Two processes given the same directory share one settings
// file, which is how the tests restart the game. The time server is a loopback address, so no
// outside host is asked, and the seed is fixed.
std::vector<std::string> Arguments(const std::string& config) {
    return {"--config-dir", config, "--ntp-server", "127.0.0.1:9", "--seed", "5"};
}

}  // namespace

// Two processes run one after the other over the same directory: the first meets the damaged file
// and sets it aside, the second must find only the good file written since.
TEST(SettingsConsoleTest, ADamagedFileIsKeptAsideAndTheGameSavesBesideIt) {
    const fs::path config = testing_support::MakeTempDir("starwake-config");
    // This parses as JSON. What is odd is the word under "ints", where the other value is a
    // number, so the case covers a wrong type rather than broken syntax.
    const std::string damaged = "{\"ints\": {\"Notation\": \"scientific\", \"music\": 0}, \"floats\": {\"musicVolume\": 0.3}}";
    // The unnamed stream is destroyed at the end of the statement, which flushes and closes the
    // file before the game opens it. Binary mode keeps the bytes exact for the comparison with the
    // kept copy.
    std::ofstream(config / "settings.json", std::ios::binary) << damaged;
    {
        ConsoleProcess game(Arguments(config));
        // The answer also shows that the start is over, so the directory can be listed without
        // racing it.
        EXPECT_EQ(game.Send("state")["level"], 1);
        const auto names = Entries(config);
        ASSERT_EQ(names.size(), 2u) << testing::PrintToString(names);  // the game's start wrote its new file
        // The new "settings.json" is names[0]; the kept file has the same name with a suffix, so
        // it comes second.
        const std::string kept = names[1];
        EXPECT_TRUE(kept.starts_with("settings.json.unreadable-")) << kept;
        EXPECT_EQ(Read(config / kept), damaged);
        // The message must give the full path, so the player can find the file that was set aside.
        EXPECT_NE(game.Stderr().find((config / kept).string()), std::string::npos) << game.Stderr();

        EXPECT_EQ(game.Send("notation 1")["notation"], 1);
        // Checked again after a change: the choice must go to the new file and leave the kept one
        // byte for byte.
        EXPECT_EQ(Read(config / kept), damaged);
        EXPECT_EQ(game.Send("quit")["quit"], true);
        EXPECT_EQ(game.Finish(), 0);
    }
    // The next start reads the new file without a word and keeps the choice.
    {
        ConsoleProcess game(Arguments(config));
        // The text depends on the notation, so "1.00e6" shows that notation 1 was read back and is
        // in force, not merely stored.
        EXPECT_EQ(game.Send("format 1000000")["text"], "1.00e6");
        EXPECT_EQ(game.Send("quit")["quit"], true);
        EXPECT_EQ(game.Finish(), 0);
        // Looked for once the process has ended. The bare prefix is enough, so any message that
        // carries it fails the test, whatever it says.
        EXPECT_EQ(game.Stderr().find("Settings:"), std::string::npos) << game.Stderr();
    }
    // Still two entries: the second start set nothing more aside.
    EXPECT_EQ(Entries(config).size(), 2u);
    fs::remove_all(config);
}

// Opening a FIFO for reading normally waits until some process opens it for writing. None does
// here, so a start that simply opened the file would hang and "state" would get no answer.
TEST(SettingsConsoleTest, AFifoInPlaceOfTheFileNeitherBlocksTheStartNorIsReplaced) {
    const fs::path config = testing_support::MakeTempDir("starwake-config");
    ASSERT_EQ(::mkfifo((config / "settings.json").c_str(), 0644), 0);
    ConsoleProcess game(Arguments(config));
    EXPECT_EQ(game.Send("state", 30)["level"], 1);
    EXPECT_NE(game.Stderr().find("FIFO"), std::string::npos) << game.Stderr();
    // The choice still works for the running game, though there is no ordinary file to save it in.
    EXPECT_EQ(game.Send("notation 2")["notation"], 2);
    EXPECT_EQ(game.Send("quit")["quit"], true);
    EXPECT_EQ(game.Finish(), 0);
    // The type is read without opening the FIFO, which could block the test itself, and without
    // following a link, so a link put in its place would not pass.
    EXPECT_TRUE(fs::is_fifo(fs::symlink_status(config / "settings.json")));
    // Nothing was set aside and no half-written file was left next to the FIFO.
    EXPECT_EQ(Entries(config), std::vector<std::string>{"settings.json"});
    fs::remove_all(config);
}

// The interface scale: a whole multiple of 5 from 75 to 150, remembered by the next start, where a
// scale in the file that the game would not offer falls back to the default.
TEST(SettingsConsoleTest, TheInterfaceScaleIsCheckedAndRemembered) {
    const fs::path config = testing_support::MakeTempDir("starwake-config");
    {
        ConsoleProcess game(Arguments(config));
        EXPECT_EQ(game.Send("scale")["interfaceScale"], 100);
        struct Case {
            const char* command;
            const char* error;  // empty: accepted
        };
        // The order matters: the last command is accepted, and the check after the loop expects
        // its 125. 70 and 155 are multiples of 5 just outside the range, 123 is inside it but no
        // multiple, and "1e2" would be 100 as a float yet is refused as it is written.
        const Case cases[] = {
            {"scale 75", ""},        {"scale 150", ""},  {"scale 70", "usage: scale"}, {"scale 155", "usage: scale"},
            {"scale 123", "a multiple of 5"}, {"scale 1e2", "usage: scale"}, {"scale 125", ""},
        };
        for (const Case& c : cases) {
            const auto answer = game.Send(c.command);
            if (*c.error) {
                // Stops here if there is no error, since the next line reads that key as a string.
                ASSERT_TRUE(answer.contains("error")) << c.command << ": " << answer.dump();
                EXPECT_NE(answer["error"].get<std::string>().find(c.error), std::string::npos) << c.command << ": " << answer.dump();
            } else {
                // The first six characters are "scale ", so "scale 75" leaves "75" and the answer
                // must be 75.
                EXPECT_EQ(answer["interfaceScale"], std::stoi(std::string(c.command).substr(6))) << answer.dump();
            }
        }
        // A refused value leaves the last good one in force.
        EXPECT_EQ(game.Send("scale")["interfaceScale"], 125);
        EXPECT_EQ(game.Send("quit")["quit"], true);
        EXPECT_EQ(game.Finish(), 0);
    }
    {
        ConsoleProcess game(Arguments(config));
        EXPECT_EQ(game.Send("scale")["interfaceScale"], 125);
        EXPECT_EQ(game.Send("quit")["quit"], true);
        EXPECT_EQ(game.Finish(), 0);
    }
    // The command line's scale is kept like the console's; one the game does not offer is refused.
    {
        auto arguments = Arguments(config);
        arguments.insert(arguments.end(), {"--interface-scale", "90"});
        ConsoleProcess game(arguments);
        EXPECT_EQ(game.Send("scale")["interfaceScale"], 90);
        EXPECT_EQ(game.Send("quit")["quit"], true);
        EXPECT_EQ(game.Finish(), 0);
    }
    std::string text = Read(config / "settings.json");
    // The search is for the exact text, with one space after the colon, so it depends on how the
    // file is laid out as well as on the value.
    EXPECT_NE(text.find("\"InterfaceScale\": 90"), std::string::npos) << text;
    // Opening the stream empties the file first, so this becomes its whole content. It is well
    // formed and of the right type; only the value is out of range.
    std::ofstream(config / "settings.json", std::ios::binary) << "{\"ints\": {\"InterfaceScale\": 333}}";
    {
        ConsoleProcess game(Arguments(config));
        // Neither the 90 saved before nor the nearest limit, 150, is used.
        EXPECT_EQ(game.Send("scale")["interfaceScale"], 100);
        EXPECT_EQ(game.Send("quit")["quit"], true);
        EXPECT_EQ(game.Finish(), 0);
    }
    fs::remove_all(config);
}

// Every setting the windows change, set through the console, is there again after a restart.
TEST(SettingsConsoleTest, EverySettingSurvivesARestart) {
    const fs::path config = testing_support::MakeTempDir("starwake-config");
    // Values are compared as JSON, where an integer and a float of equal value are equal:
    // musicVolume matches whether the game answers 0 or 0.0.
    const std::pair<const char*, nlohmann::json> chosen[] = {
        {"Language", 2},         {"Notation", 3},          {"PowerUpNotification", 0}, {"BonusDPSNotification", 0},
        {"OfflineGoldNotification", 0}, {"DailyBonusNotification", 0}, {"DesktopNotifications", 0},
        {"soundVolume", 0.3},    {"musicVolume", 0},       {"musicId", 2},             {"InterfaceScale", 125},
        {"CloudFolder", "/tmp/a cloud"},
    };
    {
        ConsoleProcess game(Arguments(config));
        for (const auto& [key, value] : chosen) {
            // A string is sent bare, because dump() would put quotes round it. The folder has a
            // space in it, so the command must take the rest of the line as the value.
            const std::string text = value.is_string() ? value.get<std::string>() : value.dump();
            EXPECT_EQ(game.Send(std::string("setting ") + key + " " + text)["value"], value) << key;
        }
        EXPECT_EQ(game.Send("quit")["quit"], true);
        EXPECT_EQ(game.Finish(), 0);
    }
    {
        ConsoleProcess game(Arguments(config));
        for (const auto& [key, value] : chosen) EXPECT_EQ(game.Send(std::string("setting ") + key)["value"], value) << key;
        // Notation 3 and language 2 are checked by their effect too: the number is written "4.20B"
        // and the state reports "fr".
        EXPECT_EQ(game.Send("format 4200000000")["text"], "4.20B");
        EXPECT_EQ(game.Send("state")["language"], "fr");
        // The windows open on what was kept.
        game.Send("press SettingsButton");
        game.Send("press panelSettings/Box/AudioButton");
        // musicId 2 shows as the second track's toggle being on, and a musicVolume of 0 as the
        // "off" image being visible.
        EXPECT_EQ(game.Send("ui panelAudio/Box/TrackToggle2")["isOn"], true);
        EXPECT_EQ(game.Send("ui panelAudio/Box/MusicImageOff")["visible"], true);
        EXPECT_EQ(game.Send("quit")["quit"], true);
        EXPECT_EQ(game.Finish(), 0);
    }
    fs::remove_all(config);
}

TEST(SettingsConsoleTest, ABadSettingIsAnErrorAndLeavesTheFileAlone) {
    const fs::path config = testing_support::MakeTempDir("starwake-config");
    ConsoleProcess game(Arguments(config));
    EXPECT_EQ(game.Send("setting Notation 2")["value"], 2);
    // Taken after an accepted change and while the game runs; the refused commands must leave
    // exactly these bytes.
    const std::string before = Read(config / "settings.json");
    // Each refusal has its own reason: 4 is past the notations, "loud" is no number, 160 is over
    // the limit, 123 is no multiple of 5, and Colour is no setting, which gets the usage line.
    const std::pair<const char*, const char*> refused[] = {
        {"setting Notation 4", "Notation takes"},
        {"setting soundVolume loud", "soundVolume takes"},
        {"setting InterfaceScale 160", "InterfaceScale takes a multiple of 5 from 75 to 150"},
        {"setting InterfaceScale 123", "InterfaceScale takes a multiple of 5"},
        {"setting Colour 1", "usage: setting"},
    };
    for (auto [command, error] : refused) {
        const auto answer = game.Send(command);
        // A missing "error" reads as an empty string, so a command wrongly accepted fails the
        // check and prints its answer.
        EXPECT_NE(answer.value("error", "").find(error), std::string::npos) << command << ": " << answer.dump();
    }
    EXPECT_EQ(Read(config / "settings.json"), before);
    EXPECT_EQ(game.Send("setting Notation")["value"], 2);
    // The notation in force chosen again changes nothing.
    EXPECT_EQ(game.Send("notation 2")["changed"], false);
    EXPECT_EQ(game.Send("notation 3")["changed"], true);
    bool listed = false;
    const nlohmann::json all = game.Send("setting");
    for (const auto& entry : all["settings"]) {
        EXPECT_TRUE(entry.contains("value") && entry.contains("takes")) << entry.dump();
        // Set only when the Notation entry holds the 3 chosen just above, so a missing entry and a
        // stale value both leave it false.
        if (entry["setting"] == "Notation") listed = entry["value"] == 3;
    }
    EXPECT_TRUE(listed) << "setting lists the notation in force";
    EXPECT_EQ(game.Send("quit")["quit"], true);
    EXPECT_EQ(game.Finish(), 0);
    fs::remove_all(config);
}
