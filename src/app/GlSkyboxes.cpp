#include "app/GlSkyboxes.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <mutex>
#include <thread>

#ifdef __linux__
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>
#endif

#include "app/MipChain.h"
#include "engine/Log.h"
#include "presentation/SkyGenerator.h"

namespace app {

namespace {

}  // namespace

// Shared with the worker, which may outlive the renderer: a sky in the making cannot be interrupted,
// so the worker is let go rather than waited for, and drops its result when it finds itself stopped.
struct GlSkyboxes::Shared {
    std::mutex mutex;
    std::atomic<bool> stop{false};
    std::vector<game::SkyDescription> skies;
    int faceSize = 0;
    std::vector<bool> started;   // per sky: taken by the worker
    std::vector<bool> wanted;    // guarded by mutex
    struct Result {
        size_t sky;
        std::array<game::CubeFace, 6> faces;
        std::array<std::vector<MipLevel>, 6> mips;
    };
    std::vector<Result> results;  // guarded by mutex

    // The next sky to make: the ones on screen first, then the rest in zone order.
    bool NextJob(size_t& sky) {
        std::lock_guard<std::mutex> lock(mutex);
        for (int wantedFirst = 1; wantedFirst >= 0; --wantedFirst) {
            for (size_t i = 0; i < skies.size(); ++i) {
                if (started[i] || (wantedFirst && !wanted[i])) continue;
                sky = i;
                started[i] = true;
                return true;
            }
        }
        return false;
    }

    static void Work(std::shared_ptr<Shared> shared) {
#ifdef __linux__
        // Behind the game and the rasteriser in the queue for the cores.
        setpriority(PRIO_PROCESS, static_cast<id_t>(syscall(SYS_gettid)), 10);
#endif
        size_t sky = 0;
        while (!shared->stop && shared->NextJob(sky)) {
            Result result{sky, game::GenerateSky(shared->skies[sky], shared->faceSize), {}};
            // The mipmaps serve the ships' ambient light (a very low level of detail); made here, the
            // main thread only uploads them.
            for (size_t f = 0; f < 6; ++f)
                result.mips[f] = MakeMipChain(result.faces[f].rgba.data(), result.faces[f].size, result.faces[f].size, 4);
            std::lock_guard<std::mutex> lock(shared->mutex);
            if (shared->stop) return;
            shared->results.push_back(std::move(result));
        }
    }
};

GlSkyboxes::GlSkyboxes() = default;

GlSkyboxes::~GlSkyboxes() { Release(); }

void GlSkyboxes::Release() {
    if (_shared) _shared->stop = true;
    _shared.reset();
    if (!_textures.empty()) glDeleteTextures(static_cast<GLsizei>(_textures.size()), _textures.data());
    _textures.clear();
    _uploadedSize.clear();
    _names.clear();
}

bool GlSkyboxes::Init(int faceSize, std::string& error) {
    Release();
    auto shared = std::make_shared<Shared>();
    try {
        shared->skies = game::LoadSkies();
    } catch (const std::exception& e) {
        error = e.what();
        return false;
    }
    if (shared->skies.empty()) {
        error = "Skies/Skies describes no sky";
        return false;
    }
    _faceSize = faceSize;
    const size_t count = shared->skies.size();
    shared->faceSize = faceSize;
    shared->started.assign(count, false);
    shared->wanted.assign(count, false);

    _textures.resize(count);
    _uploadedSize.assign(count, 0);
    glGenTextures(static_cast<GLsizei>(count), _textures.data());
    const uint8_t black[4] = {0, 0, 0, 255};
    for (size_t i = 0; i < count; ++i) {
        glBindTexture(GL_TEXTURE_CUBE_MAP, _textures[i]);
        for (int f = 0; f < 6; ++f)
            glTexImage2D(GL_TEXTURE_CUBE_MAP_POSITIVE_X + f, 0, GL_RGBA8, 1, 1, 0, GL_RGBA, GL_UNSIGNED_BYTE, black);
        glTexParameteri(GL_TEXTURE_CUBE_MAP, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_CUBE_MAP, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_CUBE_MAP, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
        glTexParameteri(GL_TEXTURE_CUBE_MAP, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
        glTexParameteri(GL_TEXTURE_CUBE_MAP, GL_TEXTURE_WRAP_R, GL_CLAMP_TO_EDGE);
        // The scene names its skies by zone slot; a description's own name works too.
        const std::string slotName = "Sky" + std::to_string(i);
        _names.emplace_back(slotName, i);
        if (!shared->skies[i].name.empty() && shared->skies[i].name != slotName) _names.emplace_back(shared->skies[i].name, i);
    }
    glBindTexture(GL_TEXTURE_CUBE_MAP, 0);

    _shared = shared;
    try {
        std::thread(Shared::Work, shared).detach();
    } catch (const std::exception& e) {
        Release();
        error = std::string("the sky generator cannot start: ") + e.what();
        return false;
    }
    return true;
}

void GlSkyboxes::Update() {
    if (!_shared) return;
    std::vector<Shared::Result> done;
    {
        std::lock_guard<std::mutex> lock(_shared->mutex);
        if (_shared->results.empty()) return;
        done.swap(_shared->results);
    }
    for (auto& result : done) {
        glBindTexture(GL_TEXTURE_CUBE_MAP, _textures[result.sky]);
        const size_t levels = result.mips[0].size();
        for (int f = 0; f < 6; ++f) {
            const auto& face = result.faces[static_cast<size_t>(f)];
            glTexImage2D(GL_TEXTURE_CUBE_MAP_POSITIVE_X + f, 0, GL_RGBA8, face.size, face.size, 0, GL_RGBA, GL_UNSIGNED_BYTE,
                         face.rgba.data());
            const auto& mips = result.mips[static_cast<size_t>(f)];
            for (size_t level = 0; level < mips.size(); ++level)
                glTexImage2D(GL_TEXTURE_CUBE_MAP_POSITIVE_X + f, static_cast<GLint>(level + 1), GL_RGBA8, mips[level].width,
                             mips[level].height, 0, GL_RGBA, GL_UNSIGNED_BYTE, mips[level].pixels.data());
        }
        glTexParameteri(GL_TEXTURE_CUBE_MAP, GL_TEXTURE_MAX_LEVEL, static_cast<GLint>(levels));
        glTexParameteri(GL_TEXTURE_CUBE_MAP, GL_TEXTURE_MIN_FILTER, GL_LINEAR_MIPMAP_LINEAR);
        _uploadedSize[result.sky] = result.faces[0].size;
        ++_uploads;
    }
    glBindTexture(GL_TEXTURE_CUBE_MAP, 0);
}

GLuint GlSkyboxes::Texture(std::string_view name) {
    for (const auto& [n, index] : _names) {
        if (n != name) continue;
        if (_shared && _uploadedSize[index] < _faceSize) {
            std::lock_guard<std::mutex> lock(_shared->mutex);
            _shared->wanted[index] = true;
        }
        return _textures[index];
    }
    return 0;
}

size_t GlSkyboxes::FinishedCount() const {
    return static_cast<size_t>(std::count(_uploadedSize.begin(), _uploadedSize.end(), _faceSize));
}

}  // namespace app
