/*
 * Reads RGB pixels back from OpenGL, turns them upright and encodes them as PNG, either into a
 * file or into a byte vector. The window path reads the back buffer and hands the flipped rows to
 * the file writer; the offscreen path builds a temporary framebuffer, lets the caller's callback
 * draw into it, and encodes straight to memory. Both need a current GL context, whereas writing a
 * PNG from ready pixels uses no GL. Failures return false with a reason in the error string.
 */
#include "app/Screenshot.h"

#include <GL/glcorearb.h>
#include <stb/stb_image_write.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <vector>

namespace app {

namespace {

// Swaps rows in place from the outside in through one spare row. row is the length in bytes, not
// pixels. With height 5, rows 0 and 4 then 1 and 3 change places, and the middle row 2 stays.
void FlipRows(std::vector<unsigned char>& pixels, size_t row, int height) {
    std::vector<unsigned char> line(row);
    for (int y = 0; y < height / 2; ++y) {
        unsigned char* top = pixels.data() + static_cast<size_t>(y) * row;
        unsigned char* bottom = pixels.data() + static_cast<size_t>(height - 1 - y) * row;
        std::memcpy(line.data(), top, row);
        std::memcpy(top, bottom, row);
        std::memcpy(bottom, line.data(), row);
    }
}

// The encoder may deliver the PNG in several pieces, so each is added at the end of the vector
// that context points to.
void AppendBytes(void* context, void* data, int size) {
    auto* out = static_cast<std::vector<unsigned char>*>(context);
    const auto* bytes = static_cast<const unsigned char*>(data);
    out->insert(out->end(), bytes, bytes + size);
}

}  // namespace

bool Screenshot::Capture(int width, int height, const std::string& path, std::string& error) {
    if (width <= 0 || height <= 0) {
        error = "the window has no pixels to capture";
        return false;
    }
    const size_t row = static_cast<size_t>(width) * 3;
    std::vector<unsigned char> pixels(row * static_cast<size_t>(height));
    glBindFramebuffer(GL_READ_FRAMEBUFFER, 0);
    glReadBuffer(GL_BACK);
    // Rows are packed without padding to match the buffer. Under GL's default alignment of 4, a
    // 101-pixel row of 303 bytes would take 304 and the read would run past the end.
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, width, height, GL_RGB, GL_UNSIGNED_BYTE, pixels.data());
    if (glGetError() != GL_NO_ERROR) {
        error = "reading the window's pixels failed";
        return false;
    }
    // GL rows run bottom-up, PNG rows top-down.
    FlipRows(pixels, row, height);
    return WritePng(width, height, pixels.data(), path, error);
}

bool Screenshot::CaptureOffscreen(int width, int height, const std::function<void()>& draw, std::vector<unsigned char>& png,
                                  std::string& error) {
    if (width <= 0 || height <= 0) {
        error = "a picture needs pixels";
        return false;
    }
    GLuint fbo = 0, buffers[2] = {0, 0};
    glGenFramebuffers(1, &fbo);
    glGenRenderbuffers(2, buffers);
    glBindRenderbuffer(GL_RENDERBUFFER, buffers[0]);
    glRenderbufferStorage(GL_RENDERBUFFER, GL_RGBA8, width, height);
    glBindRenderbuffer(GL_RENDERBUFFER, buffers[1]);
    glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH_COMPONENT24, width, height);
    glBindRenderbuffer(GL_RENDERBUFFER, 0);
    glBindFramebuffer(GL_FRAMEBUFFER, fbo);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, buffers[0]);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, buffers[1]);
    bool ok = glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
    const size_t row = static_cast<size_t>(width) * 3;
    std::vector<unsigned char> pixels(row * static_cast<size_t>(height));
    if (ok) {
        glViewport(0, 0, width, height);
        // glClear obeys the scissor box, so one left on from earlier drawing would leave part of
        // the new target uncleared.
        glDisable(GL_SCISSOR_TEST);
        glClearColor(0, 0, 0, 1);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        draw();
        // The callback may have bound another framebuffer, so the read source is set again.
        glBindFramebuffer(GL_READ_FRAMEBUFFER, fbo);
        glReadBuffer(GL_COLOR_ATTACHMENT0);
        glPixelStorei(GL_PACK_ALIGNMENT, 1);
        glReadPixels(0, 0, width, height, GL_RGB, GL_UNSIGNED_BYTE, pixels.data());
        ok = glGetError() == GL_NO_ERROR;
    }
    // Runs on success and failure alike, so the GL objects are released before the early return
    // below.
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    glDeleteRenderbuffers(2, buffers);
    glDeleteFramebuffers(1, &fbo);
    if (!ok) {
        error = "the picture could not be drawn or read";
        return false;
    }
    FlipRows(pixels, row, height);
    // AppendBytes only adds, so old contents would otherwise precede the new picture. Failures
    // before this point leave png untouched.
    png.clear();
    if (!stbi_write_png_to_func(AppendBytes, &png, width, height, 3, pixels.data(), static_cast<int>(row))) {
        error = "cannot encode the picture";
        return false;
    }
    return true;
}

bool Screenshot::WritePng(int width, int height, const unsigned char* rgb, const std::string& path, std::string& error) {
    // Encoded in memory first: the encoder's own file writing ignores a failed write, and a picture
    // on a full disk must not be reported as written.
    std::vector<unsigned char> png;
    auto append = [](void* context, void* data, int size) {
        auto* out = static_cast<std::vector<unsigned char>*>(context);
        const auto* bytes = static_cast<const unsigned char*>(data);
        out->insert(out->end(), bytes, bytes + size);
    };
    if (!stbi_write_png_to_func(append, &png, width, height, 3, rgb, width * 3)) {
        error = "cannot encode the picture for " + path;
        return false;
    }
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (!file) {
        error = "cannot write " + path + ": " + std::strerror(errno);
        return false;
    }
    const size_t written = std::fwrite(png.data(), 1, png.size(), file);
    // The flush pushes buffered bytes out so that a full disk shows here; errno is saved before
    // fclose can change it.
    int failure = written == png.size() && std::fflush(file) == 0 ? 0 : errno;
    // The file is closed even after a failed write, and the first failure is the one reported.
    if (std::fclose(file) != 0 && failure == 0) failure = errno;
    if (failure != 0 || written != png.size()) {
        // A short write may leave errno at 0, in which case a general I/O error is reported.
        error = "cannot write " + path + ": " + std::strerror(failure != 0 ? failure : EIO);
        return false;
    }
    return true;
}

}  // namespace app
