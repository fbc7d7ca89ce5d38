/*
 * Reads a file descriptor on a thread of its own, cuts the bytes into lines and queues them under
 * a mutex for another thread to take one at a time. The reader gathers lines privately and hands
 * them over in batches, and it stops at the end of the input, on an error or when told to.
 */
#include "app/ConsoleInput.h"

#include <poll.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <vector>

#include "console/LineReader.h"

namespace app {

ConsoleInput::ConsoleInput(int fd) : _fd(fd) { _reader = std::thread([this] { ReadLoop(); }); }

ConsoleInput::~ConsoleInput() { Stop(); }

void ConsoleInput::Stop() {
    // The flag must be set before the join, or the join could wait for input that never comes. A
    // second call finds nothing to join, so the destructor may follow an explicit Stop.
    _stop.store(true);
    if (_reader.joinable()) _reader.join();
}

std::optional<std::string> ConsoleInput::TakeLine() {
    std::lock_guard lock(_mutex);
    if (_lines.empty()) return std::nullopt;
    std::string line = std::move(_lines.front());
    _lines.pop_front();
    return line;
}

std::string ConsoleInput::Failure() const {
    std::lock_guard lock(_mutex);
    return _failure;
}

bool ConsoleInput::Ended() const {
    std::lock_guard lock(_mutex);
    return _ended.load() && _lines.empty();
}

void ConsoleInput::ReadLoop() {
    // poll with a short time-out instead of a blocking read, so Stop never waits on a silent terminal.
    game::LineReader reader;
    std::vector<std::string> lines;
    char chunk[4096];
    std::string failure;
    auto hand = [&] {
        std::lock_guard lock(_mutex);
        for (std::string& line : lines)
            if (line.find_first_not_of(" \t") != std::string::npos) _lines.push_back(std::move(line));
        lines.clear();
    };
    while (!_stop.load()) {
        pollfd p{_fd, POLLIN, 0};
        const int ready = poll(&p, 1, 50);
        if (ready < 0 && errno == EINTR) continue;
        if (ready < 0) {
            failure = std::string("waiting for the console's input failed: ") + std::strerror(errno);
            break;
        }
        if (ready == 0) continue;
        // A closed pipe wakes poll as well, and read then returns 0.
        const ssize_t n = read(_fd, chunk, sizeof chunk);
        if (n < 0 && (errno == EINTR || errno == EAGAIN)) continue;
        if (n < 0) {
            failure = std::string("reading the console's input failed: ") + std::strerror(errno);
            break;
        }
        if (n == 0) {
            // A last line without its line break still counts.
            if (!_stop.load()) reader.Finish(lines);
            break;
        }
        reader.Feed(std::string_view(chunk, static_cast<size_t>(n)), lines);
        // Complete lines are handed over before the run-on check, so commands that came ahead of
        // it still run.
        hand();
        if (reader.RanOn()) {
            failure = "the console's input ran on for more than " + std::to_string(game::LineReader::MaxRunOnBytes) +
                      " bytes without a line break: not commands";
            break;
        }
    }
    // Must come before _ended is set, or Ended could report true with lines still unqueued.
    hand();
    std::lock_guard lock(_mutex);
    _failure = failure;
    _ended.store(true);
}

}  // namespace app
