#pragma once
// Writes what the window shows as a PNG: the frame just drawn, read from the back buffer before it is
// swapped (the front buffer's contents are undefined once swapped). Used by --screenshot and the
// screen tests.
#include <functional>
#include <string>
#include <vector>

namespace app {

class Screenshot {
public:
    // Reads width x height pixels of the current GL context's back buffer (origin bottom-left), turns
    // them upright and writes an RGB PNG. False with a reason when the pixels or the file cannot be had.
    static bool Capture(int width, int height, const std::string& path, std::string& error);
    // Writes width x height RGB pixels (rows top-down) as a PNG; false with the system's reason when
    // the file cannot be opened, written or closed in full (a full disk).
    static bool WritePng(int width, int height, const unsigned char* rgb, const std::string& path, std::string& error);
    // Runs draw into a width x height target of its own (colour and a 24-bit depth buffer) and gives
    // the picture as PNG bytes: a cloud save's cover. Framebuffer 0 is bound again afterwards.
    static bool CaptureOffscreen(int width, int height, const std::function<void()>& draw, std::vector<unsigned char>& png,
                                 std::string& error);
};

}  // namespace app
