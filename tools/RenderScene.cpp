// RenderScene: draws the battle view without a window, for looking at the renderer's output. It builds
// the headless game, runs console commands given on the command line, and writes PNG files:
//
//   RenderScene [--size WxH] [--seed N] COMMAND...
//
// Each COMMAND is a console command ("advance 3", "tap 20", "boss", ...) or one of the tool's own:
//   "render FILE.png"   draw the current frame and write it
//   "bench FRAMES"      draw that many frames (the game advancing between them) and print the frame rate
//   "camera X Y Z TX TY TZ"  put the camera at a world point looking at another (held until the game
//                       moves the camera again), for close looks at a ship
//   "label TEXT"        show the zone label with this text, fully opaque, 300 units ahead of the camera
//   "gallery GROUP"     line up every ship of an enemy group folder ("1_EmberReach") in front of the camera,
//                       each scaled to a cell and turned three-quarters on; "gallery off" removes them
//   "vertexlit PIXELS"  light ships smaller on screen than PIXELS per vertex (0: every ship per pixel),
//                       for side-by-side looks at the ships' level of detail
//   "where"             print the camera's world position and heading
//   "ray"               add a glowing line from the player's ship to the current enemy, and a plain one
//                       beside it, to look at line drawing
//
// The context is an offscreen EGL one (Mesa's software rasteriser here), drawing into a framebuffer
// object of the given size.
#include <EGL/egl.h>
#include <EGL/eglext.h>
#include <GL/glcorearb.h>
#include <stb/stb_image_write.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <iostream>
#include <string>
#include <thread>
#include <vector>

#include "app/SceneRenderer.h"
#include "console/Console.h"
#include "core/CustomDateTime.h"
#include "core/GameController.h"
#include "scene/GameScene.h"
#include "engine/FrameLoop.h"
#include "engine/Label3D.h"
#include "engine/LineRenderer.h"
#include "engine/Node.h"
#include "engine/NodeTemplate.h"
#include <nlohmann/json.hpp>
#include "presentation/WarpFXController.h"
#include "ships/Player.h"
#include "presentation/CameraControl.h"
#include "engine/Resources.h"
#include "engine/Settings.h"
#include "engine/TimeSource.h"

// Mesa's shader compiler keeps some allocations until the process ends; in a sanitizer build they
// would turn every run into a failure.
extern "C" const char* __asan_default_options() { return "detect_leaks=0"; }

namespace {

constexpr int FrameRate = 45;

bool MakeContext(std::string& error) {
    EGLDisplay display = EGL_NO_DISPLAY;
    auto getPlatformDisplay = reinterpret_cast<PFNEGLGETPLATFORMDISPLAYEXTPROC>(eglGetProcAddress("eglGetPlatformDisplayEXT"));
    if (getPlatformDisplay) display = getPlatformDisplay(EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY, nullptr);
    if (display == EGL_NO_DISPLAY) display = eglGetDisplay(EGL_DEFAULT_DISPLAY);
    EGLint major = 0, minor = 0;
    if (display == EGL_NO_DISPLAY || !eglInitialize(display, &major, &minor)) {
        error = "no EGL display";
        return false;
    }
    if (!eglBindAPI(EGL_OPENGL_API)) {
        error = "EGL has no desktop OpenGL";
        return false;
    }
    const EGLint configAttributes[] = {EGL_RENDERABLE_TYPE, EGL_OPENGL_BIT, EGL_NONE};
    EGLConfig config;
    EGLint count = 0;
    const bool haveConfig = eglChooseConfig(display, configAttributes, &config, 1, &count) && count > 0;
    const EGLint contextAttributes[] = {EGL_CONTEXT_MAJOR_VERSION, 3, EGL_CONTEXT_MINOR_VERSION, 3,
                                        EGL_CONTEXT_OPENGL_PROFILE_MASK, EGL_CONTEXT_OPENGL_CORE_PROFILE_BIT, EGL_NONE};
    EGLContext context = eglCreateContext(display, haveConfig ? config : EGL_NO_CONFIG_KHR, EGL_NO_CONTEXT, contextAttributes);
    if (context == EGL_NO_CONTEXT) {
        error = "no OpenGL 3.3 core context";
        return false;
    }
    if (!eglMakeCurrent(display, EGL_NO_SURFACE, EGL_NO_SURFACE, context)) {
        error = "the OpenGL context cannot be made current";
        return false;
    }
    return true;
}

struct Target {
    GLuint fbo = 0, color = 0, depth = 0;
    int width = 0, height = 0;

    void Create(int w, int h) {
        width = w;
        height = h;
        glGenFramebuffers(1, &fbo);
        glBindFramebuffer(GL_FRAMEBUFFER, fbo);
        glGenRenderbuffers(1, &color);
        glBindRenderbuffer(GL_RENDERBUFFER, color);
        glRenderbufferStorage(GL_RENDERBUFFER, GL_RGBA8, w, h);
        glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, color);
        glGenRenderbuffers(1, &depth);
        glBindRenderbuffer(GL_RENDERBUFFER, depth);
        glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH24_STENCIL8, w, h);
        glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_STENCIL_ATTACHMENT, GL_RENDERBUFFER, depth);
    }

    bool Write(const std::string& path) const {
        std::vector<unsigned char> pixels(static_cast<size_t>(width) * height * 4);
        glPixelStorei(GL_PACK_ALIGNMENT, 1);
        glReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
        std::vector<unsigned char> upright(pixels.size());
        const size_t row = static_cast<size_t>(width) * 4;
        for (int y = 0; y < height; ++y)
            std::memcpy(&upright[static_cast<size_t>(y) * row], &pixels[static_cast<size_t>(height - 1 - y) * row], row);
        return stbi_write_png(path.c_str(), width, height, 4, upright.data(), static_cast<int>(row)) != 0;
    }
};

}  // namespace

int main(int argc, char** argv) {
    int width = 540, height = 960;
    int seed = 7;
    std::vector<std::string> commands;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--size" && i + 1 < argc) {
            if (std::sscanf(argv[++i], "%dx%d", &width, &height) != 2 || width < 16 || height < 16) {
                std::cerr << "RenderScene: --size needs WIDTHxHEIGHT\n";
                return 2;
            }
        } else if (arg == "--seed" && i + 1 < argc) {
            seed = std::atoi(argv[++i]);
        } else {
            commands.push_back(arg);
        }
    }

    engine::Resources::AddRoot(STARWAKE_RESOURCES_DIR);
    engine::Resources::AddRoot(STARWAKE_GENERATED_DIR);
    engine::Settings::Shared() = engine::Settings("/tmp/RenderScene-settings.json");
    engine::TimeSource::UseVirtual(engine::DateTime::ParseIso8601("2026-01-31T12:00:00")->ToLocalTime());

    std::string error;
    if (!MakeContext(error)) {
        std::cerr << "RenderScene: " << error << "\n";
        return 1;
    }
    Target target;
    target.Create(width, height);

    app::SceneRenderer renderer;
    const auto initStart = std::chrono::steady_clock::now();
    if (!renderer.Init(error)) {
        std::cerr << "RenderScene: the renderer cannot start: " << error << "\n";
        return 1;
    }
    std::cerr << "renderer ready in "
              << std::chrono::duration<double>(std::chrono::steady_clock::now() - initStart).count() << " s\n";

    game::GameScene scene;
    try {
        scene.Build(seed);
    } catch (const std::exception& e) {
        std::cerr << "RenderScene: " << e.what() << "\n";
        return 1;
    }

    long frame = 0;
    int64_t ticks = 0;
    double realTime = 0;
    const double step = 1.0 / FrameRate;
    auto advance = [&](long frames) {
        for (long i = 0; i < frames; ++i) {
            ++frame;
            const int64_t now = static_cast<int64_t>(std::llround(static_cast<double>(frame) * 1e7 / FrameRate));
            engine::TimeSource::Advance(now - ticks);
            ticks = now;
            engine::FrameLoop::Instance().RunFrame(step);
            realTime += step;
        }
    };
    for (int i = 0; i < FrameRate * 60 && !scene.controller->playing; ++i) advance(1);

    const app::Viewport viewport{0, 0, width, height, width, height};
    bool skiesAwaited = false;
    auto draw = [&] {
        glBindFramebuffer(GL_FRAMEBUFFER, target.fbo);
        glViewport(0, 0, width, height);
        glClearColor(0, 0, 0, 1);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        renderer.Render(scene, viewport, realTime);
    };

    game::Console console(scene, advance, step);
    for (const auto& command : commands) {
        if (command.rfind("render ", 0) == 0) {
            // The skies come from a background generator; a picture without them says little.
            while (!skiesAwaited && !renderer.SkiesFinished()) {
                draw();
                std::this_thread::sleep_for(std::chrono::milliseconds(50));
            }
            if (!skiesAwaited)
                std::cerr << "skies finished "
                          << std::chrono::duration<double>(std::chrono::steady_clock::now() - initStart).count() << " s after start\n";
            skiesAwaited = true;
            draw();
            const std::string path = command.substr(7);
            if (!target.Write(path)) {
                std::cerr << "RenderScene: cannot write " << path << "\n";
                return 1;
            }
            std::cout << "wrote " << path << "\n";
        } else if (command.rfind("bench ", 0) == 0) {
            const long frames = std::max(1L, std::atol(command.c_str() + 6));
            draw();
            glFinish();
            const auto start = std::chrono::steady_clock::now();
            for (long i = 0; i < frames; ++i) {
                advance(1);
                draw();
            }
            glFinish();
            const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
            std::cout << "bench: " << frames << " frames in " << seconds << " s, " << frames / seconds << " fps\n";
        } else if (command.rfind("camera ", 0) == 0) {
            glm::vec3 at, target;
            if (std::sscanf(command.c_str() + 7, "%f %f %f %f %f %f", &at.x, &at.y, &at.z, &target.x, &target.y, &target.z) != 6 ||
                !scene.camera || !scene.camera->cam) {
                std::cerr << "RenderScene: camera needs X Y Z TX TY TZ\n";
                return 2;
            }
            scene.camera->cam->SetWorldPosition(at);
            scene.camera->cam->LookAt(target);
        } else if (command.rfind("vertexlit ", 0) == 0) {
            renderer.SetVertexLitBelow(static_cast<float>(std::atof(command.c_str() + 10)));
        } else if (command.rfind("label ", 0) == 0) {
            if (scene.warp && scene.warp->zoneText && scene.warp->zoneCanvas) {
                scene.warp->zoneText->text = command.substr(6);
                scene.warp->zoneText->color.a = 1;
                scene.warp->zoneCanvas->SetLocalPosition({0, 0, 300});
                scene.warp->zoneCanvas->SetActive(true);
            }
        } else if (command.rfind("gallery ", 0) == 0) {
            if (engine::Node* old = scene.root->Find("Gallery")) {
                old->SetActive(false);
                old->SetName("Gallery (old)");
            }
            const std::string group = command.substr(8);
            if (group == "off") continue;
            const auto files = engine::Resources::ListDirectory("Enemy/" + group, false);
            engine::Node* gallery = scene.root->CreateChild("Gallery");
            const engine::Node* cam = scene.camera->cam;
            const int columns = 3;
            const float cell = 9;
            int index = 0;
            for (const auto& file : files) {
                if (file.size() < 6 || file.substr(file.size() - 5) != ".json") continue;
                auto t = engine::NodeTemplate::Load("Enemy/" + group + "/" + file.substr(0, file.size() - 5));
                const auto* look = t ? t->ComponentData("ShipLook") : nullptr;
                if (!look) continue;
                const int row = index / columns, column = index % columns;
                ++index;
                engine::Node* ship = gallery->CreateChild(file);
                ship->AddComponent<engine::DataComponent>("ShipLook", std::make_shared<const nlohmann::ordered_json>(*look));
                const glm::vec3 at = cam->WorldPosition() + cam->Forward() * 60.0f + cam->Right() * ((column - 1) * cell * 1.05f) +
                                     cam->Up() * (14.0f - row * cell);
                ship->SetWorldPosition(at);
                ship->LookAt(cam->WorldPosition());
                ship->SetLocalRotation(ship->LocalRotation() * engine::Node::EulerToQuat({25, 35, 0}));
                const float size = (*look)["size"].get<float>();
                ship->SetLocalScale(glm::vec3(cell * 0.8f / size));
            }
        } else if (command == "where") {
            const engine::Node* cam = scene.camera->cam;
            const glm::vec3 p = cam->WorldPosition(), f = cam->Forward();
            std::cout << "camera at " << p.x << " " << p.y << " " << p.z << " looking " << f.x << " " << f.y << " " << f.z << "\n";
        } else if (command == "ray") {
            engine::Node* from = scene.player ? scene.player->node : nullptr;
            engine::Node* to = scene.controller->EnemyContainer();
            if (from && to) {
                engine::Node* node = engine::Node::Create("Ray", scene.root);
                auto* glow = node->AddComponent<engine::LineRenderer>();
                glow->points = {from->WorldPosition() + glm::vec3(0, 0.5f, 2), to->WorldPosition()};
                glow->width = 0.4f;
                glow->startColor = {0.4f, 0.8f, 1.0f, 1.0f};
                glow->endColor = {1.0f, 0.3f, 0.8f, 0.8f};
                auto* plain = node->AddComponent<engine::LineRenderer>();
                plain->points = {from->WorldPosition() + glm::vec3(3, 0, 5), to->WorldPosition() + glm::vec3(8, 4, 0),
                                 to->WorldPosition() + glm::vec3(14, 4, 0)};
                plain->width = 0.3f;
                plain->glow = false;
                plain->startColor = {1, 1, 1, 0.9f};
                plain->endColor = {1, 1, 1, 0.9f};
            }
        } else {
            std::cout << console.Execute(command) << "\n";
        }
    }
    renderer.Shutdown();
    scene.Teardown();
    game::CustomDateTime::Shutdown();
    return 0;
}
