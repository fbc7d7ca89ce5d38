// The language through the real binary: the device's locale chooses it on a first start, the console
// changes it as the settings window does, and the choice outlives the run whatever the device says.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "support/ConsoleProcess.h"
#include "support/Files.h"

using testing_support::ConsoleProcess;

namespace {

namespace fs = std::filesystem;

ConsoleProcess::Launch OnDevice(const fs::path& config, const std::string& locale) {
    return ConsoleProcess::Launch{true,
                                  {"--config-dir", config.string(), "--ntp-server", "127.0.0.1:9"},
                                  {"LANGUAGE", "LC_ALL", "LC_MESSAGES"},
                                  {{"LANG", locale}}};
}

int StoredLanguage(const fs::path& config) {
    const auto settings = nlohmann::json::parse(testing_support::ReadFile(config / "settings.json"), nullptr, false);
    if (settings.is_discarded() || !settings.contains("ints") || !settings["ints"].contains("Language")) return -1;
    return settings["ints"]["Language"].get<int>();
}

}  // namespace

TEST(LanguageConsoleTest, TheDeviceChoosesFirstAndThePlayersChoiceStays) {
    const fs::path config = testing_support::MakeTempDir("starwake-config");
    {
        // German is not offered: English, and the choice is stored as the first of the settings' four.
        ConsoleProcess game(OnDevice(config, "de_DE.UTF-8"));
        EXPECT_EQ(game.Send("state")["language"], "en");
        EXPECT_EQ(StoredLanguage(config), 0);
        const nlohmann::json answer = game.Send("language pt");
        EXPECT_EQ(answer["language"], "pt");
        EXPECT_EQ(answer["name"], "Portuguese");
        EXPECT_EQ(StoredLanguage(config), 3);
        EXPECT_EQ(game.Send("state")["language"], "pt");
        for (const char* bad : {"language", "language de", "language pt es", "language PT"})
            EXPECT_NE(game.Send(bad)["error"].get<std::string>().find("usage: language en|es|fr|pt"), std::string::npos) << bad;
        EXPECT_EQ(game.Send("state")["language"], "pt");
        EXPECT_EQ(game.Send("quit")["quit"], true);
        EXPECT_EQ(game.Finish(), 0);
    }
    {
        ConsoleProcess game(OnDevice(config, "es_ES.UTF-8"));
        EXPECT_EQ(game.Send("state")["language"], "pt");
        EXPECT_EQ(game.Send("quit")["quit"], true);
        EXPECT_EQ(game.Finish(), 0);
    }
    fs::remove_all(config);
}

TEST(LanguageConsoleTest, AFirstStartInAnOfferedLanguageSpeaksIt) {
    const fs::path config = testing_support::MakeTempDir("starwake-config");
    ConsoleProcess game(OnDevice(config, "fr_CA.UTF-8"));
    EXPECT_EQ(game.Send("state")["language"], "fr");
    EXPECT_EQ(StoredLanguage(config), 2);
    EXPECT_EQ(game.Send("quit")["quit"], true);
    EXPECT_EQ(game.Finish(), 0);
    fs::remove_all(config);
}
