/*
 * Starts the game with a window through ConsoleProcess and drives it over two channels: console
 * commands answered in JSON, and xdotool run through the shell for pointer and keyboard input.
 * Polling alternates a "state" query with a short "advance", so waiting also moves the game on.
 * Input first looks up the X window id, which is kept after the first successful search. Failures
 * surface as std::runtime_error, except in PollState and RunCommand, which return nullopt.
 */
#include "GameWindow.h"

#include <stb/stb_image.h>
#include <unistd.h>

#include <array>
#include <chrono>
#include <cstdio>
#include <sstream>
#include <stdexcept>

namespace screen_tests {

namespace {

using Clock = std::chrono::steady_clock;

// The cast is needed because fractional seconds do not convert implicitly to the clock's integer
// ticks.
Clock::time_point After(double seconds) {
    return Clock::now() + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(seconds));
}

testing_support::ConsoleProcess::Launch WindowLaunch(const GameWindow::Launch& launch) {
    testing_support::ConsoleProcess::Launch l;
    l.headless = false;
    // Port 9 on the loopback is closed: the time query fails at once and never leaves the machine.
    l.arguments = {"--ntp-server", "127.0.0.1:9"};
    l.arguments.insert(l.arguments.end(), launch.arguments.begin(), launch.arguments.end());
    l.unsetEnvironment = launch.unsetEnvironment;
    // Sanitizers report leaks inside the system's graphics libraries; those are not ours to fix. No sound
    // card on a test machine: the game's own fallback handles it, quietly.
    l.environment = {{"ASAN_OPTIONS", "detect_leaks=0"}, {"SDL_AUDIODRIVER", "dummy"}};
    return l;
}

}  // namespace

// Output is read to its end before pclose collects the exit status. A non-zero status discards
// whatever was printed, so a caller cannot tell a failed start from a failed command.
std::optional<std::string> RunCommand(const std::string& command) {
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe) return std::nullopt;
    std::string out;
    std::array<char, 4096> chunk;
    size_t n;
    while ((n = fread(chunk.data(), 1, chunk.size(), pipe)) > 0) out.append(chunk.data(), n);
    const int status = pclose(pipe);
    if (status != 0) return std::nullopt;
    return out;
}

Picture LoadPng(const std::string& path) {
    Picture p;
    int channels = 0;
    // The final 3 makes stb convert to RGB whatever the file holds, so channels is not needed
    // afterwards. A 540 x 960 picture gives 1,555,200 bytes.
    unsigned char* data = stbi_load(path.c_str(), &p.width, &p.height, &channels, 3);
    if (!data) throw std::runtime_error("cannot read the picture " + path);
    p.rgb.assign(data, data + static_cast<size_t>(p.width) * p.height * 3);
    stbi_image_free(data);
    return p;
}

GameWindow::GameWindow(const Launch& launch) : _game(WindowLaunch(launch)) {}

nlohmann::json GameWindow::Send(const std::string& command, double timeoutSeconds) { return _game.Send(command, timeoutSeconds); }

// The predicate runs before the deadline check, so even a zero time-out tests one state. The
// deadline is not checked during a Send, which has its own 120-second limit, so the wait can
// overrun.
std::optional<nlohmann::json> GameWindow::PollState(const std::function<bool(const nlohmann::json&)>& until, double timeoutSeconds) {
    const auto deadline = After(timeoutSeconds);
    for (;;) {
        nlohmann::json state = Send("state");
        if (until(state)) return state;
        if (Clock::now() > deadline) return std::nullopt;
        Send("advance 0.2");
    }
}

nlohmann::json GameWindow::WaitForState(const std::string& what, const std::function<bool(const nlohmann::json&)>& until,
                                        double timeoutSeconds) {
    nlohmann::json last;
    auto state = PollState(
        [&](const nlohmann::json& s) {
            // PollState drops the states that fail, so the latest is copied here for the error
            // message.
            last = s;
            return until(s);
        },
        timeoutSeconds);
    if (!state) throw std::runtime_error("waited in vain for " + what + "; last state: " + last.dump());
    return *state;
}

bool GameWindow::Running() { return _game.Running(); }

int GameWindow::WaitForExit(double timeoutSeconds) { return _game.WaitForExit(timeoutSeconds); }

std::string GameWindow::WindowId(double timeoutSeconds) {
    if (!_window.empty()) return _window;
    const auto deadline = After(timeoutSeconds);
    for (;;) {
        // The anchors demand the exact title. A search that fails gives nullopt and is simply
        // tried again.
        if (auto out = RunCommand("xdotool search --name '^Starwake$' 2>/dev/null")) {
            std::istringstream lines(*out);
            std::string id;
            if (lines >> id) return _window = id;
        }
        // Checked on each round so that a crash at startup is reported at once, with its stderr,
        // instead of after the whole time-out.
        if (!Running()) throw std::runtime_error("the game ended before its window appeared; stderr: " + Stderr());
        if (Clock::now() > deadline) throw std::runtime_error("no window titled Starwake appeared");
        usleep(100000);
    }
}

void GameWindow::Click(int x, int y) {
    // This may wait for the window to appear, so a click can be the first call after construction.
    const std::string id = WindowId();
    const std::string command = "xdotool mousemove --window " + id + " " + std::to_string(x) + " " + std::to_string(y) + " click 1";
    if (!RunCommand(command)) throw std::runtime_error("xdotool failed: " + command);
}

void GameWindow::Key(const std::string& key) {
    // Without a window manager the keyboard follows the pointer, so the pointer goes over the window.
    const std::string id = WindowId();
    const std::string command = "xdotool mousemove --window " + id + " 4 4 key " + key;
    if (!RunCommand(command)) throw std::runtime_error("xdotool failed: " + command);
}

std::string GameWindow::Stderr() const { return _game.Stderr(); }

}  // namespace screen_tests
