/*
 * Pins down how ConsoleText makes arbitrary bytes fit to print. ValidUtf8 swaps bad bytes for
 * U+FFFD, and Echo also cuts the text at a limit, 80 unless given, and adds three dots when it cut
 * something.
 */
#include "console/ConsoleText.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <string>

namespace game {
namespace {

const std::string R = "\xEF\xBF\xBD";  // U+FFFD

TEST(ConsoleTextTest, EveryByteThatStartsNoWellFormedCharacterIsReplaced) {
    struct Case {
        const char* what;
        std::string in, out;
    };
    // Replacement goes byte by byte: a three-byte character cut after two bytes gives two marks,
    // not one. Literals are split before a letter such as "a" because a hex escape swallows every
    // hex digit that follows. The NUL case passes its length, since a plain C string would end at
    // the NUL.
    const Case cases[] = {
        {"ASCII", "tap 5", "tap 5"},
        {"two, three and four bytes", "\xc3\xa9\xe2\x82\xac\xf0\x9f\x9a\x80", "\xc3\xa9\xe2\x82\xac\xf0\x9f\x9a\x80"},
        {"the edges of the range", "\x7f\xc2\x80\xef\xbf\xbf\xf4\x8f\xbf\xbf", "\x7f\xc2\x80\xef\xbf\xbf\xf4\x8f\xbf\xbf"},
        {"a lone continuation byte", "a\x80z", "a" + R + "z"},
        {"bytes that never start one", "\xff\xfe\xc0\xc1\xf5", R + R + R + R + R},
        {"a character cut at the end", "x\xe2\x82", "x" + R + R},
        {"a character cut by another", "\xe2\x82" "a", R + R + "a"},
        {"an overlong two-byte form", "\xc0\xaf", R + R},
        {"an overlong three-byte form", "\xe0\x80\xaf", R + R + R},
        {"an overlong four-byte form", "\xf0\x80\x80\xaf", R + R + R + R},
        {"a surrogate", "\xed\xa0\x80", R + R + R},
        {"past U+10FFFF", "\xf4\x90\x80\x80", R + R + R + R},
        {"a NUL byte stays (JSON escapes it)", std::string("a\0b", 3), std::string("a\0b", 3)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string out = ConsoleText::ValidUtf8(c.in);
        EXPECT_EQ(out, c.out);
        // What comes out is what the JSON library takes.
        EXPECT_NO_THROW(nlohmann::json(out).dump());
    }
}

TEST(ConsoleTextTest, AnEchoIsCutBetweenCharactersAndMarked) {
    EXPECT_EQ(ConsoleText::Echo("short"), "short");
    EXPECT_EQ(ConsoleText::Echo(std::string(80, 'x')), std::string(80, 'x'));
    EXPECT_EQ(ConsoleText::Echo(std::string(10 << 20, 'x')), std::string(80, 'x') + "...");
    // A three-byte character that would cross the limit is left out whole.
    EXPECT_EQ(ConsoleText::Echo("ab\xe2\x82\xac" "cd", 4), "ab...");
    // The limit counts bytes: two letters and a three-byte character make 5, which fits here but
    // not under the limit of 4 above.
    EXPECT_EQ(ConsoleText::Echo("ab\xe2\x82\xac" "cd", 5), "ab\xe2\x82\xac...");
    // Bad bytes count one each and come out replaced.
    EXPECT_EQ(ConsoleText::Echo("\xff\xff\xff\xff", 2), R + R + "...");
}

}  // namespace
}  // namespace game
