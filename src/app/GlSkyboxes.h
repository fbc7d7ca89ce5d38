#pragma once
// The sky cube maps, one per sky name ("Sky0", "Sky1", ...), generated from the sky descriptions and
// kept, so a warp only switches textures. Generating a sky takes seconds, so a worker thread makes
// them while the game loads and runs, the ones on screen first. The main thread uploads what is
// finished once a frame; until then a sky is black. (Small drafts were tried: their stars magnify into
// blocks, which looks worse than a moment of black.)
#include <GL/glcorearb.h>

#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace app {

class GlSkyboxes {
public:
    GlSkyboxes();
    ~GlSkyboxes();
    GlSkyboxes(const GlSkyboxes&) = delete;
    GlSkyboxes& operator=(const GlSkyboxes&) = delete;

    // Reads the sky descriptions and starts generating them at faceSize texels per face edge; false
    // naming the problem when the descriptions cannot be read.
    bool Init(int faceSize, std::string& error);
    // Stops generating (a sky being made is abandoned) and frees the textures.
    void Release();
    // Uploads the skies finished since the last call. Main thread, once a frame.
    void Update();
    // The cube map of a sky name, black until generated; 0 when there is no such sky. Asking for a sky
    // moves it to the front of the queue.
    GLuint Texture(std::string_view name);
    size_t Count() const { return _textures.size(); }
    // Number of skies uploaded.
    size_t FinishedCount() const;
    // Grows with every upload, so a picture made from the skies knows when it is out of date.
    size_t UploadCount() const { return _uploads; }

private:
    struct Shared;
    std::shared_ptr<Shared> _shared;
    std::vector<GLuint> _textures;
    std::vector<int> _uploadedSize;
    std::vector<std::pair<std::string, size_t>> _names;
    int _faceSize = 0;
    size_t _uploads = 0;
};

}  // namespace app
