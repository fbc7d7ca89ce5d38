#pragma once
// The sky cube maps, one per sky name ("Sky0", "Sky1", ...), generated from the sky descriptions on a
// worker thread. Only the skies on screen and, near a warp, the next one stay at full size (SkyResidency); the
// others are let go and made again when wanted, since a sky is drawn once into the renderer's picture
// of the backdrop and only the warp's tunnel and cross-fade sample it every frame. Every sky made also
// leaves a tiny blurred copy for the ships' ambient light, which is kept. The worker makes a sky a face
// at a time and the main thread uploads the faces finished once a frame, into a texture that takes the
// sky's place when complete; until then a sky is black. (Small drafts were tried: their stars magnify
// into blocks, which looks worse than a moment of black.)
#include <GL/glcorearb.h>

#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "app/SkyResidency.h"

namespace app {

class GlSkyboxes {
public:
    GlSkyboxes();
    ~GlSkyboxes();
    GlSkyboxes(const GlSkyboxes&) = delete;
    GlSkyboxes& operator=(const GlSkyboxes&) = delete;

    // Reads the sky descriptions for faces of faceSize texels a side; false naming the problem when the
    // descriptions cannot be read. Nothing is generated until a sky is asked for.
    bool Init(int faceSize, std::string& error);
    // Stops generating (a sky being made is abandoned) and frees the textures.
    void Release();
    // Main thread, once a frame before the Texture calls: uploads the skies finished since the last
    // call, lets go of the ones the last frames did not need and starts making the missing ones.
    void Update();
    // The full cube map of a sky shown this frame (black until generated); 0 when there is no such sky.
    // Keeps it resident, and with warpNear the sky after it too, so that it is made before the warp.
    GLuint Texture(std::string_view name, bool warpNear = true);
    // The sky's ambient cube (a few texels a face, one level), black until the sky was first made; 0
    // when there is no such sky. Does not keep the full sky.
    GLuint Ambient(std::string_view name);
    size_t Count() const { return _textures.size(); }
    // True when every sky the latest drawn frame showed is uploaded.
    bool ShownFinished() const { return _residency && _residency->ShownResident(); }
    size_t ResidentCount() const { return _residency ? _residency->ResidentCount() : 0; }
    // Grows with every upload or release, so a picture made from the skies knows when it is out of date.
    size_t UploadCount() const { return _uploads; }

private:
    struct Shared;
    std::optional<size_t> Find(std::string_view name) const;
    void StartWorker();

    // A sky whose faces are arriving: its texture and how many faces are in.
    struct Staging {
        GLuint texture = 0;
        int faces = 0;
    };

    std::shared_ptr<Shared> _shared;
    std::vector<GLuint> _textures;
    std::vector<Staging> _staging;
    // When each sky was last asked of the worker.
    std::vector<std::chrono::steady_clock::time_point> _asked;
    std::vector<GLuint> _ambient;
    std::vector<std::pair<std::string, size_t>> _names;
    std::optional<SkyResidency> _residency;
    int _faceSize = 0;
    size_t _uploads = 0;
};

}  // namespace app
