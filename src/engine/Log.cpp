#include "engine/Log.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <mutex>
#include <unordered_map>

#include "engine/DateTime.h"
#include "engine/TimeSource.h"

namespace engine {

namespace {

// A text written through Log::Repeated: when it was last written and how often it came since.
struct Repeat {
    int64_t writtenTicks = 0;
    long suppressed = 0;
};

// More different repeating texts than this and the ones quiet for a whole interval are forgotten.
constexpr size_t MaxRepeats = 256;

struct LogState {
    std::mutex lock;
    bool toStderr = true;
    std::FILE* file = nullptr;
    std::string path;
    std::string banner;
    int64_t fileBytes = 0;
    int64_t fileLimit = Log::DefaultFileLimitBytes;
    std::function<void(LogLevel, std::string_view)> listener;
    std::unordered_map<std::string, Repeat> repeats;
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

// "2026-12-22 21:56:07.123 [info] text\n" in the game's local time.
std::string FormatLine(LogLevel level, std::string_view text) {
    const DateTime now = TimeSource::LocalNow();
    char stamp[64];
    std::snprintf(stamp, sizeof stamp, "%04d-%02d-%02d %02d:%02d:%02d.%03d [%s] ", now.Year(), now.Month(),
                  now.Day(), now.Hour(), now.Minute(), now.Second(), now.Millisecond(), LevelName(level));
    std::string line = stamp;
    line.append(text);
    line.push_back('\n');
    return line;
}

// A file that stops taking lines (a full disk) is closed and the loss said once, where the log still
// reaches: stderr and the listener.
void AppendToFile(LogState& state, const std::string& line) {
    const size_t written = std::fwrite(line.data(), 1, line.size(), state.file);
    // Flushed at once: a crash must not swallow the last lines.
    if (written == line.size() && std::fflush(state.file) == 0) {
        state.fileBytes += static_cast<int64_t>(line.size());
        return;
    }
    const std::string reason = std::strerror(errno);
    std::fclose(state.file);
    state.file = nullptr;
    const std::string text = "the log file " + state.path + " cannot be written (" + reason + "): it ends here";
    const std::string warning = FormatLine(LogLevel::Warning, text);
    if (state.toStderr) {
        std::fwrite(warning.data(), 1, warning.size(), stderr);
        std::fflush(stderr);
    }
    if (state.listener) state.listener(LogLevel::Warning, text);
}

// The file becomes "<path>.1" and a fresh one starts, headed by the banner. Should the move fail, the
// file starts over in place: the size bound matters more than the old lines.
void MoveAside(LogState& state) {
    if (state.file) std::fclose(state.file);
    std::error_code error;
    std::filesystem::rename(state.path, state.path + ".1", error);
    state.file = std::fopen(state.path.c_str(), error ? "w" : "a");
    state.fileBytes = 0;
    if (state.file && !state.banner.empty())
        AppendToFile(state, FormatLine(LogLevel::Info, state.banner + " (older lines in " +
                                                           std::filesystem::path(state.path).filename().string() +
                                                           ".1)"));
}

// Under the lock.
void WriteLocked(LogState& state, LogLevel level, std::string_view text) {
    const std::string line = FormatLine(level, text);
    if (state.toStderr) {
        std::fwrite(line.data(), 1, line.size(), stderr);
        std::fflush(stderr);
    }
    if (state.file) {
        if (state.fileBytes > 0 && state.fileBytes + static_cast<int64_t>(line.size()) > state.fileLimit)
            MoveAside(state);
        if (state.file) AppendToFile(state, line);
    }
    if (state.listener) state.listener(level, text);
}

}  // namespace

void Log::Info(std::string_view text) { Write(LogLevel::Info, text); }
void Log::Warning(std::string_view text) { Write(LogLevel::Warning, text); }
void Log::Error(std::string_view text) { Write(LogLevel::Error, text); }

void Log::Write(LogLevel level, std::string_view text) {
    LogState& state = State();
    std::lock_guard guard(state.lock);
    WriteLocked(state, level, text);
}

void Log::Repeated(LogLevel level, std::string_view text) {
    const int64_t now = TimeSource::MonotonicTicks();
    const int64_t interval = RepeatIntervalSeconds * TimeSpan::TicksPerSecond;
    LogState& state = State();
    std::lock_guard guard(state.lock);
    if (state.repeats.size() >= MaxRepeats) {
        std::erase_if(state.repeats, [&](const auto& entry) { return now - entry.second.writtenTicks >= interval; });
    }
    auto [entry, first] = state.repeats.try_emplace(std::string(text));
    Repeat& repeat = entry->second;
    // A clock that went back (the virtual clock restarts in tests) counts as a full interval.
    const int64_t since = now - repeat.writtenTicks;
    if (!first && since >= 0 && since < interval) {
        ++repeat.suppressed;
        return;
    }
    if (repeat.suppressed > 0) {
        const char* times = repeat.suppressed == 1 ? " time" : " times";
        WriteLocked(state, level,
                    std::string(text) + " (repeated " + std::to_string(repeat.suppressed) + times + " since last logged)");
    } else {
        WriteLocked(state, level, text);
    }
    repeat.writtenTicks = now;
    repeat.suppressed = 0;
}

bool Log::OpenFile(const std::string& path, std::string banner) {
    std::error_code error;
    const auto folder = std::filesystem::path(path).parent_path();
    if (!folder.empty()) std::filesystem::create_directories(folder, error);
    std::FILE* file = std::fopen(path.c_str(), "a");
    if (!file) return false;
    LogState& state = State();
    std::lock_guard guard(state.lock);
    if (state.file) std::fclose(state.file);
    state.file = file;
    state.path = path;
    state.banner = std::move(banner);
    const auto size = std::filesystem::file_size(path, error);
    state.fileBytes = error ? 0 : static_cast<int64_t>(size);
    if (state.fileBytes >= state.fileLimit) {
        // Moved aside without the continuation banner: this run's banner comes next.
        const std::string heading = std::move(state.banner);
        state.banner.clear();
        MoveAside(state);
        state.banner = heading;
    }
    // The banner heads the file only: stderr stays for what the user must read (one line without a display).
    if (state.file && !state.banner.empty()) AppendToFile(state, FormatLine(LogLevel::Info, state.banner));
    return state.file != nullptr;
}

void Log::CloseFile() {
    LogState& state = State();
    std::lock_guard guard(state.lock);
    if (state.file) std::fclose(state.file);
    state.file = nullptr;
    state.path.clear();
    state.banner.clear();
    state.fileBytes = 0;
}

void Log::SetFileLimit(int64_t bytes) {
    LogState& state = State();
    std::lock_guard guard(state.lock);
    state.fileLimit = bytes > 0 ? bytes : DefaultFileLimitBytes;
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

void Log::ResetRepeats() {
    LogState& state = State();
    std::lock_guard guard(state.lock);
    state.repeats.clear();
}

}  // namespace engine
