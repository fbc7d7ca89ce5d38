// The battle view drawn by the scene renderer in a real window on the test's X server. A held camera
// copies the sky from a picture before the ships are drawn; a turning one samples the sky's cube maps
// after the ships, behind them, so the pixels they cover skip that work. Both must give the same frame.
#include <GL/glcorearb.h>
#include <SDL.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <glm/geometric.hpp>
#include <glm/gtc/quaternion.hpp>
#include <iostream>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "CoreGlWindow.h"
#include "app/SceneRenderer.h"
#include "app/Screenshot.h"
#include "core/CustomDateTime.h"
#include "core/GameController.h"
#include "engine/FrameLoop.h"
#include "engine/Node.h"
#include "engine/Resources.h"
#include "engine/Settings.h"
#include "engine/TimeSource.h"
#include "presentation/CameraControl.h"
#include "scene/GameScene.h"
#include "ships/Player.h"
#include "support/ConsoleProcess.h"

namespace fs = std::filesystem;

namespace {

constexpr int Width = 540, Height = 960;
constexpr int FrameRate = 45;

struct Frame {
    std::vector<unsigned char> rgba;
};

class SceneScreenTest : public ::testing::Test {
protected:
    void SetUp() override {
        engine::Resources::AddRoot(STARWAKE_RESOURCES_DIR);
        engine::Resources::AddRoot(STARWAKE_GENERATED_DIR);
        folder = testing_support::MakeTempDir("starwake-scene-screen");
        engine::Settings::Shared() = engine::Settings((fs::path(folder) / "settings.json").string());
        engine::TimeSource::UseVirtual(engine::DateTime::ParseIso8601("2026-01-31T12:00:00")->ToLocalTime());
        std::string glError;
        ASSERT_TRUE(screen_tests::OpenCoreGlWindow("scene", Width, Height, 24, window, context, glError)) << glError;
        std::string error;
        ASSERT_TRUE(renderer.Init(error)) << error;
        scene = std::make_unique<game::GameScene>();
        scene->Build(7);
        // Past the loading to the first enemy, as the game plays.
        for (int i = 0; i < FrameRate * 60 && !scene->controller->playing; ++i) Advance();
        ASSERT_TRUE(scene->controller->playing);
        ASSERT_TRUE(scene->camera && scene->camera->cam);
    }
    void TearDown() override {
        renderer.Shutdown();
        scene.reset();
        if (context) SDL_GL_DeleteContext(context);
        if (window) SDL_DestroyWindow(window);
        SDL_Quit();
        // A failure keeps the two frames (held.png, turning.png) to look at.
        if (HasFailure()) std::cerr << "The frames are kept in " << folder << "\n";
        else fs::remove_all(folder);
    }
    void Advance() {
        ++frame;
        const auto now = static_cast<int64_t>(std::llround(static_cast<double>(frame) * 1e7 / FrameRate));
        engine::TimeSource::Advance(now - ticks);
        ticks = now;
        engine::FrameLoop::Instance().RunFrame(1.0 / FrameRate);
    }
    void Look(const glm::vec3& target) { scene->camera->cam->LookAt(target); }
    Frame Draw(const std::string& name) {
        const app::Viewport viewport{0, 0, Width, Height, Width, Height};
        glViewport(0, 0, Width, Height);
        // A colour the view never shows, so a pixel it leaves unpainted stands out.
        glClearColor(1, 0, 1, 1);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        renderer.Render(*scene, viewport, realTime);
        Frame f;
        f.rgba.resize(static_cast<size_t>(Width) * Height * 4);
        glReadPixels(0, 0, Width, Height, GL_RGBA, GL_UNSIGNED_BYTE, f.rgba.data());
        std::string error;
        app::Screenshot::Capture(Width, Height, (fs::path(folder) / (name + ".png")).string(), error);
        return f;
    }

    std::string folder;
    SDL_Window* window = nullptr;
    SDL_GLContext context = nullptr;
    app::SceneRenderer renderer;
    std::unique_ptr<game::GameScene> scene;
    long frame = 0;
    int64_t ticks = 0;
    double realTime = 10;
};

}  // namespace

TEST_F(SceneScreenTest, ATurningSkyGivesTheFrameAHeldOneDoes) {
    engine::Node& cam = *scene->camera->cam;
    // The zone's sky is asked for once the fleet has flown in a while, and comes from a background
    // generator; a frame without it would test a black sky.
    for (int i = 0; i < FrameRate * 10; ++i) {
        Advance();
        if (i % 15 == 0) Draw("loading");
    }
    const glm::vec3 eye = cam.WorldPosition();
    const glm::vec3 ahead = eye + cam.WorldRotation() * glm::vec3(0, 0, 100);
    const glm::vec3 aside = ahead + cam.WorldRotation() * glm::vec3(25, 0, 0);
    Look(ahead);
    for (int i = 0; i < 400 && !renderer.SkiesFinished(); ++i) {
        Draw("loading");
        std::this_thread::sleep_for(std::chrono::milliseconds(25));
    }
    ASSERT_TRUE(renderer.SkiesFinished());

    // Held for a frame, the sky is pictured and copied in before the ships.
    Draw("settling");
    const Frame held = Draw("held");
    // Turned aside and held there (the picture now shows that view), then back: that frame samples
    // the sky behind the ships.
    Look(aside);
    const Frame turned = Draw("aside");
    Draw("aside-held");
    Look(ahead);
    const Frame turning = Draw("turning");

    // The camera did turn: the view aside is another picture.
    long moved = 0;
    for (size_t i = 0; i < held.rgba.size(); i += 4) moved += std::abs(held.rgba[i + 1] - turned.rgba[i + 1]) > 8 ? 1 : 0;
    EXPECT_GT(moved, Width * Height / 50);

    long unpainted = 0, differ = 0, sky = 0, ship = 0;
    int largest = 0;
    for (size_t i = 0; i < held.rgba.size(); i += 4) {
        const unsigned char* a = &held.rgba[i];
        const unsigned char* b = &turning.rgba[i];
        if (b[0] == 255 && b[1] == 0 && b[2] == 255) ++unpainted;
        int d = 0;
        for (int c = 0; c < 3; ++c) d = std::max(d, std::abs(a[c] - b[c]));
        largest = std::max(largest, d);
        // A sampled sky and its copied picture may round a channel apart by a level.
        if (d > 1) ++differ;
        // The sky here is dim but not black; the ships, lit and glowing, are far brighter.
        const int sum = a[0] + a[1] + a[2];
        if (sum > 300) ++ship;
        else if (sum > 24) ++sky;
    }
    EXPECT_EQ(unpainted, 0) << "pixels of the view left unpainted";
    EXPECT_EQ(differ, 0) << "largest difference " << largest;
    // The frame holds both a sky and lit ships, so a sky drawn over the ships would show.
    EXPECT_GT(ship, 2000);
    EXPECT_GT(sky, Width * Height / 2);
}

// A ship a few dozen pixels across is lit once a vertex instead of once a pixel (Ship.vert and
// Ship.frag each carry the light): the picture must stay the same to the eye, and a large ship must
// stay lit per pixel.
TEST_F(SceneScreenTest, SmallShipsLitPerVertexLookAsLitPerPixel) {
    engine::Node& cam = *scene->camera->cam;
    // Drawn now and then, so the zone's sky is asked for: the ships' ambient light comes from it.
    for (int i = 0; i < FrameRate * 10; ++i) {
        Advance();
        if (i % 15 == 0) Draw("loading");
    }
    for (int i = 0; i < 400 && !renderer.SkiesFinished(); ++i) {
        Draw("loading");
        std::this_thread::sleep_for(std::chrono::milliseconds(25));
    }
    ASSERT_TRUE(renderer.SkiesFinished());
    auto differing = [](const Frame& a, const Frame& b, int above) {
        long n = 0;
        for (size_t i = 0; i < a.rgba.size(); i += 4) {
            int d = 0;
            for (int c = 0; c < 3; ++c) d = std::max(d, std::abs(a.rgba[i + c] - b.rgba[i + c]));
            n += d > above ? 1 : 0;
        }
        return n;
    };

    // The game's own view: the player's ship and the enemy are large, so they stay lit per pixel.
    Draw("settling");
    const Frame nearDefault = Draw("near-default");
    renderer.SetVertexLitBelow(1e9f);
    const Frame nearVertex = Draw("near-vertex");
    renderer.SetVertexLitBelow(0);
    const Frame nearPixel = Draw("near-pixel");
    EXPECT_EQ(differing(nearDefault, nearPixel, 0), 0) << "a large ship was lit per vertex";
    EXPECT_GT(differing(nearVertex, nearPixel, 0), 0) << "every ship was drawn the same way";

    // Pulled back until the player's ship is small and the enemy, far ahead and shrinking slower, is
    // not: by default each takes its own light, and the per-vertex light matches the per-pixel one
    // but for a level here and there.
    ASSERT_TRUE(scene->player && scene->player->node);
    const glm::vec3 player = scene->player->node->WorldPosition();
    cam.SetWorldPosition(player + (cam.WorldPosition() - player) * 4.0f);
    renderer.SetVertexLitBelow(app::SceneRenderer::DefaultVertexLitBelow);
    Draw("far-settling");
    const Frame farDefault = Draw("far-default");
    renderer.SetVertexLitBelow(1e9f);
    const Frame farVertex = Draw("far-vertex");
    renderer.SetVertexLitBelow(0);
    const Frame farPixel = Draw("far-pixel");
    long neither = 0;
    for (size_t i = 0; i < farDefault.rgba.size(); i += 4)
        neither += !std::equal(&farDefault.rgba[i], &farDefault.rgba[i + 3], &farVertex.rgba[i]) &&
                   !std::equal(&farDefault.rgba[i], &farDefault.rgba[i + 3], &farPixel.rgba[i]);
    EXPECT_EQ(neither, 0) << "pixels lit neither way";
    EXPECT_GT(differing(farDefault, farPixel, 0), 0) << "no ship was lit per vertex";
    EXPECT_GT(differing(farDefault, farVertex, 0), 0) << "no ship was lit per pixel";
    const long off = differing(farVertex, farPixel, 0), far = differing(farVertex, farPixel, 6);
    std::cout << "lit per vertex, " << off << " pixels differ, " << far << " by more than 6 levels\n";
    EXPECT_LE(far, Width * Height / 2000);
}
