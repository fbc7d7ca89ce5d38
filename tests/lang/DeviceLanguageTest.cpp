// The desktop's device language: locale names mapped to the table's language numbers, and which of the
// locale variables speaks first.
#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <string>

#include "lang/LanguageCode.h"

using namespace game;

// FromLocale has three kinds of answer: a language, Unknown for a language the numbering lacks,
// and nothing when the name stands for no language at all.
TEST(DeviceLanguageTest, LocaleNamesMapToTheirLanguage) {
    struct Case {
        const char* locale;
        std::optional<LanguageCode> language;
    };
    // Case, the "_" or "-" separator, the encoding and the "@" part make no difference. The region
    // matters for Chinese: TW gives Traditional, CN Simplified, and "zh" alone plain Chinese.
    const Case cases[] = {
        {"es_ES.UTF-8", LanguageCode::Spanish},
        {"es_MX", LanguageCode::Spanish},
        {"fr_CA", LanguageCode::French},
        {"fr_BE.UTF-8@euro", LanguageCode::French},
        {"pt_BR", LanguageCode::Portuguese},
        {"pt-PT", LanguageCode::Portuguese},
        {"EN_us.utf8", LanguageCode::English},
        {"de_DE", LanguageCode::German},
        {"ru_RU.KOI8-R", LanguageCode::Russian},
        {"nb_NO", LanguageCode::Norwegian},
        {"iw_IL", LanguageCode::Hebrew},
        {"hr_HR", LanguageCode::SerboCroatian},
        {"zh_TW.UTF-8", LanguageCode::ChineseTraditional},
        {"zh_CN", LanguageCode::ChineseSimplified},
        {"zh", LanguageCode::Chinese},
        // A language the numbering lacks is still a language: English is chosen later, and stored.
        {"eo", LanguageCode::Unknown},
        {"ka_GE", LanguageCode::Unknown},
        // No language at all.
        {"C", std::nullopt},
        {"C.UTF-8", std::nullopt},
        {"POSIX", std::nullopt},
        {"", std::nullopt},
    };
    for (const Case& c : cases)
        EXPECT_EQ(DeviceLanguage::FromLocale(c.locale), c.language) << "locale \"" << c.locale << "\"";
}

// The order is LANGUAGE, LC_ALL, LC_MESSAGES, LANG. A variable that is unset, empty or names no
// language passes the turn on: with LC_ALL "C", LC_MESSAGES "pt_BR.UTF-8" gives Portuguese before
// LANG is looked at. If none is left, the answer is English.
TEST(DeviceLanguageTest, TheFirstVariableThatNamesALanguageWins) {
    using Env = std::map<std::string, std::string>;
    struct Case {
        Env env;
        LanguageCode language;
    };
    const Case cases[] = {
        {{{"LANGUAGE", "fr:de"}, {"LC_ALL", "es_ES"}, {"LC_MESSAGES", "pt_BR"}, {"LANG", "ru_RU"}}, LanguageCode::French},
        {{{"LANGUAGE", ""}, {"LC_ALL", "es_ES"}, {"LC_MESSAGES", "pt_BR"}, {"LANG", "ru_RU"}}, LanguageCode::Spanish},
        {{{"LC_ALL", "C"}, {"LC_MESSAGES", "pt_BR.UTF-8"}, {"LANG", "ru_RU"}}, LanguageCode::Portuguese},
        {{{"LC_MESSAGES", "POSIX"}, {"LANG", "de_DE.UTF-8"}}, LanguageCode::German},
        // Only the first entry of LANGUAGE counts, even when it names no language.
        {{{"LANGUAGE", ":fr"}, {"LANG", "es_ES"}}, LanguageCode::Spanish},
        {{{"LANG", "C.UTF-8"}}, LanguageCode::English},
        {{}, LanguageCode::English},
    };
    for (const Case& c : cases) {
        // The lookup is passed in, so the test never touches the real environment. Null means
        // unset, as with getenv, while a variable set to nothing gives an empty string. The
        // pointer belongs to the case's map, which outlives the call.
        const LanguageCode language = DeviceLanguage::Current([&](const char* name) -> const char* {
            auto it = c.env.find(name);
            return it == c.env.end() ? nullptr : it->second.c_str();
        });
        EXPECT_EQ(language, c.language) << testing::PrintToString(c.env);
    }
}

TEST(DeviceLanguageTest, TagsAndNamesCoverEveryNumberAndReadBack) {
    // The numbers must run from 0 without a gap. Reading each tag back also proves the tags
    // distinct: if two languages shared one, at least one of them would come back as the other.
    for (int n = 0; n < LanguageCodeCount; ++n) {
        const auto language = static_cast<LanguageCode>(n);
        EXPECT_FALSE(LanguageCodeName(language).empty()) << n;
        EXPECT_EQ(LanguageCodeFromTag(LanguageCodeTag(language)), language) << n;
    }
    EXPECT_EQ(LanguageCodeName(LanguageCode::Spanish), "Spanish");
    EXPECT_EQ(LanguageCodeTag(LanguageCode::Portuguese), "pt");
    // The count itself is the first number past the end, and its name is empty.
    EXPECT_TRUE(LanguageCodeName(static_cast<LanguageCode>(LanguageCodeCount)).empty());
    // An unknown tag gives no value, not LanguageCode::Unknown.
    EXPECT_EQ(LanguageCodeFromTag("xx"), std::nullopt);
}
