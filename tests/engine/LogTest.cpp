#include "engine/Log.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <regex>
#include <string>
#include <thread>
#include <vector>

using engine::Log;
using engine::LogLevel;

namespace {

namespace fs = std::filesystem;

struct LogFile : testing::Test {
    fs::path folder = fs::temp_directory_path() / ("starwake-log-test-" + std::to_string(::getpid()));
    void TearDown() override {
        Log::CloseFile();
        Log::SetStderr(true);
        Log::SetListener({});
        fs::remove_all(folder);
    }
    static std::vector<std::string> Lines(const fs::path& path) {
        std::ifstream in(path);
        std::vector<std::string> lines;
        for (std::string line; std::getline(in, line);) lines.push_back(line);
        return lines;
    }
};

const std::regex LinePattern(R"(\d{4}-\d{2}-\d{2} \d{2}:\d{2}:\d{2}\.\d{3} \[(info|warning|error)\] (.*))");

}  // namespace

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
    const std::string out = testing::internal::GetCapturedStdout();
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(out, "");
    EXPECT_NE(err.find("[warning] visible\n"), std::string::npos);
    EXPECT_EQ(err.find("hidden"), std::string::npos);
}

TEST_F(LogFile, ListenerHearsLevelAndText) {
    std::vector<std::pair<LogLevel, std::string>> heard;
    Log::SetStderr(false);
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
        threads.emplace_back([t] {
            for (int i = 0; i < 200; ++i) Log::Info("thread " + std::to_string(t) + " line " + std::to_string(i));
        });
    }
    for (auto& thread : threads) thread.join();
    Log::CloseFile();
    const auto lines = Lines(path);
    ASSERT_EQ(lines.size(), 1600u);
    const std::regex pattern(R"(.{23} \[info\] thread \d line \d+)");
    for (const auto& line : lines) ASSERT_TRUE(std::regex_match(line, pattern)) << line;
}
