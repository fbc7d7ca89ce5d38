#include "app/GlSkyboxes.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <deque>
#include <mutex>
#include <thread>

#ifdef __GLIBC__
#include <malloc.h>
#endif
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

// A sky nothing has needed for this many frames (two seconds) is let go.
constexpr int ReleaseAfterFrames = 90;
// The ships' ambient light reads the sky this many halvings down (8 texels a face from 512): a blur
// wide enough that a ship is lit by the sky's colours, not its stars.
constexpr int AmbientLevel = 6;

void SetCubeParameters() {
    // One level only: the backdrop is magnified everywhere and the ambient cube is read at its only level.
    glTexParameteri(GL_TEXTURE_CUBE_MAP, GL_TEXTURE_MAX_LEVEL, 0);
    glTexParameteri(GL_TEXTURE_CUBE_MAP, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_CUBE_MAP, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_CUBE_MAP, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_CUBE_MAP, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_CUBE_MAP, GL_TEXTURE_WRAP_R, GL_CLAMP_TO_EDGE);
}

void DefineBlack(GLuint texture) {
    const uint8_t black[4] = {0, 0, 0, 255};
    glBindTexture(GL_TEXTURE_CUBE_MAP, texture);
    for (int f = 0; f < 6; ++f)
        glTexImage2D(GL_TEXTURE_CUBE_MAP_POSITIVE_X + f, 0, GL_RGBA8, 1, 1, 0, GL_RGBA, GL_UNSIGNED_BYTE, black);
    SetCubeParameters();
}

}  // namespace

// Shared with the worker, which may outlive the renderer: a sky in the making cannot be interrupted
// mid-face, so the worker is let go rather than waited for, and drops its result when it finds itself
// stopped. It hands the faces over one at a time and waits while the main thread has not taken the
// one before, so a sky in the making holds two faces at most, not six.
struct GlSkyboxes::Shared {
    static constexpr size_t MaxWaitingFaces = 1;

    std::mutex mutex;
    std::condition_variable taken;  // the main thread took the waiting faces, or stop was set
    std::atomic<bool> stop{false};
    std::vector<game::SkyDescription> skies;
    int faceSize = 0;
    std::deque<size_t> jobs;  // guarded by mutex, in the order wanted
    bool running = false;     // guarded by mutex: a worker is taking jobs
    struct Face {
        size_t sky;
        int face;
        std::vector<uint8_t> rgba;
        MipLevel ambient;
    };
    std::vector<Face> faces;  // guarded by mutex

    void Stop() {
        {
            std::lock_guard<std::mutex> lock(mutex);
            stop = true;
        }
        taken.notify_all();
    }

    static void Work(std::shared_ptr<Shared> shared) {
#ifdef __linux__
        // Behind the game and the rasteriser in the queue for the cores.
        setpriority(PRIO_PROCESS, static_cast<id_t>(syscall(SYS_gettid)), 10);
#endif
        while (!shared->stop) {
            size_t sky = 0;
            {
                std::lock_guard<std::mutex> lock(shared->mutex);
                if (shared->jobs.empty()) {
                    shared->running = false;
                    return;
                }
                sky = shared->jobs.front();
                shared->jobs.pop_front();
            }
            game::SkyPainter painter(shared->skies[sky], shared->faceSize);
            for (int f = 0; f < 6 && !shared->stop; ++f) {
                game::CubeFace face;
                painter.Paint(f, face);
                // The ambient copy is made here, so the main thread only uploads it.
                Face done{sky, f, std::move(face.rgba), {}};
                std::vector<MipLevel> chain = MakeMipChain(done.rgba.data(), face.size, face.size, 4);
                if (chain.empty()) done.ambient = MipLevel{face.size, face.size, done.rgba};
                else done.ambient = std::move(chain[std::min<size_t>(AmbientLevel, chain.size()) - 1]);
                chain.clear();
                std::unique_lock<std::mutex> lock(shared->mutex);
                shared->taken.wait(lock, [&] { return shared->stop || shared->faces.size() < MaxWaitingFaces; });
                if (shared->stop) return;
                shared->faces.push_back(std::move(done));
            }
        }
    }
};

GlSkyboxes::GlSkyboxes() = default;

GlSkyboxes::~GlSkyboxes() { Release(); }

void GlSkyboxes::Release() {
    if (_shared) _shared->Stop();
    _shared.reset();
    for (Staging& staging : _staging)
        if (staging.texture) glDeleteTextures(1, &staging.texture);
    _staging.clear();
    _asked.clear();
    if (!_textures.empty()) glDeleteTextures(static_cast<GLsizei>(_textures.size()), _textures.data());
    if (!_ambient.empty()) glDeleteTextures(static_cast<GLsizei>(_ambient.size()), _ambient.data());
    _textures.clear();
    _ambient.clear();
    _names.clear();
    _residency.reset();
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

    _textures.resize(count);
    _ambient.resize(count);
    _staging.assign(count, Staging{});
    _asked.assign(count, {});
    glGenTextures(static_cast<GLsizei>(count), _textures.data());
    glGenTextures(static_cast<GLsizei>(count), _ambient.data());
    for (size_t i = 0; i < count; ++i) {
        DefineBlack(_textures[i]);
        DefineBlack(_ambient[i]);
        // The scene names its skies by zone slot; a description's own name works too.
        const std::string slotName = "Sky" + std::to_string(i);
        _names.emplace_back(slotName, i);
        if (!shared->skies[i].name.empty() && shared->skies[i].name != slotName) _names.emplace_back(shared->skies[i].name, i);
    }
    glBindTexture(GL_TEXTURE_CUBE_MAP, 0);
    _residency.emplace(count, ReleaseAfterFrames);
    _shared = shared;
    return true;
}

void GlSkyboxes::StartWorker() {
    {
        std::lock_guard<std::mutex> lock(_shared->mutex);
        if (_shared->running || _shared->jobs.empty()) return;
        _shared->running = true;
    }
    try {
        std::thread(Shared::Work, _shared).detach();
    } catch (const std::exception& e) {
        engine::Log::Error(std::string("the sky generator cannot start: ") + e.what());
        std::lock_guard<std::mutex> lock(_shared->mutex);
        _shared->running = false;
    }
}

void GlSkyboxes::Update() {
    if (!_shared || !_residency) return;
    std::vector<Shared::Face> done;
    {
        std::lock_guard<std::mutex> lock(_shared->mutex);
        done.swap(_shared->faces);
    }
    _shared->taken.notify_all();
    // The driver copies what it is given, so each face's pixels go as soon as they are up. A sky in
    // the making fills a texture of its own, which takes the sky's place once its sixth face is in:
    // until then the sky shows what it showed before (black, or the ambient copy made earlier).
    for (auto& face : done) {
        const GLenum target = GL_TEXTURE_CUBE_MAP_POSITIVE_X + static_cast<GLenum>(face.face);
        glBindTexture(GL_TEXTURE_CUBE_MAP, _ambient[face.sky]);
        glTexImage2D(target, 0, GL_RGBA8, face.ambient.width, face.ambient.height, 0, GL_RGBA, GL_UNSIGNED_BYTE,
                     face.ambient.pixels.data());
        decltype(face.ambient.pixels)().swap(face.ambient.pixels);

        Staging& staging = _staging[face.sky];
        if (!staging.texture) {
#ifdef __GLIBC__
            // The cube's storage comes straight from the system, never from the heap's free pages:
            // those go back first (the window's trimmer may be most of a second away), so that a new
            // sky does not come on top of them.
            malloc_trim(0);
#endif
            glGenTextures(1, &staging.texture);
            glBindTexture(GL_TEXTURE_CUBE_MAP, staging.texture);
            // All six faces at once, so the driver makes the cube's storage in one piece.
            for (int f = 0; f < 6; ++f)
                glTexImage2D(GL_TEXTURE_CUBE_MAP_POSITIVE_X + f, 0, GL_RGBA8, _faceSize, _faceSize, 0, GL_RGBA, GL_UNSIGNED_BYTE,
                             nullptr);
            SetCubeParameters();
        }
        glBindTexture(GL_TEXTURE_CUBE_MAP, staging.texture);
        glTexSubImage2D(target, 0, 0, 0, _faceSize, _faceSize, GL_RGBA, GL_UNSIGNED_BYTE, face.rgba.data());
        decltype(face.rgba)().swap(face.rgba);
        if (++staging.faces < 6) continue;
        // A sky the screen moved on from while it was being made is dropped.
        if (_residency->Arrived(face.sky)) {
            glDeleteTextures(1, &_textures[face.sky]);
            _textures[face.sky] = staging.texture;
            ++_uploads;
            // Said in the log so that a run can tell its skies were made (a starved worker makes none).
            char line[64];
            std::snprintf(line, sizeof line, "sky %zu made in %.2f s", face.sky,
                          std::chrono::duration<double>(std::chrono::steady_clock::now() - _asked[face.sky]).count());
            engine::Log::Info(line);
        } else {
            glDeleteTextures(1, &staging.texture);
        }
        staging = Staging{};
    }
    const SkyResidency::Plan plan = _residency->EndFrame();
    // A sky let go goes back to one black texel a face, which frees its storage but keeps its name.
    for (size_t sky : plan.release) {
        DefineBlack(_textures[sky]);
        ++_uploads;
    }
    glBindTexture(GL_TEXTURE_CUBE_MAP, 0);
    if (!plan.make.empty()) {
        {
            std::lock_guard<std::mutex> lock(_shared->mutex);
            // The sky on screen goes ahead of the skies merely coming next.
            for (auto it = plan.make.rbegin(); it != plan.make.rend(); ++it) _shared->jobs.push_front(*it);
        }
        for (size_t sky : plan.make) _asked[sky] = std::chrono::steady_clock::now();
        StartWorker();
    }
}

std::optional<size_t> GlSkyboxes::Find(std::string_view name) const {
    for (const auto& [n, index] : _names)
        if (n == name) return index;
    return std::nullopt;
}

GLuint GlSkyboxes::Texture(std::string_view name, bool warpNear) {
    const std::optional<size_t> index = Find(name);
    if (!index) return 0;
    if (_residency) _residency->Show(*index, warpNear);
    return _textures[*index];
}

GLuint GlSkyboxes::Ambient(std::string_view name) {
    const std::optional<size_t> index = Find(name);
    return index ? _ambient[*index] : 0;
}

}  // namespace app
