#include "app/GlColourTarget.h"

namespace app {

bool EnsureColourTarget(GLuint& fbo, GLuint& texture, int& currentWidth, int& currentHeight, int width, int height,
                        GLint filter) {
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
    return true;
}

bool EnsureFrameTarget(GLuint& fbo, GLuint& texture, GLuint& depth, int& currentWidth, int& currentHeight, int width, int height) {
    if (fbo && width == currentWidth && height == currentHeight) {
        glBindFramebuffer(GL_FRAMEBUFFER, fbo);
        return false;
    }
    if (!fbo) {
        glGenFramebuffers(1, &fbo);
        glGenTextures(1, &texture);
        glGenRenderbuffers(1, &depth);
    }
    currentWidth = width;
    currentHeight = height;
    glBindTexture(GL_TEXTURE_2D, texture);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, width, height, 0, GL_BGRA, GL_UNSIGNED_BYTE, nullptr);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    glBindTexture(GL_TEXTURE_2D, 0);
    glBindRenderbuffer(GL_RENDERBUFFER, depth);
    glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH_COMPONENT24, width, height);
    glBindRenderbuffer(GL_RENDERBUFFER, 0);
    glBindFramebuffer(GL_FRAMEBUFFER, fbo);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, texture, 0);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, depth);
    return true;
}

void ReleaseFrameTarget(GLuint& fbo, GLuint& texture, GLuint& depth, int& currentWidth, int& currentHeight) {
    if (fbo) glDeleteFramebuffers(1, &fbo);
    if (texture) glDeleteTextures(1, &texture);
    if (depth) glDeleteRenderbuffers(1, &depth);
    fbo = texture = depth = 0;
    currentWidth = currentHeight = 0;
}

}  // namespace app
