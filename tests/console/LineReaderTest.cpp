/*
 * Checks how LineReader turns input that arrives in arbitrary pieces into lines. Read feeds a
 * whole string in chunks and then calls Finish, so the same input can be compared across chunk
 * sizes. An over-long line comes out cut, and input that runs on too long without a break sets
 * RanOn, after which no more lines are added.
 */
#include "console/LineReader.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace game {
namespace {

using Lines = std::vector<std::string>;

// The lines of the input fed in chunks of the given size, then ended.
Lines Read(const std::string& input, size_t chunk, bool* ranOn = nullptr) {
    LineReader reader;
    Lines lines;
    // Stops feeding once the reader has run on; substr shortens the last chunk by itself.
    for (size_t i = 0; i < input.size() && !reader.RanOn(); i += chunk)
        reader.Feed(std::string_view(input).substr(i, chunk), lines);
    reader.Finish(lines);
    if (ranOn) *ranOn = reader.RanOn();
    return lines;
}

TEST(LineReaderTest, LinesComeOutWholeHoweverTheInputIsCut) {
    // Chunks of 1, 2 and 3 bytes part the carriage return from its line feed, and the last line
    // has no break, so only Finish can bring it out.
    const std::string input = "tap 5\r\nstate\n\n  \nlast";
    for (size_t chunk : {size_t{1}, size_t{2}, size_t{3}, size_t{7}, size_t{4096}}) {
        SCOPED_TRACE(chunk);
        EXPECT_EQ(Read(input, chunk), (Lines{"tap 5", "state", "", "  ", "last"}));
    }
}

TEST(LineReaderTest, ALineOverTheCapComesOutCutAndItsRestIsSkipped) {
    const size_t cap = LineReader::MaxLineBytes;
    const std::string exact(cap, 'a');
    const std::string over(cap + 1, 'b');
    const std::string huge(3 * cap + 17, 'c');
    for (size_t chunk : {size_t{1000}, cap, cap + 1, size_t{65536 * 4}}) {
        SCOPED_TRACE(chunk);
        // Starts as true so that the false checked below must have been set by Read.
        bool ranOn = true;
        const Lines lines = Read(exact + "\n" + over + "\n" + huge + "\nstate\n" + huge, chunk, &ranOn);
        ASSERT_EQ(lines.size(), 5u);
        EXPECT_EQ(lines[0], exact);
        EXPECT_EQ(lines[1], over);
        // One byte more than the cap is kept, so a cut line can be told from one of exactly the
        // cap.
        EXPECT_EQ(lines[2], std::string(cap + 1, 'c'));
        EXPECT_EQ(lines[3], "state");
        EXPECT_EQ(lines[4], std::string(cap + 1, 'c'));  // out before the input ended
        EXPECT_FALSE(ranOn);
    }
}

TEST(LineReaderTest, InputThatRunsOnWithoutALineBreakEndsTheReading) {
    LineReader reader;
    Lines lines;
    reader.Feed("state\n", lines);
    const std::string zeros(1 << 20, '\0');
    size_t fed = 0;
    // The second condition ends the loop even if RanOn never turns true.
    while (!reader.RanOn() && fed < 2 * LineReader::MaxRunOnBytes) {
        reader.Feed(zeros, lines);
        fed += zeros.size();
    }
    EXPECT_TRUE(reader.RanOn());
    EXPECT_GT(fed, LineReader::MaxRunOnBytes);
    EXPECT_LE(fed, LineReader::MaxRunOnBytes + 2 * zeros.size());
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0], "state");
    EXPECT_EQ(lines[1].size(), LineReader::MaxLineBytes + 1);
    // Nothing more once it has run on, not even a line break's worth.
    reader.Feed("\nstate\n", lines);
    reader.Finish(lines);
    EXPECT_EQ(lines.size(), 2u);
}

}  // namespace
}  // namespace game
