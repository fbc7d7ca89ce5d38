#pragma once
// The real size of the window's drawable, asked of the windowing system rather than of SDL. Without a
// window manager SDL takes a full screen request as done and reports the screen's size while the X
// window keeps its own, so the viewport, the HUD and the mouse must follow what the drawable really is.
#include <optional>

namespace app {

struct PixelSize {
    int width = 0, height = 0;
};

// The current GL context's drawable in pixels; none when the context is not a GLX one (then SDL's own
// figures are all there is).
std::optional<PixelSize> CurrentDrawableSize();

}  // namespace app
