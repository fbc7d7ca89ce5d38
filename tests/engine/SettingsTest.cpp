#include "engine/Settings.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <climits>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <limits>
#include <sstream>
#include <string>
#include <vector>

#include "engine/Log.h"

using engine::Log;
using engine::LogLevel;
using engine::Settings;

namespace {

namespace fs = std::filesystem;

struct SettingsFile : testing::Test {
    fs::path folder = fs::temp_directory_path() / ("starwake-settings-test-" + std::to_string(::getpid()));
    std::vector<std::string> errors;

    void SetUp() override {
        Log::SetListener([this](LogLevel level, std::string_view text) {
            if (level == LogLevel::Error) errors.emplace_back(text);
        });
    }
    void TearDown() override {
        Log::SetListener({});
        fs::remove_all(folder);
    }
    static std::string Read(const fs::path& path) {
        std::ifstream in(path, std::ios::binary);
        std::ostringstream text;
        text << in.rdbuf();
        return text.str();
    }
    static void Write(const fs::path& path, const std::string& text) {
        fs::create_directories(path.parent_path());
        std::ofstream(path, std::ios::binary) << text;
    }
};

bool SameBits(float a, float b) { return std::memcmp(&a, &b, sizeof a) == 0; }

}  // namespace

TEST_F(SettingsFile, SavedValuesLoadBackWithTheirTypes) {
    const fs::path path = folder / "config" / "starwake" / "settings.json";  // folders do not exist yet
    Settings saved(path.string());
    saved.SetInt("Notation", 2);
    saved.SetInt("lowest", INT_MIN);
    saved.SetInt("highest", INT_MAX);
    const float floats[] = {0.1f, 0.75f, -3.4e38f, 1e-45f, std::numeric_limits<float>::infinity(),
                            -std::numeric_limits<float>::infinity()};
    for (size_t i = 0; i < std::size(floats); ++i) saved.SetFloat("float" + std::to_string(i), floats[i]);
    saved.SetFloat("nan", std::numeric_limits<float>::quiet_NaN());
    saved.SetString("Language", "Português \"BR\"\n");
    saved.SetString("empty", "");
    ASSERT_TRUE(saved.Save());
    EXPECT_TRUE(errors.empty());
    EXPECT_FALSE(fs::exists(path.string() + ".tmp"));

    Settings loaded(path.string());
    ASSERT_TRUE(loaded.Load());
    EXPECT_EQ(loaded.GetInt("Notation"), 2);
    EXPECT_EQ(loaded.GetInt("lowest"), INT_MIN);
    EXPECT_EQ(loaded.GetInt("highest"), INT_MAX);
    for (size_t i = 0; i < std::size(floats); ++i)
        EXPECT_TRUE(SameBits(loaded.GetFloat("float" + std::to_string(i)), floats[i])) << floats[i];
    EXPECT_TRUE(std::isnan(loaded.GetFloat("nan", 1)));
    EXPECT_EQ(loaded.GetString("Language"), "Português \"BR\"\n");
    EXPECT_TRUE(loaded.HasKey("empty"));
    // The type survives: an integer key is not a float key.
    EXPECT_EQ(loaded.GetFloat("Notation", -1), -1);
    EXPECT_EQ(loaded.GetInt("float1", -1), -1);
}

TEST_F(SettingsFile, ValuesOfAnotherTypeGiveTheDefault) {
    Settings s;
    s.SetInt("int", 7);
    s.SetFloat("float", 0.5f);
    s.SetString("string", "text");
    EXPECT_EQ(s.GetInt("float", 3), 3);
    EXPECT_EQ(s.GetInt("string", 3), 3);
    EXPECT_EQ(s.GetFloat("int", 2.5f), 2.5f);
    EXPECT_EQ(s.GetFloat("string"), 0.0f);
    EXPECT_EQ(s.GetString("int", "none"), "none");
    EXPECT_EQ(s.GetString("missing"), "");
    EXPECT_EQ(s.GetInt("missing", 9), 9);

    s.SetFloat("int", 1.25f);  // setting another type replaces the value
    EXPECT_EQ(s.GetInt("int", -1), -1);
    EXPECT_EQ(s.GetFloat("int"), 1.25f);
    EXPECT_TRUE(s.HasKey("int"));
    s.DeleteKey("int");
    EXPECT_FALSE(s.HasKey("int"));
    s.DeleteKey("never there");
}

TEST_F(SettingsFile, MissingFileIsAnEmptyStore) {
    Settings s((folder / "nothing.json").string());
    s.SetInt("stale", 1);
    EXPECT_TRUE(s.Load());
    EXPECT_FALSE(s.HasKey("stale"));
    EXPECT_TRUE(errors.empty());
}

TEST_F(SettingsFile, MalformedFileIsLoggedLeftAloneAndReadAsEmpty) {
    const char* texts[] = {
        "",
        "not json",
        "{\"ints\": {\"a\": 1}",
        "[1, 2]",
        "{\"ints\": 5}",
        "{\"ints\": {\"a\": 1.5}}",
        "{\"ints\": {\"a\": \"1\"}}",
        "{\"ints\": {\"a\": 99999999999}}",
        "{\"floats\": {\"f\": \"fast\"}}",
        "{\"strings\": {\"s\": 1}}",
        "{\"ints\": {\"good\": 1}, \"strings\": {\"bad\": null}}",
    };
    const fs::path path = folder / "settings.json";
    for (const char* text : texts) {
        SCOPED_TRACE(text);
        Write(path, text);
        errors.clear();
        Settings s(path.string());
        s.SetInt("good", 2);
        EXPECT_FALSE(s.Load());
        EXPECT_FALSE(s.HasKey("good"));
        ASSERT_EQ(errors.size(), 1u);
        EXPECT_NE(errors[0].find(path.string()), std::string::npos) << errors[0];
        EXPECT_EQ(Read(path), text);
    }
}

TEST_F(SettingsFile, SaveReplacesTheWholeFile) {
    const fs::path path = folder / "settings.json";
    Settings s(path.string());
    s.SetInt("a", 1);
    s.SetString("b", "two");
    ASSERT_TRUE(s.Save());
    s.DeleteKey("a");
    ASSERT_TRUE(s.Save());
    Settings loaded(path.string());
    ASSERT_TRUE(loaded.Load());
    EXPECT_FALSE(loaded.HasKey("a"));
    EXPECT_EQ(loaded.GetString("b"), "two");
}

TEST_F(SettingsFile, UnwritableFileIsAnErrorAndKeepsTheOldFile) {
    fs::create_directories(folder);
    Write(folder / "blocker", "a file where a folder should be");
    Settings s((folder / "blocker" / "settings.json").string());
    s.SetInt("a", 1);
    EXPECT_FALSE(s.Save());
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_NE(errors[0].find("blocker"), std::string::npos);
    EXPECT_EQ(Read(folder / "blocker"), "a file where a folder should be");

    // A folder standing where the file should be: nothing is replaced and no temporary file is left.
    fs::create_directories(folder / "taken.json" / "inside");
    Settings t((folder / "taken.json").string());
    EXPECT_FALSE(t.Save());
    EXPECT_TRUE(fs::is_directory(folder / "taken.json" / "inside"));
    EXPECT_FALSE(fs::exists(folder / "taken.json.tmp"));

    EXPECT_FALSE(Settings().Save());  // no path at all
}

TEST(SharedSettings, IsOneInstance) {
    Settings::Shared().SetInt("shared-test-key", 5);
    EXPECT_EQ(&Settings::Shared(), &Settings::Shared());
    EXPECT_EQ(Settings::Shared().GetInt("shared-test-key"), 5);
    Settings::Shared().DeleteKey("shared-test-key");
}
