#pragma once
// The game's log: info, warning and error lines to stderr and, once opened, to a file. Never to stdout,
// which belongs to the console's answers. Thread-safe.
//
// Lines are stamped with the game's own clock (TimeSource: the machine's clock in the window, the virtual
// clock in headless runs), and the same clock spaces out repeated failures, so an hour fast-forwarded in
// the console reads as an hour in its log. The file keeps a bounded size: past its limit it becomes
// "<file>.1" (replacing the older one) and a fresh file starts.
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

namespace engine {

enum class LogLevel { Info, Warning, Error };

class Log {
public:
    static constexpr int64_t DefaultFileLimitBytes = 1 << 20;
    static constexpr int RepeatIntervalSeconds = 60;

    static void Info(std::string_view text);
    static void Warning(std::string_view text);
    static void Error(std::string_view text);
    static void Write(LogLevel level, std::string_view text);
    // For a failure that can come back again and again (a retry's): the first line is written; the same
    // text again within RepeatIntervalSeconds of the last written one is only counted, and the first one
    // after that is written with the count of those left out. Each text is counted on its own.
    static void Repeated(LogLevel level, std::string_view text);

    // Appends to this file from now on (creating its folder); false if it cannot be opened. A file
    // already past the limit is moved aside first. banner, when not empty, is written to the file (only)
    // as an info line first, and heads every fresh file after a move too.
    static bool OpenFile(const std::string& path, std::string banner = {});
    static void CloseFile();
    // The size past which the file is moved aside (tests use small ones).
    static void SetFileLimit(int64_t bytes);
    static void SetStderr(bool enabled);
    // Tests listen to the log; pass an empty function to stop. Called under the log's lock.
    static void SetListener(std::function<void(LogLevel, std::string_view)> listener);
    // Forgets the repeated texts counted so far (tests).
    static void ResetRepeats();
};

}  // namespace engine
