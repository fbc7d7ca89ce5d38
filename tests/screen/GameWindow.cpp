#include "GameWindow.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <stb/stb_image.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

#ifndef STARWAKE_BINARY
#error "STARWAKE_BINARY must name the game executable"
#endif

namespace screen_tests {

namespace {

using Clock = std::chrono::steady_clock;

std::string MakeFolder() {
    std::string pattern = (std::filesystem::temp_directory_path() / "starwake-screen-XXXXXX").string();
    if (!mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
    return pattern;
}

Clock::time_point After(double seconds) {
    return Clock::now() + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(seconds));
}

}  // namespace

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
    unsigned char* data = stbi_load(path.c_str(), &p.width, &p.height, &channels, 3);
    if (!data) throw std::runtime_error("cannot read the picture " + path);
    p.rgb.assign(data, data + static_cast<size_t>(p.width) * p.height * 3);
    stbi_image_free(data);
    return p;
}

GameWindow::GameWindow(const Launch& launch) {
    _folder = MakeFolder();
    _stderrFile = _folder + "/stderr.txt";
    // Port 9 on the loopback is closed: the time query fails at once and never leaves the machine.
    std::vector<std::string> args = {STARWAKE_BINARY, "--data-dir", _folder + "/data", "--config-dir", _folder + "/config",
                                     "--ntp-server", "127.0.0.1:9"};
    args.insert(args.end(), launch.arguments.begin(), launch.arguments.end());

    int toChild[2], fromChild[2];
    if (pipe(toChild) != 0 || pipe(fromChild) != 0) throw std::runtime_error("pipe failed");
    _pid = fork();
    if (_pid < 0) throw std::runtime_error("fork failed");
    if (_pid == 0) {
        dup2(toChild[0], 0);
        dup2(fromChild[1], 1);
        int err = open(_stderrFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (err >= 0) dup2(err, 2);
        close(toChild[1]);
        close(fromChild[0]);
        for (const std::string& name : launch.unsetEnvironment) unsetenv(name.c_str());
        // Sanitizers report leaks inside the system's graphics libraries; those are not ours to fix.
        setenv("ASAN_OPTIONS", "detect_leaks=0", 1);
        // No sound card on a test machine: the game's own fallback handles it, quietly.
        setenv("SDL_AUDIODRIVER", "dummy", 1);
        std::vector<char*> argv;
        for (auto& a : args) argv.push_back(a.data());
        argv.push_back(nullptr);
        execv(argv[0], argv.data());
        _exit(127);
    }
    close(toChild[0]);
    close(fromChild[1]);
    _in = toChild[1];
    _out = fromChild[0];
    signal(SIGPIPE, SIG_IGN);
}

GameWindow::~GameWindow() {
    if (!_exited && _pid > 0) {
        kill(_pid, SIGKILL);
        waitpid(_pid, nullptr, 0);
    }
    if (_in >= 0) close(_in);
    if (_out >= 0) close(_out);
    std::error_code ec;
    std::filesystem::remove_all(_folder, ec);
}

std::string GameWindow::ReadLine(double timeoutSeconds) {
    const auto deadline = After(timeoutSeconds);
    for (;;) {
        const size_t newline = _buffer.find('\n');
        if (newline != std::string::npos) {
            std::string line = _buffer.substr(0, newline);
            _buffer.erase(0, newline + 1);
            return line;
        }
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
        if (left <= 0) throw std::runtime_error("the game did not answer in time; stderr: " + Stderr());
        pollfd p{_out, POLLIN, 0};
        if (poll(&p, 1, static_cast<int>(left)) <= 0) continue;
        char chunk[65536];
        const ssize_t n = read(_out, chunk, sizeof chunk);
        if (n <= 0) throw std::runtime_error("the game closed its output; stderr: " + Stderr());
        _buffer.append(chunk, static_cast<size_t>(n));
    }
}

nlohmann::json GameWindow::Send(const std::string& command, double timeoutSeconds) {
    const std::string line = command + "\n";
    if (write(_in, line.data(), line.size()) != static_cast<ssize_t>(line.size()))
        throw std::runtime_error("cannot write to the game; stderr: " + Stderr());
    const std::string answer = ReadLine(timeoutSeconds);
    try {
        return nlohmann::json::parse(answer);
    } catch (const std::exception&) {
        throw std::runtime_error("not one JSON line: \"" + answer + "\"");
    }
}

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
            last = s;
            return until(s);
        },
        timeoutSeconds);
    if (!state) throw std::runtime_error("waited in vain for " + what + "; last state: " + last.dump());
    return *state;
}

bool GameWindow::Running() {
    if (_exited) return false;
    int status = 0;
    if (waitpid(_pid, &status, WNOHANG) == _pid) {
        _exited = true;
        _status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    }
    return !_exited;
}

int GameWindow::WaitForExit(double timeoutSeconds) {
    const auto deadline = After(timeoutSeconds);
    while (Running()) {
        if (Clock::now() > deadline) throw std::runtime_error("the game did not exit; stderr: " + Stderr());
        usleep(20000);
    }
    return _status;
}

std::string GameWindow::WindowId(double timeoutSeconds) {
    if (!_window.empty()) return _window;
    const auto deadline = After(timeoutSeconds);
    for (;;) {
        if (auto out = RunCommand("xdotool search --name '^Starwake$' 2>/dev/null")) {
            std::istringstream lines(*out);
            std::string id;
            if (lines >> id) return _window = id;
        }
        if (!Running()) throw std::runtime_error("the game ended before its window appeared; stderr: " + Stderr());
        if (Clock::now() > deadline) throw std::runtime_error("no window titled Starwake appeared");
        usleep(100000);
    }
}

void GameWindow::Click(int x, int y) {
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

std::string GameWindow::Stderr() const {
    std::ifstream in(_stderrFile);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

}  // namespace screen_tests
