#pragma once
// A framebuffer that draws into one colour texture, for pictures drawn once and copied back each frame
// (the sky of a warp, the still HUD).
#include <GL/glcorearb.h>

namespace app {

// Made on first use, its texture re-allocated when the size changes. Leaves the framebuffer bound.
// False when nothing had to change.
bool EnsureColourTarget(GLuint& fbo, GLuint& texture, int& currentWidth, int& currentHeight, int width, int height,
                        GLint filter);

// The same with a depth buffer, for a whole frame kept between frames (the window's picture, drawn again
// only where it changed). Its colour is laid out as a window's buffer is (blue first), so copying it to
// the window can be a plain copy of memory. Leaves the framebuffer bound; false when nothing had to
// change.
bool EnsureFrameTarget(GLuint& fbo, GLuint& texture, GLuint& depth, int& currentWidth, int& currentHeight, int width, int height);
void ReleaseFrameTarget(GLuint& fbo, GLuint& texture, GLuint& depth, int& currentWidth, int& currentHeight);

}  // namespace app
