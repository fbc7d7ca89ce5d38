#pragma once
// Warnings the player has to see, not only the log: a settings file that could not be read (and where it
// was kept), for example. Drawn over the top of the play field for the first seconds of the run, then
// faded out; it takes no input, so taps go on reaching the game under it.
#include <string>
#include <vector>

#include "app/SceneRenderer.h"

namespace app {

class StartupNotices {
public:
    // Takes the start-up problems the game recorded (the settings' load).
    StartupNotices();
    void Add(std::string text);
    const std::vector<std::string>& Texts() const { return _texts; }

    // Into the current ImGui frame's foreground list, inside the viewport (window points); realTime is
    // seconds since the window opened.
    void Draw(const Viewport& viewport, double realTime) const;

private:
    std::vector<std::string> _texts;
};

}  // namespace app
