#include "engine/Log.h"

#include <chrono>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <mutex>

namespace engine {

namespace {

struct LogState {
    std::mutex lock;
    bool toStderr = true;
    std::FILE* file = nullptr;
    std::function<void(LogLevel, std::string_view)> listener;
};

// Never destroyed, so that code running at exit can still log.
LogState& State() {
    static auto* state = new LogState;
    return *state;
}

const char* LevelName(LogLevel level) {
    switch (level) {
        case LogLevel::Warning:
            return "warning";
        case LogLevel::Error:
            return "error";
        default:
            return "info";
    }
}

// "2026-12-22 21:56:07.123 [info] text\n" in the machine's local wall-clock time (also in headless runs,
// where the game's clock is virtual: the log tells when things really happened).
std::string FormatLine(LogLevel level, std::string_view text) {
    const auto now = std::chrono::system_clock::now();
    const std::time_t seconds = std::chrono::system_clock::to_time_t(now);
    const auto millis =
        std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()).count() % 1000;
    std::tm parts{};
    localtime_r(&seconds, &parts);
    char stamp[64];
    std::snprintf(stamp, sizeof stamp, "%04d-%02d-%02d %02d:%02d:%02d.%03d [%s] ", parts.tm_year + 1900,
                  parts.tm_mon + 1, parts.tm_mday, parts.tm_hour, parts.tm_min, parts.tm_sec, int(millis),
                  LevelName(level));
    std::string line = stamp;
    line.append(text);
    line.push_back('\n');
    return line;
}

}  // namespace

void Log::Info(std::string_view text) { Write(LogLevel::Info, text); }
void Log::Warning(std::string_view text) { Write(LogLevel::Warning, text); }
void Log::Error(std::string_view text) { Write(LogLevel::Error, text); }

void Log::Write(LogLevel level, std::string_view text) {
    const std::string line = FormatLine(level, text);
    LogState& state = State();
    std::lock_guard guard(state.lock);
    if (state.toStderr) {
        std::fwrite(line.data(), 1, line.size(), stderr);
        std::fflush(stderr);
    }
    if (state.file) {
        std::fwrite(line.data(), 1, line.size(), state.file);
        std::fflush(state.file);  // a crash must not swallow the last lines
    }
    if (state.listener) state.listener(level, text);
}

bool Log::OpenFile(const std::string& path) {
    std::error_code error;
    const auto folder = std::filesystem::path(path).parent_path();
    if (!folder.empty()) std::filesystem::create_directories(folder, error);
    std::FILE* file = std::fopen(path.c_str(), "a");
    if (!file) return false;
    LogState& state = State();
    std::lock_guard guard(state.lock);
    if (state.file) std::fclose(state.file);
    state.file = file;
    return true;
}

void Log::CloseFile() {
    LogState& state = State();
    std::lock_guard guard(state.lock);
    if (state.file) std::fclose(state.file);
    state.file = nullptr;
}

void Log::SetStderr(bool enabled) {
    LogState& state = State();
    std::lock_guard guard(state.lock);
    state.toStderr = enabled;
}

void Log::SetListener(std::function<void(LogLevel, std::string_view)> listener) {
    LogState& state = State();
    std::lock_guard guard(state.lock);
    state.listener = std::move(listener);
}

}  // namespace engine
