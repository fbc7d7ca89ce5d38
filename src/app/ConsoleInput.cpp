#include "app/ConsoleInput.h"

#include <poll.h>
#include <unistd.h>

#include <cerrno>

namespace app {

ConsoleInput::ConsoleInput(int fd) : _fd(fd) { _reader = std::thread([this] { ReadLoop(); }); }

ConsoleInput::~ConsoleInput() { Stop(); }

void ConsoleInput::Stop() {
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

bool ConsoleInput::Ended() const {
    std::lock_guard lock(_mutex);
    return _ended.load() && _lines.empty();
}

void ConsoleInput::ReadLoop() {
    // poll with a short time-out instead of a blocking read, so Stop never waits on a silent terminal.
    std::string pending;
    char chunk[4096];
    while (!_stop.load()) {
        pollfd p{_fd, POLLIN, 0};
        const int ready = poll(&p, 1, 50);
        if (ready < 0 && errno == EINTR) continue;
        if (ready < 0) break;
        if (ready == 0) continue;
        const ssize_t n = read(_fd, chunk, sizeof chunk);
        if (n < 0 && (errno == EINTR || errno == EAGAIN)) continue;
        if (n <= 0) break;
        pending.append(chunk, static_cast<size_t>(n));
        size_t start = 0;
        for (size_t newline; (newline = pending.find('\n', start)) != std::string::npos; start = newline + 1) {
            std::string line = pending.substr(start, newline - start);
            if (!line.empty() && line.back() == '\r') line.pop_back();
            if (line.find_first_not_of(" \t") == std::string::npos) continue;
            std::lock_guard lock(_mutex);
            _lines.push_back(std::move(line));
        }
        pending.erase(0, start);
    }
    // A last line without its line break still counts.
    if (!_stop.load() && pending.find_first_not_of(" \t\r") != std::string::npos) {
        std::lock_guard lock(_mutex);
        _lines.push_back(pending);
    }
    std::lock_guard lock(_mutex);
    _ended.store(true);
}

}  // namespace app
