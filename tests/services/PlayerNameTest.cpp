// Display names: what a profile may be called, and the player's reason when it may not.
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "services/PlayerName.h"

namespace {

using game::EnumWords;

TEST(PlayerNameTest, TheLogAndThePlayerGetTheSameVerdict) {
    std::string cyrillic24;
    for (int i = 0; i < 24; ++i) cyrillic24 += "Ж";  // 48 bytes: the limit counts letters
    struct Case {
        std::string name;
        std::optional<EnumWords> word;
    };
    const Case cases[] = {
        {"Ana", std::nullopt},
        {"José María", std::nullopt},
        {"Борис", std::nullopt},
        {cyrillic24, std::nullopt},
        {std::string(24, 'a'), std::nullopt},
        {"", EnumWords::NameEmpty},
        {std::string(25, 'a'), EnumWords::NameTooLong},
        {cyrillic24 + "Ж", EnumWords::NameTooLong},
        {"Ana\x07", EnumWords::NameBadLetter},
        {"Ana\x7F", EnumWords::NameBadLetter},
        {"Ana\xC2\x85", EnumWords::NameBadLetter},        // a C1 control character
        {"A\xC2\xADna", EnumWords::NameBadLetter},        // the invisible soft hyphen
        {"Ana\xF0\x9F\x98\x80", EnumWords::NameBadLetter},  // no emoji in the text atlas
        {"Ana\xC3", EnumWords::NameBadLetter},            // cut-off UTF-8
        {" Ana", EnumWords::NameSpaces},
        {"Ana ", EnumWords::NameSpaces},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(game::playername::NameProblemWord(c.name), c.word);
        EXPECT_EQ(game::playername::NameProblem(c.name).empty(), !c.word.has_value());
    }
}

}  // namespace
