#pragma once
// Writes what the window shows as a PNG: the frame just drawn, read from the back buffer before it is
// swapped (the front buffer's contents are undefined once swapped). Used by --screenshot and the
// screen tests.
#include <string>

namespace app {

class Screenshot {
public:
    // Reads width x height pixels of the current GL context's back buffer (origin bottom-left), turns
    // them upright and writes an RGB PNG. False with a reason when the pixels or the file cannot be had.
    static bool Capture(int width, int height, const std::string& path, std::string& error);
    // Writes width x height RGB pixels (rows top-down) as a PNG; false with the system's reason when
    // the file cannot be opened, written or closed in full (a full disk).
    static bool WritePng(int width, int height, const unsigned char* rgb, const std::string& path, std::string& error);
};

}  // namespace app
