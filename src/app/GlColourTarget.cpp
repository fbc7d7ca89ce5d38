/*
 * Creates or resizes a framebuffer with one RGBA8 colour texture, keeping its names and size in
 * variables the caller owns.
 */
#include "app/GlColourTarget.h"

namespace app {

bool EnsureColourTarget(GLuint& fbo, GLuint& texture, int& currentWidth, int& currentHeight, int width, int height,
                        GLint filter) {
    // A repeat call touches no GL binding here, and a different filter alone is not applied.
    if (fbo && width == currentWidth && height == currentHeight) return false;
    if (!fbo) {
        glGenFramebuffers(1, &fbo);
        glGenTextures(1, &texture);
    }
    currentWidth = width;
    currentHeight = height;
    glBindTexture(GL_TEXTURE_2D, texture);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, width, height, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, filter);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, filter);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    glBindTexture(GL_TEXTURE_2D, 0);
    glBindFramebuffer(GL_FRAMEBUFFER, fbo);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, texture, 0);
    // New storage has undefined contents, so true tells the caller to draw the picture again.
    return true;
}

}  // namespace app
