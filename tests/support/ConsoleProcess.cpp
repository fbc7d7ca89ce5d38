/*
 * Runs the game as a child process with its standard input and output on pipes and its error
 * output in a file of the temporary folder. A command goes through Send, SendRaw and ReadLine, one
 * answer line for each command, and failures there carry the error output in their exception.
 * Running collects the exit status once and keeps it in _finished and _status, which the waiting
 * calls and the destructor consult before they touch the process again.
 */
#include "support/ConsoleProcess.h"

#include <gtest/gtest.h>

#include <utility>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

#include "support/Files.h"

#ifndef STARWAKE_BINARY
#error "STARWAKE_BINARY must name the game executable"
#endif

namespace testing_support {

std::string MakeTempDir(const std::string& prefix) {
    std::string pattern = (std::filesystem::temp_directory_path() / (prefix + "-XXXXXX")).string();
    if (!mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
    return pattern;
}

ConsoleProcess::ConsoleProcess(std::vector<std::string> extra) : ConsoleProcess(Launch{true, std::move(extra), {}, {}}) {}

ConsoleProcess::ConsoleProcess(const Launch& launch) : _skipFirstRun(!launch.firstRun) {
    _dataDir = MakeTempDir("starwake-test");
    _stderrFile = _dataDir + "/stderr.txt";
    std::vector<std::string> args = {STARWAKE_BINARY};
    if (launch.headless) args.push_back("--headless");
    // Both folders lie under _dataDir, for example "--data-dir <tmp>/data", so removing that one
    // folder clears everything.
    for (const char* folder : {"data", "config"}) {
        args.push_back(std::string("--") + folder + "-dir");
        args.push_back(_dataDir + "/" + folder);
    }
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
        // If the child kept this write end of its own input, it would never see the end of input
        // when Finish closes the parent's.
        close(toChild[1]);
        close(fromChild[0]);
        // Removing comes before setting, so a name in both lists ends up set.
        for (const std::string& name : launch.unsetEnvironment) unsetenv(name.c_str());
        for (const auto& [name, value] : launch.environment) setenv(name.c_str(), value.c_str(), 1);
        // The pointers refer to the strings in args, which must stay unchanged until execv; the
        // list has to end with a null pointer.
        std::vector<char*> argv;
        for (auto& a : args) argv.push_back(a.data());
        argv.push_back(nullptr);
        execv(argv[0], argv.data());
        // Reached only when execv fails. _exit skips the exit handlers and stream buffers copied
        // from the test process, and the parent sees status 127.
        _exit(127);
    }
    close(toChild[0]);
    // While the parent held this write end, reading would not report the end of output after the
    // game has exited.
    close(fromChild[1]);
    _in = toChild[1];
    _out = fromChild[0];
    // Writing to a game that has ended then returns an error, which SendRaw turns into an
    // exception, instead of killing the test process. The setting holds for the whole process.
    signal(SIGPIPE, SIG_IGN);
}

ConsoleProcess::~ConsoleProcess() {
    if (!_finished && _pid > 0) {
        kill(_pid, SIGKILL);
        waitpid(_pid, nullptr, 0);
    }
    if (_in >= 0) close(_in);
    if (_out >= 0) close(_out);
    // The error code form does not throw on a failed removal, which matters in a destructor.
    std::error_code ec;
    std::filesystem::remove_all(_dataDir, ec);
}

// A read may bring half a line or several, so the rest stays in _buffer: after "a\nb" the call
// returns "a" and the next one continues from "b".
std::string ConsoleProcess::ReadLine(double timeoutSeconds) {
    auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(timeoutSeconds);
    for (;;) {
        size_t newline = _buffer.find('\n');
        if (newline != std::string::npos) {
            std::string line = _buffer.substr(0, newline);
            _buffer.erase(0, newline + 1);
            return line;
        }
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now()).count();
        if (left <= 0) throw std::runtime_error("the game did not answer in time; stderr: " + Stderr());
        pollfd p{_out, POLLIN, 0};
        int r = poll(&p, 1, static_cast<int>(left));
        // A time-out or an interrupted poll leads back to the deadline check above.
        if (r <= 0) continue;
        char chunk[65536];
        ssize_t n = read(_out, chunk, sizeof chunk);
        if (n <= 0) throw std::runtime_error("the game closed its output; stderr: " + Stderr());
        _buffer.append(chunk, static_cast<size_t>(n));
    }
}

std::string ConsoleProcess::SendRaw(const std::string& command, double timeoutSeconds) {
    // The flag is cleared before the two calls below, which would otherwise recurse without end.
    if (std::exchange(_skipFirstRun, false)) {
        SendRaw("tutorial skip", timeoutSeconds);
        SendRaw("press HUD/Prompt/Box/panelOk/okButton", timeoutSeconds);  // an error when no notice shows
    }
    std::string line = command + "\n";
    if (write(_in, line.data(), line.size()) != static_cast<ssize_t>(line.size()))
        throw std::runtime_error("cannot write to the game; stderr: " + Stderr());
    return ReadLine(timeoutSeconds);
}

nlohmann::json ConsoleProcess::Send(const std::string& command, double timeoutSeconds) {
    std::string line = SendRaw(command, timeoutSeconds);
    try {
        return nlohmann::json::parse(line);
    } catch (const std::exception& e) {
        throw std::runtime_error("not one JSON line: \"" + line + "\"");
    }
}

std::optional<int> ConsoleProcess::Wait(double timeoutSeconds) {
    if (_finished) return _status;
    auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(timeoutSeconds);
    for (;;) {
        if (!Running()) return _status;
        if (std::chrono::steady_clock::now() > deadline) return std::nullopt;
        usleep(10000);
    }
}

bool ConsoleProcess::Running() {
    if (_finished) return false;
    int status = 0;
    // WNOHANG returns 0 while the game runs. Once its pid comes back the process is reaped, and
    // the pid must not be used again.
    if (waitpid(_pid, &status, WNOHANG) == _pid) {
        _finished = true;
        // A game ended by a signal reports 128 plus its number, so SIGKILL, 9, gives 137.
        _status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    }
    return !_finished;
}

int ConsoleProcess::WaitForExit(double timeoutSeconds) {
    if (std::optional<int> status = Wait(timeoutSeconds)) return *status;
    throw std::runtime_error("the game did not exit; stderr: " + Stderr());
}

int ConsoleProcess::Finish(double timeoutSeconds) {
    if (_finished) return _status;
    close(_in);
    // Keeps the destructor from closing the same descriptor twice.
    _in = -1;
    if (std::optional<int> status = Wait(timeoutSeconds)) return *status;
    kill(_pid, SIGKILL);
    waitpid(_pid, nullptr, 0);
    _finished = true;
    throw std::runtime_error("the game did not exit; stderr: " + Stderr());
}

std::string ConsoleProcess::Stderr() const { return ReadFile(_stderrFile); }

void ClimbTo(ConsoleProcess& game, int level) {
    if (game.Send("state")["player"]["level"] < 150) {
        game.Send("set gold 1000000000");
        ASSERT_EQ(game.Send("buy player 150")["bought"], true);
    }
    // Each turn passes a warp or fires one shot, and the limit turns a stuck fight into a failure
    // instead of an endless loop.
    for (int guard = 0; guard < 400; ++guard) {
        auto s = game.Send("state");
        if (s["level"] == level && s["stage"] == "ordinary") return;
        if (s["stage"] == "warp") {
            game.Send("advance 2.1");
            continue;
        }
        game.Send("advance 1.1");  // past the new enemy's invulnerability
        game.Send("tap 1");
        game.Send("advance 0.4");  // the shot's flight
    }
    FAIL() << "did not reach level " << level;
}

}  // namespace testing_support
