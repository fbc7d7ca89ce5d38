#pragma once
// The game's debug console: one command per line, each answered with exactly one line of JSON. It runs
// the whole game without a window at a fixed step (headless), or beside the window. A bad command or
// argument is answered with {"error": "..."} and the game goes on.
#include <functional>
#include <string>
#include <string_view>

namespace game {

class GameScene;

class Console {
public:
    // advanceFrames runs that many frames of the game (the headless loop's fixed step); frameStep is the
    // length of one frame in seconds.
    Console(GameScene& scene, std::function<void(long frames)> advanceFrames, double frameStep);

    std::string Execute(std::string_view line);
    bool QuitRequested() const { return _quit; }

private:
    std::string State() const;
    GameScene& _scene;
    std::function<void(long)> _advance;
    double _frameStep;
    bool _quit = false;
};

}  // namespace game
