#pragma once
// The game's log: info, warning and error lines to stderr and, once opened, to a file. Never to stdout,
// which belongs to the console's answers. Thread-safe.
#include <functional>
#include <string>
#include <string_view>

namespace engine {

enum class LogLevel { Info, Warning, Error };

class Log {
public:
    static void Info(std::string_view text);
    static void Warning(std::string_view text);
    static void Error(std::string_view text);
    static void Write(LogLevel level, std::string_view text);

    // Appends to this file from now on (creating its folder); false if it cannot be opened.
    static bool OpenFile(const std::string& path);
    static void CloseFile();
    static void SetStderr(bool enabled);
    // Tests listen to the log; pass an empty function to stop. Called under the log's lock.
    static void SetListener(std::function<void(LogLevel, std::string_view)> listener);
};

}  // namespace engine
