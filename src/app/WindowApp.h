#pragma once
// The game in its desktop window: an SDL2 window with a GL 3.3 core context, the portrait play field
// fitted into it, the 3D view drawn by SceneRenderer and the HUD by HudRenderer, mouse and keyboard fed
// to the widget tree (a click on no widget is a tap on the battle view). The game steps in the same fixed
// 1/45 s frames as the console and the tests, as many whole steps per drawn frame as real time has made
// due; drawing follows the display, paced by vsync where the driver offers it and otherwise by a limiter
// that sleeps until the next refresh is due, so an idle game does not burn a core. With --console it
// also runs the debug console on standard input between frames.
#include <memory>

namespace app {

struct Options;

class WindowApp {
public:
    explicit WindowApp(const Options& options);
    ~WindowApp();
    WindowApp(const WindowApp&) = delete;
    WindowApp& operator=(const WindowApp&) = delete;

    // Opens the window, plays until the game quits and closes everything again. The exit status: 0
    // after a quit (or the frames asked for with --frames), 1 when there is no display or the game
    // cannot start (one line on stderr says why).
    int Run();
    // The game's quit path: ends the loop after the current frame. Closing the window, the exit
    // question's yes button and the console's quit all come here.
    void Quit();
    bool QuitRequested() const;

private:
    struct Impl;
    std::unique_ptr<Impl> _impl;
};

}  // namespace app
