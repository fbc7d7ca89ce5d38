#include "app/DrawableSize.h"

// Kept to this file: the GLX header brings in Xlib and its macros (None, Bool, Status, ...).
#include <GL/glx.h>

namespace app {

std::optional<PixelSize> CurrentDrawableSize() {
    Display* display = glXGetCurrentDisplay();
    const GLXDrawable drawable = glXGetCurrentDrawable();
    if (!display || !drawable) return std::nullopt;
    unsigned int width = 0, height = 0;
    glXQueryDrawable(display, drawable, GLX_WIDTH, &width);
    glXQueryDrawable(display, drawable, GLX_HEIGHT, &height);
    if (width == 0 || height == 0) return std::nullopt;
    return PixelSize{static_cast<int>(width), static_cast<int>(height)};
}

}  // namespace app
