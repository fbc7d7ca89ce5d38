/*
 * Exercises the shared Log through its three outputs, file, stderr and listener, and checks line
 * format, appending, writing from several threads, counted repeats, moving a full file aside and a
 * disk with no room. Log and TimeSource are set through static calls, so a setting outlives the
 * test that made it until the fixture's TearDown puts it back. Tests that read a file open it
 * through Log, write, close it, and then compare what Lines returns with exact texts or with
 * LinePattern. Tests of the listener collect level and text in memory and need no file.
 */
#include "engine/Log.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include "engine/DateTime.h"
#include "engine/TimeSource.h"

using engine::DateTime;
using engine::DateTimeKind;
using engine::Log;
using engine::LogLevel;
using engine::TimeSource;
using engine::TimeSpan;

namespace {

namespace fs = std::filesystem;

// The process id in the folder name keeps test programs that run at the same time out of each
// other's files. The folder is not created here: a test that needs it beforehand makes it, and the
// others leave that to OpenFile.
struct LogFile : testing::Test {
    fs::path folder = fs::temp_directory_path() / ("starwake-log-test-" + std::to_string(::getpid()));
    void TearDown() override {
        Log::CloseFile();
        Log::SetStderr(true);
        // The listeners in these tests capture locals of the test body by reference, and those
        // locals are gone by now. The listener has to be dropped before anything logs again.
        Log::SetListener({});
        Log::SetFileLimit(Log::DefaultFileLimitBytes);
        // Repeats are remembered per text. Left in place, they would make a text that another test
        // has already logged be left out or carry a count.
        Log::ResetRepeats();
        TimeSource::UseReal();
        // Comes after the file is closed. For a test that never made the folder this removes
        // nothing and does not throw.
        fs::remove_all(folder);
    }
    // A file that is missing or cannot be opened reads as an empty list, the same as an empty
    // file, so the tests check the count before they index into the result.
    static std::vector<std::string> Lines(const fs::path& path) {
        std::ifstream in(path);
        std::vector<std::string> lines;
        for (std::string line; std::getline(in, line);) lines.push_back(line);
        return lines;
    }
};

// Group 1 is the level and group 2 the bare text. It is used with regex_match, so the whole line
// must fit, with nothing before the stamp.
const std::regex LinePattern(R"(\d{4}-\d{2}-\d{2} \d{2}:\d{2}:\d{2}\.\d{3} \[(info|warning|error)\] (.*))");

}  // namespace

// Five lines are logged but three are expected: the one before OpenFile is not kept back for the
// file, and the one after CloseFile does not reach it.
TEST_F(LogFile, WritesStampedLinesToTheFileOnceOpened) {
    const fs::path path = folder / "state" / "starwake.log";
    Log::Info("before the file");
    ASSERT_TRUE(Log::OpenFile(path.string()));  // creates the folders
    Log::Info("Loading save");
    Log::Warning("Slow frame");
    Log::Error("Save failed: disk full");
    Log::CloseFile();
    Log::Info("after the file");

    const auto lines = Lines(path);
    ASSERT_EQ(lines.size(), 3u);
    const std::pair<const char*, const char*> expected[] = {
        {"info", "Loading save"}, {"warning", "Slow frame"}, {"error", "Save failed: disk full"}};
    for (size_t i = 0; i < lines.size(); ++i) {
        std::smatch match;
        ASSERT_TRUE(std::regex_match(lines[i], match, LinePattern)) << lines[i];
        EXPECT_EQ(match[1], expected[i].first);
        EXPECT_EQ(match[2], expected[i].second);
    }
}

// The second OpenFile comes while the file is still open, with no CloseFile between. Both lines
// must survive it, and with no banner given nothing else is added.
TEST_F(LogFile, ReopeningAppends) {
    const fs::path path = folder / "starwake.log";
    ASSERT_TRUE(Log::OpenFile(path.string()));
    Log::Info("first run");
    ASSERT_TRUE(Log::OpenFile(path.string()));
    Log::Info("second run");
    Log::CloseFile();
    const auto lines = Lines(path);
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_NE(lines[0].find("first run"), std::string::npos);
    EXPECT_NE(lines[1].find("second run"), std::string::npos);
}

TEST_F(LogFile, UnopenableFileIsRefused) {
    fs::create_directories(folder);
    // The temporary stream closes at the end of the statement, so a regular file named blocker
    // exists when the next line asks for a log inside it. No folder can be made there, which makes
    // the open fail whatever the user's rights.
    std::ofstream(folder / "blocker") << "a file where a folder should be";
    EXPECT_FALSE(Log::OpenFile((folder / "blocker" / "starwake.log").string()));
    Log::Info("still fine");  // and logging goes on without the file
}

TEST_F(LogFile, GoesToStderrButNeverToStdout) {
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    Log::Warning("visible");
    Log::SetStderr(false);
    Log::Warning("hidden");
    // Both captures are ended before the checks, so that a failure message from them goes to the
    // real output and not into the captured text.
    const std::string out = testing::internal::GetCapturedStdout();
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(out, "");
    EXPECT_NE(err.find("[warning] visible\n"), std::string::npos);
    EXPECT_EQ(err.find("hidden"), std::string::npos);
}

TEST_F(LogFile, ListenerHearsLevelAndText) {
    std::vector<std::pair<LogLevel, std::string>> heard;
    Log::SetStderr(false);
    // The text arrives as a view, and emplace_back copies it into a string, so what was heard can
    // still be compared after the call that logged it has returned.
    Log::SetListener([&](LogLevel level, std::string_view text) { heard.emplace_back(level, text); });
    Log::Info("one");
    Log::Write(LogLevel::Error, "two");
    Log::SetListener({});
    Log::Info("three");
    const std::vector<std::pair<LogLevel, std::string>> expected = {{LogLevel::Info, "one"}, {LogLevel::Error, "two"}};
    EXPECT_EQ(heard, expected);
}

TEST_F(LogFile, LinesFromManyThreadsStayWhole) {
    const fs::path path = folder / "threads.log";
    ASSERT_TRUE(Log::OpenFile(path.string()));
    Log::SetStderr(false);
    std::vector<std::thread> threads;
    for (int t = 0; t < 8; ++t) {
        // t is captured by value because the loop goes on changing it while the threads run.
        threads.emplace_back([t] {
            for (int i = 0; i < 200; ++i) Log::Info("thread " + std::to_string(t) + " line " + std::to_string(i));
        });
    }
    // Joining before CloseFile means that all 8 * 200 = 1600 lines have been logged while the file
    // was open, so the exact count below can be asked for.
    for (auto& thread : threads) thread.join();
    Log::CloseFile();
    const auto lines = Lines(path);
    ASSERT_EQ(lines.size(), 1600u);
    // The stamp is 23 characters, 10 for the date, a space and 12 for the time. One digit is
    // enough for the thread, as t stops at 7, and two lines run together would not match.
    const std::regex pattern(R"(.{23} \[info\] thread \d line \d+)");
    for (const auto& line : lines) ASSERT_TRUE(std::regex_match(line, pattern)) << line;
}

TEST_F(LogFile, ARepeatedFailureIsWrittenOnceAMinuteWithTheCountOnTheGamesClock) {
    // The virtual clock, as in the headless console: the minute is the game's, and so are the stamps.
    const DateTime start = DateTime::FromParts(2031, 7, 1, 12, 0, 0, 0, DateTimeKind::Local);
    TimeSource::UseVirtual(start);
    const fs::path path = folder / "starwake.log";
    ASSERT_TRUE(Log::OpenFile(path.string()));
    Log::SetStderr(false);
    std::vector<std::pair<LogLevel, std::string>> heard;
    Log::SetListener([&](LogLevel level, std::string_view text) { heard.emplace_back(level, text); });

    struct Step {
        double atSeconds;
        const char* text;
        const char* written;  // nullptr: left out
    };
    const char* const A = "Network time from pool:123 failed: cannot resolve";
    const char* const B = "Save failed: disk full";
    // The minute counts from the last written line of the same text. A is written at 0, left out
    // at 6 and 59.9, and written at 60 with a count of 2, so exactly sixty seconds is enough. The
    // count then starts again: only 61 is left out before 200, which gives 1. B runs on its own
    // minute from 30 to 90.
    const Step steps[] = {
        {0, A, A},
        {6, A, nullptr},
        {30, B, B},  // another text is counted apart
        {36, B, nullptr},
        {59.9, A, nullptr},
        {60, A, "Network time from pool:123 failed: cannot resolve (repeated 2 times since last logged)"},
        {61, A, nullptr},
        {90, B, "Save failed: disk full (repeated 1 time since last logged)"},
        {200, A, "Network time from pool:123 failed: cannot resolve (repeated 1 time since last logged)"},
        {300, A, A},  // nothing left out since the last one: the text alone
        {300.5, A, nullptr},
    };
    double now = 0;
    std::vector<std::string> expected;
    for (const Step& step : steps) {
        // The clock moves by the difference from the previous step, as Advance adds to the current
        // virtual time while the table holds seconds from the start.
        TimeSource::Advance(TimeSpan::FromSeconds(step.atSeconds - now).Ticks());
        now = step.atSeconds;
        Log::Repeated(LogLevel::Warning, step.text);
        // Skips only the expected line. The call above has already been made, since a line left
        // out must still be counted towards the next one written.
        if (!step.written) continue;
        const DateTime at = start + TimeSpan::FromSeconds(step.atSeconds);
        char stamp[32];
        std::snprintf(stamp, sizeof stamp, "%04d-%02d-%02d %02d:%02d:%02d.%03d", at.Year(), at.Month(), at.Day(), at.Hour(),
                      at.Minute(), at.Second(), at.Millisecond());
        expected.push_back(std::string(stamp) + " [warning] " + step.written);
    }
    Log::CloseFile();
    // The repeat at 300.5 is still uncounted when the file is closed, and the exact comparison
    // shows that closing adds no line for it.
    EXPECT_EQ(Lines(path), expected);
    ASSERT_EQ(heard.size(), expected.size());
    for (const auto& [level, text] : heard) EXPECT_EQ(level, LogLevel::Warning) << text;
}

// The same text three times in a row through Info, with no minute between, is heard three times:
// leaving out repeats belongs to Log::Repeated alone.
TEST_F(LogFile, APlainLineIsNeverLeftOut) {
    Log::SetStderr(false);
    int heard = 0;
    Log::SetListener([&](LogLevel, std::string_view) { ++heard; });
    for (int i = 0; i < 3; ++i) Log::Info("GameController created");
    EXPECT_EQ(heard, 3);
}

TEST_F(LogFile, PastItsLimitTheFileMovesAsideAndOnlyOneOldFileStays) {
    const fs::path path = folder / "starwake.log";
    const fs::path old = folder / "starwake.log.1";
    constexpr int64_t Limit = 2000;
    Log::SetFileLimit(Limit);
    Log::SetStderr(false);
    ASSERT_TRUE(Log::OpenFile(path.string(), "Starwake 9.9.9"));
    // About 60 bytes a line: the file moves aside every 30 lines or so, several times over.
    constexpr int Count = 200;
    for (int i = 0; i < Count; ++i) Log::Info("line " + std::to_string(i) + " of the rotation test, padded out");
    Log::CloseFile();

    ASSERT_TRUE(fs::exists(old));
    EXPECT_FALSE(fs::exists(folder / "starwake.log.2"));
    // The limit holds with the banner and the line that would have crossed it taken into account:
    // a file may reach 2000 bytes but not pass them.
    EXPECT_LE(fs::file_size(path), static_cast<uintmax_t>(Limit));
    EXPECT_LE(fs::file_size(old), static_cast<uintmax_t>(Limit));
    std::vector<std::string> lines = Lines(old);
    std::vector<std::string> current = Lines(path);
    ASSERT_FALSE(lines.empty());
    ASSERT_FALSE(current.empty());
    // Each file is headed by the banner; the lines in them are the last ones written, in order.
    for (const std::vector<std::string>* file : {&lines, &current}) {
        std::smatch match;
        ASSERT_TRUE(std::regex_match(file->front(), match, LinePattern)) << file->front();
        EXPECT_EQ(match[2], "Starwake 9.9.9 (older lines in starwake.log.1)");
    }
    // Both banners are dropped, this one by erase and the other by starting at begin() + 1, and
    // the old file goes first because its lines are the earlier ones.
    lines.erase(lines.begin());
    lines.insert(lines.end(), current.begin() + 1, current.end());
    const int first = Count - static_cast<int>(lines.size());
    EXPECT_GT(first, 0) << "the oldest lines were dropped";
    for (size_t i = 0; i < lines.size(); ++i) {
        std::smatch match;
        ASSERT_TRUE(std::regex_match(lines[i], match, LinePattern)) << lines[i];
        EXPECT_EQ(match[2], "line " + std::to_string(first + static_cast<int>(i)) + " of the rotation test, padded out");
    }
}

// The size is checked when the file is opened, before anything is written: 3001 bytes against a
// limit of 2000 sends the whole old file to starwake.log.1, replacing the one already there.
TEST_F(LogFile, AFileAlreadyPastItsLimitIsMovedAsideWhenOpened) {
    const fs::path path = folder / "starwake.log";
    fs::create_directories(folder);
    const std::string lastRun(3000, 'x');
    std::ofstream(path) << lastRun << "\n";
    std::ofstream(folder / "starwake.log.1") << "the run before\n";
    Log::SetFileLimit(2000);
    Log::SetStderr(false);
    ASSERT_TRUE(Log::OpenFile(path.string(), "Starwake 9.9.9"));
    Log::Info("this run");
    Log::CloseFile();

    EXPECT_EQ(Lines(folder / "starwake.log.1"), std::vector<std::string>{lastRun});
    const auto lines = Lines(path);
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_NE(lines[0].find("[info] Starwake 9.9.9"), std::string::npos) << lines[0];
    // The pointer to older lines belongs to a file begun by a move during the run. A file begun by
    // OpenFile has the plain banner, even when the open itself moved one aside.
    EXPECT_EQ(lines[0].find("older lines"), std::string::npos) << lines[0];
    EXPECT_NE(lines[1].find("[info] this run"), std::string::npos) << lines[1];
}

// A file that stops taking lines (the full disk /dev/full) is closed with one warning where the log still
// reaches, and the log goes on without it.
TEST_F(LogFile, AFileThatCannotBeWrittenIsSaidOnceAndLetGo) {
    std::vector<std::pair<LogLevel, std::string>> heard;
    Log::SetStderr(false);
    Log::SetListener([&](LogLevel level, std::string_view text) { heard.emplace_back(level, text); });
    // The listener is set before this, as the warning is given during the open. Two entries are
    // expected in all, so the banner that failed is not heard as a line of its own.
    EXPECT_FALSE(Log::OpenFile("/dev/full", "Starwake test"));  // the banner does not fit
    Log::Info("after");
    ASSERT_EQ(heard.size(), 2u);
    EXPECT_EQ(heard[0].first, LogLevel::Warning);
    EXPECT_EQ(heard[0].second, "the log file /dev/full cannot be written (No space left on device): it ends here");
    EXPECT_EQ(heard[1], std::make_pair(LogLevel::Info, std::string("after")));

    // Without a banner the open succeeds, and the first line is the one that finds the disk full.
    heard.clear();
    ASSERT_TRUE(Log::OpenFile("/dev/full"));
    Log::Info("one");
    Log::Info("two");
    // The warning comes ahead of "one", the line that met the full disk, and that line still
    // reaches the listener. "two" brings no second warning because the file has been let go.
    ASSERT_EQ(heard.size(), 3u);
    EXPECT_EQ(heard[0].first, LogLevel::Warning);
    EXPECT_NE(heard[0].second.find("No space left on device"), std::string::npos);
    EXPECT_EQ(heard[1].second, "one");
    EXPECT_EQ(heard[2].second, "two");
}
