#pragma once
// Runs the real starwake binary in its headless console on a temporary data folder and talks to it one
// command at a time: each command is answered with exactly one line of JSON.
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

namespace testing_support {

class ConsoleProcess {
public:
    // Extra arguments follow "--headless --data-dir <tmp> --config-dir <tmp>".
    explicit ConsoleProcess(std::vector<std::string> extraArguments = {});
    ~ConsoleProcess();
    ConsoleProcess(const ConsoleProcess&) = delete;
    ConsoleProcess& operator=(const ConsoleProcess&) = delete;

    // Sends the command and returns its answer; throws std::runtime_error when the game does not
    // answer with one JSON line within the time-out (real seconds).
    nlohmann::json Send(const std::string& command, double timeoutSeconds = 60);
    std::string SendRaw(const std::string& command, double timeoutSeconds = 60);
    // Closes standard input and waits for the exit status.
    int Finish(double timeoutSeconds = 30);
    const std::string& DataDir() const { return _dataDir; }
    std::string Stderr() const;

private:
    std::string ReadLine(double timeoutSeconds);
    int _pid = -1;
    int _in = -1;
    int _out = -1;
    std::string _buffer;
    std::string _dataDir;
    std::string _stderrFile;
    bool _finished = false;
    int _status = 0;
};

// A fresh empty folder under the system's temporary folder.
std::string MakeTempDir(const std::string& prefix);

}  // namespace testing_support
