#pragma once
// A framebuffer that draws into one colour texture, for pictures drawn once and copied back each frame
// (the sky of a warp, the still HUD).
#include <GL/glcorearb.h>

namespace app {

// Made on first use, its texture re-allocated when the size changes. Leaves the framebuffer bound.
// False when nothing had to change.
bool EnsureColourTarget(GLuint& fbo, GLuint& texture, int& currentWidth, int& currentHeight, int width, int height,
                        GLint filter);

}  // namespace app
