// The settings' one way in: every value is checked before anything is written, and a good one lands
// in the store under its key.
#include "ui/UISettingsKeys.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

#include "common/NumberFormatter.h"
#include "engine/Settings.h"

using game::UISettingsKeys;

namespace {

// HasKey must be false after each refusal, so the test counts on a store that does not hold these
// keys beforehand.
TEST(UISettingsKeysTest, ABadValueIsRefusedAndNothingIsWritten) {
    // Many rows sit just outside a limit, such as 74 and 151 for the scale or port 65536. The
    // scale 123 lies within the limits but is not a multiple of 5. "nan" needs its own row because
    // NaN compares false with both ends of a range, so a plain "below or above" check would let it
    // through.
    const std::pair<const char*, const char*> bad[] = {
        {"Notation", "4"},      {"Notation", "-1"},        {"Notation", "1.5"},       {"Notation", ""},
        {"Notation", "2x"},     {"Language", "de"},        {"Language", "4"},         {"Language", "EN"},
        {"soundVolume", "nan"}, {"soundVolume", "inf"},    {"soundVolume", "-0.1"},   {"musicVolume", "1.01"},
        {"musicVolume", "0,5"}, {"PowerUpNotification", "2"}, {"DailyBonusNotification", "yes"},
        {"DesktopNotifications", "-1"}, {"musicId", "4"},  {"InterfaceScale", "74"},  {"InterfaceScale", "151"},
        {"InterfaceScale", "100%"}, {"InterfaceScale", "123"}, {"CloudFolder", ""},   {"NtpServer", "host"},     {"NtpServer", ":123"},
        {"NtpServer", "host:0"}, {"NtpServer", "host:65536"}, {"NtpServer", "a b:123"}, {"AutosaveSeconds", "4"},
        {"SaveBackups", "101"}, {"BackgroundFps", "0"},     {"NoSuchKey", "1"},
    };
    for (auto [key, value] : bad) {
        // Set answers with the reason for a refusal, and with an empty string when it took the
        // value.
        const std::string refusal = UISettingsKeys::Set(key, value);
        EXPECT_FALSE(refusal.empty()) << key << " = \"" << value << "\" was taken";
        EXPECT_FALSE(engine::Settings::Shared().HasKey(key)) << key << " = \"" << value << "\" was written";
    }
    EXPECT_EQ(game::NumberFormatter::style, game::NumberFormatter::Style::Simplified);
}

TEST(UISettingsKeysTest, AGoodValueIsStoredAndReadBack) {
    struct Case {
        const char* key;
        const char* value;
        UISettingsKeys::Value stored;
    };
    // Volumes are expected as floats, the folder and the server as strings, the rest as ints. A
    // language is taken by code or by number: "pt" is stored as 3.
    const Case good[] = {
        {"Language", "pt", 3},
        {"Language", "1", 1},
        {"Notation", "3", 3},
        {"PowerUpNotification", "0", 0},
        {"DesktopNotifications", "0", 0},
        {"soundVolume", "0", 0.0f},
        {"musicVolume", "0.25", 0.25f},
        {"musicId", "3", 3},
        {"InterfaceScale", "75", 75},
        {"InterfaceScale", "150", 150},
        {"CloudFolder", "/tmp/a folder", std::string("/tmp/a folder")},
        {"NtpServer", "127.0.0.1:1234", std::string("127.0.0.1:1234")},
        {"AutosaveSeconds", "3600", 3600},
        {"SaveBackups", "0", 0},
    };
    for (const Case& c : good) {
        EXPECT_EQ(UISettingsKeys::Set(c.key, c.value), "") << c.key << " = " << c.value;
        // Read back at once, since a later row may overwrite the same key: Language ends as 1, not
        // 3.
        EXPECT_EQ(UISettingsKeys::Get(c.key), c.stored) << c.key << " = " << c.value;
    }
    EXPECT_EQ(game::NumberFormatter::style, game::NumberFormatter::Style::ShortScale);
    EXPECT_EQ(engine::Settings::Shared().GetInt("Language", -1), 1);
    EXPECT_EQ(engine::Settings::Shared().GetString("CloudFolder"), "/tmp/a folder");
}

TEST(UISettingsKeysTest, TheScaleAndCloudFolderHooksReceiveTheCheckedValue) {
    // The hooks are static and the replacements below refer to locals, so the old ones must be put
    // back before the test returns. The checks are EXPECT and not ASSERT for that reason: a fatal
    // one would skip the restoring.
    auto savedScale = UISettingsKeys::applyInterfaceScale;
    auto savedFolder = UISettingsKeys::applyCloudFolder;
    int scale = 0;
    std::string folder;
    UISettingsKeys::applyInterfaceScale = [&](int percent) { scale = percent; };
    UISettingsKeys::applyCloudFolder = [&](const std::string& f) { folder = f; };
    EXPECT_EQ(UISettingsKeys::Set("InterfaceScale", "120"), "");
    EXPECT_EQ(UISettingsKeys::Set("CloudFolder", "/srv/cloud"), "");
    // Refused before the hook is reached, so scale still holds 120 below.
    EXPECT_NE(UISettingsKeys::Set("InterfaceScale", "200"), "");
    EXPECT_EQ(scale, 120);
    EXPECT_EQ(folder, "/srv/cloud");
    UISettingsKeys::SetInterfaceScale(10);  // a control's value is clamped, never refused
    EXPECT_EQ(scale, UISettingsKeys::MinInterfaceScale);
    UISettingsKeys::applyInterfaceScale = savedScale;
    UISettingsKeys::applyCloudFolder = savedFolder;
}

TEST(UISettingsKeysTest, EveryListedKeyHasAValue) {
    std::set<std::string_view> names;
    for (const UISettingsKeys::Key& key : UISettingsKeys::Keys()) {
        // insert reports false in second when the name is already in the set.
        EXPECT_TRUE(names.insert(key.name).second) << key.name << " listed twice";
        EXPECT_TRUE(UISettingsKeys::Get(key.name).has_value()) << key.name;
    }
    EXPECT_FALSE(UISettingsKeys::Get("NoSuchKey").has_value());
}

}  // namespace
