#pragma once
// Runs the real starwake binary in its console (headless, or beside its window) on a temporary data
// folder and talks to it one command at a time: each command is answered with exactly one line of JSON.
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace testing_support {

class ConsoleProcess {
public:
    struct Launch {
        bool headless = true;                // "--headless" first; otherwise the game opens its window
        std::vector<std::string> arguments;  // after "--data-dir <tmp> --config-dir <tmp>"
        std::vector<std::string> unsetEnvironment;
        std::vector<std::pair<std::string, std::string>> environment;  // set in the game's environment
        // A new game starts the first-run tutorial and, without network time, shows the offline
        // notice. Unless this is set, the first command sent is preceded by "tutorial skip" and a press
        // of the notice's OK (their answers are not returned), so a test plays as a player past both.
        bool firstRun = false;
    };
    explicit ConsoleProcess(const Launch& launch);
    // Headless, with these arguments after the folders.
    explicit ConsoleProcess(std::vector<std::string> extraArguments = {});
    ~ConsoleProcess();
    ConsoleProcess(const ConsoleProcess&) = delete;
    ConsoleProcess& operator=(const ConsoleProcess&) = delete;

    // Sends the command and returns its answer; throws std::runtime_error when the game does not
    // answer with one JSON line within the time-out (real seconds).
    nlohmann::json Send(const std::string& command, double timeoutSeconds = 60);
    std::string SendRaw(const std::string& command, double timeoutSeconds = 60);
    // Closes standard input and waits for the exit status; kills the game and throws after the time-out.
    int Finish(double timeoutSeconds = 30);
    // Waits for the game to end by itself and returns its exit status; throws after the time-out.
    int WaitForExit(double timeoutSeconds);
    bool Running();
    const std::string& DataDir() const { return _dataDir; }
    std::string Stderr() const;

private:
    std::string ReadLine(double timeoutSeconds);
    // The exit status, or nullopt when the game still runs after the time-out.
    std::optional<int> Wait(double timeoutSeconds);
    int _pid = -1;
    int _in = -1;
    int _out = -1;
    std::string _buffer;
    std::string _dataDir;
    std::string _stderrFile;
    bool _finished = false;
    bool _skipFirstRun = false;  // still to send before the first command
    int _status = 0;
};

// A fresh empty folder under the system's temporary folder.
std::string MakeTempDir(const std::string& prefix);

// Fights with taps alone (the ship bought to level 150 when it is weaker: one tap a kill) until the
// level's first enemy stands; fails the test when it is not reached.
void ClimbTo(ConsoleProcess& game, int level);

}  // namespace testing_support
