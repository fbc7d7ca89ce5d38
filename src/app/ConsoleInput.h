#pragma once
// Reads the console's commands from standard input on a thread of its own while the window runs, so a
// command typed (or piped in by a test) never blocks a frame. The main thread takes the lines between
// frames and runs them itself: the game stays single-threaded.
#include <atomic>
#include <deque>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

namespace app {

class ConsoleInput {
public:
    // Reads from the file descriptor (standard input by default) until its end or Stop.
    explicit ConsoleInput(int fd = 0);
    ~ConsoleInput();  // stops and joins the reader
    ConsoleInput(const ConsoleInput&) = delete;
    ConsoleInput& operator=(const ConsoleInput&) = delete;

    // The next complete line (without its line break), if one has arrived. Blank lines are skipped; a
    // line past the console's length cap comes cut just past it (see game::LineReader).
    std::optional<std::string> TakeLine();
    // The input has ended and every line read has been taken.
    bool Ended() const;
    // Why the input ended, when it was not its end (a read error, input that is no commands); empty
    // otherwise. Meaningful once Ended.
    std::string Failure() const;
    void Stop();

private:
    void ReadLoop();

    int _fd;
    std::atomic<bool> _stop{false};
    std::atomic<bool> _ended{false};
    mutable std::mutex _mutex;
    std::deque<std::string> _lines;
    std::string _failure;
    std::thread _reader;
};

}  // namespace app
