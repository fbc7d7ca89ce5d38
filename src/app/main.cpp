// The starwake executable: the game in its window (optionally with the console on stdin), the headless
// game with its console, and the content check.
#include <cmath>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <string>

#include "app/GlShaderSource.h"
#include "app/Options.h"
#include "app/WindowApp.h"
#include "console/Console.h"
#include "console/FixedStepLoop.h"
#include "core/CustomDateTime.h"
#include "core/EnemyList.h"
#include "core/EnemyRoster.h"
#include "core/GameController.h"
#include "scene/GameScene.h"
#include "core/JsonHelper.h"
#include "engine/FrameLoop.h"
#include "engine/Log.h"
#include "engine/Resources.h"
#include "engine/Settings.h"
#include "engine/TimeSource.h"
#include "synth/SoundSynth.h"
#include "ships/GameConfigSerializer.h"
#include "ui/UIController.h"

namespace {

constexpr int HeadlessFrameRate = game::FixedStepLoop::StepsPerSecond;

void SetUpFolders(const app::Options& options) {
    engine::Resources::AddRoot(STARWAKE_RESOURCES_DIR);
    engine::Resources::AddRoot(STARWAKE_GENERATED_DIR);
    std::error_code ec;
    std::filesystem::create_directories(options.configDir, ec);
    engine::Log::OpenFile(options.logFile);
    engine::Settings::Shared() = engine::Settings(options.configDir + "/settings.json");
    engine::Settings::Shared().Load();
}

int CheckContent() {
    try {
        const auto roster = game::EnemyRoster::BuildEnemyList(STARWAKE_RESOURCES_DIR);
        game::EnemyRoster::ValidateRoster(roster, 10, [](const std::string& path) { game::EnemyRoster::LoadEnemyTemplate(path); });
        auto shipped = engine::Resources::LoadText("Config/EnemyList");
        if (!shipped) throw std::runtime_error("Config/EnemyList is missing: build the game first");
        std::vector<std::string> built, listed;
        for (const auto& list : roster) built.insert(built.end(), list.list.begin(), list.list.end());
        for (const auto& list : game::JsonHelper::FromJson<game::EnemyList>(*shipped))
            listed.insert(listed.end(), list.list.begin(), list.list.end());
        if (built != listed) throw std::runtime_error("Config/EnemyList is stale: rebuild the game");
        game::UIController hud;  // throws naming the layout and the widget on anything missing
        game::SoundSynth::Load();  // the sound definitions, every clip and track recipe checked
        game::GameConfigSerializer::Load();  // the ally configuration
        // The 3D view's shaders: there and shaped like shaders (compiling them needs the window's GL).
        for (std::string_view file : app::GlShaderSource::Files) app::GlShaderSource::Load(file);
        size_t models = 0;
        for (const auto& list : roster) models += list.list.size();
        std::cout << "content ok: " << roster.size() << " enemy lists, " << models << " enemy models, the HUD layout, the sound definitions, the ally configuration, "
                  << app::GlShaderSource::Files.size() << " shaders\n";
        return 0;
    } catch (const std::exception& e) {
        std::cerr << "starwake: content check failed: " << e.what() << "\n";
        return 1;
    }
}

int RunHeadless(const app::Options& options) {
    engine::DateTime start = engine::TimeSource::LocalNow();
    if (!options.startTime.empty()) {
        auto parsed = engine::DateTime::ParseIso8601(options.startTime);
        if (!parsed) {
            std::cerr << "starwake: --start-time needs an ISO 8601 time such as 2026-01-31T12:00:00, not \"" << options.startTime << "\"\n";
            return 2;
        }
        start = parsed->ToLocalTime();
    }
    engine::TimeSource::UseVirtual(start);
    if (!options.ntpServer.empty()) game::CustomDateTime::SetServer(options.ntpServer);

    std::ifstream script;
    if (!options.scriptFile.empty()) {
        script.open(options.scriptFile);
        if (!script) {
            std::cerr << "starwake: cannot read the script " << options.scriptFile << "\n";
            return 2;
        }
    }

    game::GameScene scene;
    try {
        scene.Build(options.seed);
    } catch (const std::exception& e) {
        std::cerr << "starwake: " << e.what() << "\n";
        engine::Log::Error(e.what());
        game::CustomDateTime::Shutdown();
        return 1;
    }

    game::FixedStepLoop loop(HeadlessFrameRate);
    auto advance = [&](long frames) { loop.Run(frames); };
    // The roster warm-up runs across frames; commands start once the first game is running.
    for (int i = 0; i < HeadlessFrameRate * 60 && !scene.controller->playing; ++i) advance(1);
    if (!scene.controller->playing) {
        std::cerr << "starwake: the game did not finish loading\n";
        return 1;
    }

    game::Console console(scene, advance, loop.Step());
    std::istream& in = options.scriptFile.empty() ? std::cin : script;
    std::string line;
    while (!console.QuitRequested() && std::getline(in, line)) {
        if (line.find_first_not_of(" \t\r") == std::string::npos) continue;
        std::cout << console.Execute(line) << std::endl;
    }
    scene.Teardown();
    game::CustomDateTime::Shutdown();
    return 0;
}

int RunWindow(const app::Options& options) {
    // The window plays on the machine's own clocks.
    engine::TimeSource::UseReal();
    if (!options.ntpServer.empty()) game::CustomDateTime::SetServer(options.ntpServer);
    int status = 0;
    {
        app::WindowApp window(options);
        status = window.Run();
    }
    game::CustomDateTime::Shutdown();
    return status;
}

}  // namespace

int main(int argc, char** argv) {
    app::Options options;
    try {
        options = app::ParseOptions(argc, argv);
    } catch (const std::invalid_argument& e) {
        std::cerr << "starwake: " << e.what() << "\n" << app::Usage();
        return 2;
    }
    if (options.help) {
        std::cout << app::Usage();
        return 0;
    }
    app::ResolveDefaultFolders(options);
    SetUpFolders(options);
    if (options.checkContent) return CheckContent();
    if (options.headless) return RunHeadless(options);
    return RunWindow(options);
}
