// The leaderboard window drawn by the front end's HUD renderer in a real window on the test's X server:
// the profiles sharing a cloud folder show as rows, the player's own in its colour and the others in
// the friends' colour, and nothing is drawn where no player is. The window is built in this process
// against a desktop platform on a temporary folder, so the rows are known.
#include <GL/glcorearb.h>
#include <SDL.h>
#include <gtest/gtest.h>
#include <imgui.h>
#include <backends/imgui_impl_opengl3.h>
#include <backends/imgui_impl_sdl.h>

#include <filesystem>
#include <iostream>
#include <memory>
#include <string>
#include <vector>

#include "CoreGlWindow.h"
#include "app/HudRenderer.h"
#include "app/SceneRenderer.h"
#include "app/Screenshot.h"
#include "engine/Resources.h"
#include "engine/Settings.h"
#include "engine/Widget.h"
#include "lang/LanguageSet.h"
#include "lang/LanguageSetImport.h"
#include "services/DesktopServices.h"
#include "services/GameServices.h"
#include "services/ServiceIds.h"
#include "support/ConsoleProcess.h"
#include "ui/UILeaderboard.h"
#include "ui/UIServicesWindows.h"
#include "ui/Window.h"

namespace fs = std::filesystem;
using namespace game;

namespace {

constexpr int Width = 540, Height = 960;  // half the canvas
constexpr float PointsPerUnit = 0.5f;

struct Pixels {
    std::vector<unsigned char> rgba;
    const unsigned char* At(int x, int y) const { return rgba.data() + (static_cast<size_t>(Height - 1 - y) * Width + x) * 4; }
    // Pixels inside a canvas rect whose colour is near the given one.
    int Count(const engine::Rect& canvas, float r, float g, float b) const {
        int n = 0;
        for (int y = static_cast<int>(canvas.y / 2); y < static_cast<int>((canvas.y + canvas.height) / 2); ++y)
            for (int x = static_cast<int>(canvas.x / 2); x < static_cast<int>((canvas.x + canvas.width) / 2); ++x) {
                const unsigned char* p = At(x, y);
                if (std::abs(p[0] - r * 255) < 40 && std::abs(p[1] - g * 255) < 40 && std::abs(p[2] - b * 255) < 40) ++n;
            }
        return n;
    }
};

class LeaderboardScreenTest : public ::testing::Test {
protected:
    void SetUp() override {
        engine::Resources::AddRoot(STARWAKE_RESOURCES_DIR);
        folder = testing_support::MakeTempDir("starwake-board-screen");
        engine::Settings::Shared() = engine::Settings((fs::path(folder) / "settings.json").string());
        std::string glError;
        ASSERT_TRUE(screen_tests::OpenCoreGlWindow("board", Width, Height, 0, window, context, glError)) << glError;
        ImGui::CreateContext();
        ImGui::GetIO().IniFilename = nullptr;
        ImGui_ImplSDL2_InitForOpenGL(window, context);
        ImGui_ImplOpenGL3_Init("#version 330 core");
        // As the game window does: the backend's device objects first, without its own font texture,
        // then the HUD's atlas.
        ImGui::GetIO().Fonts->AddFontDefault();
        ImGui_ImplOpenGL3_CreateDeviceObjects();
        ImGui_ImplOpenGL3_DestroyFontsTexture();
        hud = std::make_unique<app::HudRenderer>();
        std::string error;
        ASSERT_TRUE(hud->Init(error)) << error;
        languages = std::make_unique<LanguageSet>();
        LanguageSetImport::Import(*languages);
        LanguageSet::SetLanguage(LanguageCode::English);
    }
    void TearDown() override {
        windows.reset();
        services.reset();
        desktops.clear();
        root.reset();
        languages.reset();
        if (hud) hud->Release();
        hud.reset();
        if (context) {
            ImGui_ImplOpenGL3_Shutdown();
            ImGui_ImplSDL2_Shutdown();
            ImGui::DestroyContext();
            SDL_GL_DeleteContext(context);
        }
        if (window) SDL_DestroyWindow(window);
        SDL_Quit();
        // A failure keeps the folder with the last frame drawn (board.png) to look at.
        if (HasFailure()) std::cerr << "The frame is kept in " << folder << "\n";
        else fs::remove_all(folder);
    }
    DesktopServices& Profile(const std::string& name, int64_t level) {
        DesktopServices::Options options;
        options.dataFolder = (fs::path(folder) / name).string();
        options.cloudFolder = (fs::path(folder) / "cloud").string();
        fs::create_directories(options.dataFolder);
        desktops.push_back(std::make_unique<DesktopServices>(options));
        DesktopServices& d = *desktops.back();
        std::string error;
        EXPECT_TRUE(d.ChooseName(name, error)) << error;
        d.Authenticate({});
        d.ReportScore(level, std::string(ServiceIds::leaderboard_top_level), {});
        return d;
    }
    Pixels Draw() {
        app::Viewport viewport{0, 0, Width, Height, Width, Height};
        glViewport(0, 0, Width, Height);
        glClearColor(0, 0, 0, 1);
        glClear(GL_COLOR_BUFFER_BIT);
        hud->PrepareFrame(PointsPerUnit);
        ImGui_ImplOpenGL3_NewFrame();
        ImGui_ImplSDL2_NewFrame();
        ImGui::NewFrame();
        hud->Draw(*root, viewport, PointsPerUnit, glm::vec2(-1), 0);
        ImGui::Render();
        ImGui_ImplOpenGL3_RenderDrawData(ImGui::GetDrawData());
        Pixels pixels;
        pixels.rgba.resize(static_cast<size_t>(Width) * Height * 4);
        glReadPixels(0, 0, Width, Height, GL_RGBA, GL_UNSIGNED_BYTE, pixels.rgba.data());
        std::string error;
        app::Screenshot::Capture(Width, Height, (fs::path(folder) / "board.png").string(), error);
        return pixels;
    }

    std::string folder;
    SDL_Window* window = nullptr;
    SDL_GLContext context = nullptr;
    std::unique_ptr<app::HudRenderer> hud;
    std::unique_ptr<LanguageSet> languages;
    std::unique_ptr<engine::Widget> root;
    std::vector<std::unique_ptr<DesktopServices>> desktops;
    std::unique_ptr<GameServices> services;
    std::unique_ptr<UIServicesWindows> windows;
};

}  // namespace

TEST_F(LeaderboardScreenTest, TheRowsOfTheFolderProfilesAreDrawnInTheirColours) {
    Profile("Bo", 40);
    Profile("Cy", 25);
    DesktopServices& own = Profile("Ana", 12);
    GameServices::Hooks hooks;
    hooks.level = [] { return 12; };
    services = std::make_unique<GameServices>(own, hooks);
    ASSERT_TRUE(services->isSignIn);

    root = std::make_unique<engine::Widget>("HUD");
    root->rect = {0, 0, engine::Widget::CanvasWidth, engine::Widget::CanvasHeight};
    windows = std::make_unique<UIServicesWindows>(*root, nullptr);
    engine::Widget* achievementsRoot = root->CreateChild<engine::Widget>("Achievements");
    Window achievements(*achievementsRoot);
    windows->Attach(*services, own, achievements);
    services->ShowLeaderboard();
    UILeaderboard& board = windows->Leaderboard();
    ASSERT_TRUE(board.IsOpen());
    ASSERT_EQ(board.Shown().size(), 3u);

    Draw();  // the first frame bakes the fonts
    const Pixels pixels = Draw();
    // Rows in the list's order: Bo and Cy in the friends' colour, the player's own third in its colour.
    for (int i = 0; i < 4; ++i) {
        const engine::Widget* list = root->FindByName("List");
        ASSERT_NE(list, nullptr);
        if (i < 3) {
            const engine::Widget* row = list->Child(static_cast<size_t>(i));
            const engine::Rect name = row->FindByName("Name")->CanvasRect();
            const int friendText = pixels.Count(name, 0.55f, 0.9f, 1);
            const int ownText = pixels.Count(name, 1, 0.85f, 0.3f);
            if (i == 2) {
                EXPECT_GT(ownText, 20) << "row " << i;
                EXPECT_EQ(friendText, 0) << "row " << i;
            } else {
                EXPECT_GT(friendText, 20) << "row " << i;
                EXPECT_EQ(ownText, 0) << "row " << i;
            }
        } else {
            // Where a fourth row would be, the list is empty: no text of any row colour.
            const engine::Widget* last = list->Child(2);
            engine::Rect next = last->CanvasRect();
            next.y += next.height + UILeaderboard::RowGap;
            EXPECT_EQ(pixels.Count(next, 0.55f, 0.9f, 1) + pixels.Count(next, 1, 0.85f, 0.3f), 0);
        }
    }
    // The player's rank is written above the list in its colour.
    EXPECT_GT(pixels.Count(root->FindByName("OwnRank")->CanvasRect(), 1, 0.85f, 0.3f), 20);
    board.Close();
    windows->Detach();
}
