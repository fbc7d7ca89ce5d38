#pragma once
// Runs the real starwake binary in its window on the test's X server (Xvfb), on a temporary data folder,
// with the network time pointed at a closed local port. With the console it talks to the game one
// command at a time; xdotool finds the window and sends it clicks and keys as a player would.
#include <functional>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "support/ConsoleProcess.h"

namespace screen_tests {

class GameWindow {
public:
    struct Launch {
        std::vector<std::string> arguments;  // after the data, config and time server options
        std::vector<std::string> unsetEnvironment;
    };
    // Destroying the window object kills the game if it still runs and removes the data folder.
    explicit GameWindow(const Launch& launch);
    GameWindow(const GameWindow&) = delete;
    GameWindow& operator=(const GameWindow&) = delete;

    // Sends a console command and returns its one JSON answer; throws std::runtime_error when none comes
    // within the time-out (real seconds).
    nlohmann::json Send(const std::string& command, double timeoutSeconds = 120);
    // Sends "state" until the predicate holds, letting the game run a little between tries; returns
    // the state that satisfied it, or throws after the time-out naming what was waited for.
    nlohmann::json WaitForState(const std::string& what, const std::function<bool(const nlohmann::json&)>& until,
                                double timeoutSeconds = 120);
    // The same without the throw: nullopt when the time is up.
    std::optional<nlohmann::json> PollState(const std::function<bool(const nlohmann::json&)>& until, double timeoutSeconds);
    // The exit status once the game has ended by itself; throws when it is still running after the
    // time-out.
    int WaitForExit(double timeoutSeconds = 120);
    bool Running();

    // The game's X window (found by its title), waiting for it to appear.
    std::string WindowId(double timeoutSeconds = 60);
    // A left click at a point of the window (window pixels), and a key pressed and released over it.
    void Click(int x, int y);
    void Key(const std::string& key);

    std::string Stderr() const;
    const std::string& Folder() const { return _game.DataDir(); }

private:
    testing_support::ConsoleProcess _game;
    std::string _window;
};

// Runs a shell command and returns its standard output; nullopt when it fails.
std::optional<std::string> RunCommand(const std::string& command);

// An RGB picture read from a PNG file.
struct Picture {
    int width = 0, height = 0;
    std::vector<unsigned char> rgb;
    const unsigned char* At(int x, int y) const { return rgb.data() + (static_cast<size_t>(y) * width + x) * 3; }
};
Picture LoadPng(const std::string& path);

}  // namespace screen_tests
