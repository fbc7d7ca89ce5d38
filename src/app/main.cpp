// The starwake executable: the game in its window (optionally with the console on stdin), the headless
// game with its console, and the content check.
#include <fcntl.h>
#ifdef __GLIBC__
#include <malloc.h>
#endif
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstring>
#include <filesystem>
#include <memory>
#include <fstream>
#include <vector>
#include <iostream>
#include <mutex>
#include <string>
#include <thread>

#include "app/ContentFolders.h"
#include "app/GlShaderSource.h"
#include "app/Options.h"
#include "app/WindowApp.h"
#include "console/Console.h"
#include "console/FixedStepLoop.h"
#include "console/LineReader.h"
#include "core/CustomDateTime.h"
#include "core/GameController.h"
#include "scene/ContentCheck.h"
#include "scene/GameScene.h"
#include "services/CloudFolderSetting.h"
#include "platform/DesktopBridge.h"
#include "engine/FrameLoop.h"
#include "engine/Log.h"
#include "engine/Resources.h"
#include "core/SaveStore.h"
#include "engine/DurableFile.h"
#include "engine/Settings.h"
#include "ui/InterfaceScale.h"
#include "engine/TimeSource.h"

namespace {

constexpr int HeadlessFrameRate = game::FixedStepLoop::StepsPerSecond;
// From the project() line of the top CMakeLists.txt, the version's one home.
constexpr const char* Version = STARWAKE_VERSION;

app::ContentFolders Content(const app::Options& options) {
    return app::ContentFolders::Find(options.resourcesDir, app::ContentFolders::Executable(), STARWAKE_RESOURCES_DIR,
                                     STARWAKE_GENERATED_DIR);
}

std::string ResourcesDir(const app::Options& options) { return Content(options).resources; }

void SetUpFolders(const app::Options& options) {
    const app::ContentFolders content = Content(options);
    engine::Resources::AddRoot(content.resources);
    engine::Resources::AddRoot(content.generated);
    std::error_code ec;
    std::filesystem::create_directories(options.configDir, ec);
    // Every run's first line in the log names the version.
    if (!engine::Log::OpenFile(options.logFile, std::string("Starwake ") + Version))
        std::cerr << "starwake: warning: cannot write the log file " << options.logFile << " (" << std::strerror(errno)
                  << "); the log goes to standard error only\n";
    engine::Settings::Shared() = engine::Settings(options.configDir + "/settings.json");
    engine::Settings::Shared().Load();
    // Checked when the command line was read.
    if (std::string error; options.interfaceScale && !game::InterfaceScale::Apply(*options.interfaceScale, error))
        std::cerr << "starwake: " << error << "\n";
}

// The desktop's native services for this run. Only a player's own session in the window (no console,
// no fixed number of frames) reaches the session's service manager, unless the settings key
// "DesktopNotifications" is 0. Headless runs play on a virtual clock for automation and the balance
// simulator, and console and --frames runs are driven by scripts and the tests: what they would
// schedule only goes to the log, and they leave the player's pending notifications alone.
std::unique_ptr<game::DesktopBridge> MakeBridge(const app::Options& options, bool playerSession) {
    game::DesktopBridge::Options bridgeOptions;
    bridgeOptions.analyticsFile =
        (std::filesystem::path(options.logFile).parent_path() / "starwake-analytics.log").string();
    const bool real = playerSession && engine::Settings::Shared().GetInt("DesktopNotifications", 1) == 1;
    if (!real) bridgeOptions.runner = game::DesktopBridge::LoggingRunner();
    auto bridge = std::make_unique<game::DesktopBridge>(std::move(bridgeOptions));
    game::NativeBridge::Instance = bridge.get();
    // What an earlier session left pending is withdrawn now that the player is back.
    if (real) bridge->CancelAlarmsInBackground();
    return bridge;
}

// Every file the game loads, through the game's own loaders; each error on a line of its own. The 3D
// view's shaders are the front end's: they are checked here, there and shaped like shaders (compiling
// them needs the window's GL).
int CheckContent(const app::Options& options) {
    game::ContentCheck::Report report = game::ContentCheck::Run(ResourcesDir(options));
    for (std::string_view file : app::GlShaderSource::Files) {
        try {
            app::GlShaderSource::Load(file);
        } catch (const std::exception& e) {
            report.errors.push_back(e.what());
        }
    }
    if (report.errors.empty()) {
        const app::ContentFolders content = Content(options);
        std::cout << "content ok: " << report.checked << ", " << app::GlShaderSource::Files.size() << " shaders (from "
                  << content.resources << " and " << content.generated << ")\n";
        return 0;
    }
    std::cerr << "starwake: content check failed (" << report.errors.size() << " error" << (report.errors.size() == 1 ? "" : "s") << "):\n";
    for (const std::string& error : report.errors) std::cerr << "  " << error << "\n";
    return 1;
}

// Runs the commands read from input until quit or the end of the input; 0 then. A read that fails (or
// input that is no command script) is said on standard error and ends the run with 1.
int RunCommands(game::Console& console, int input, const std::string& name) {
    game::LineReader reader;
    std::vector<std::string> lines;
    char chunk[65536];
    bool ended = false;
    while (!console.QuitRequested()) {
        if (lines.empty() && !ended) {
            const ssize_t got = read(input, chunk, sizeof chunk);
            if (got < 0 && errno == EINTR) continue;
            if (got < 0) {
                std::cerr << "starwake: reading the commands from " << name << " failed: " << std::strerror(errno) << "\n";
                return 1;
            }
            if (got == 0) {
                reader.Finish(lines);
                ended = true;
            } else {
                reader.Feed(std::string_view(chunk, static_cast<size_t>(got)), lines);
            }
        }
        // The lines read so far are answered before the reader's verdict on what followed them.
        for (size_t i = 0; i < lines.size() && !console.QuitRequested(); ++i) {
            if (lines[i].find_first_not_of(" \t\r") == std::string::npos) continue;
            std::cout << console.Execute(lines[i]) << std::endl;
        }
        lines.clear();
        if (console.QuitRequested()) break;
        if (reader.RanOn()) {
            std::cerr << "starwake: " << name << " ran on for more than " << game::LineReader::MaxRunOnBytes
                      << " bytes without a line break: not a file of commands\n";
            return 1;
        }
        if (ended) break;
    }
    return 0;
}

// --export-save FILE: the save in the data folder as one line of text in FILE.
int ExportSave(const app::Options& options) {
    std::string line, error;
    if (!game::GameController::ExportSaveFile(options.dataDir, line, error)) {
        std::cerr << "starwake: " << error << "\n";
        return 1;
    }
    std::string writeError;
    if (!engine::durable::WriteAtomically(options.exportSaveFile, line + "\n", writeError)) {
        std::cerr << "starwake: cannot write " << options.exportSaveFile << ": " << writeError << "\n";
        return 1;
    }
    std::cout << "exported the save of " << options.dataDir << " to " << options.exportSaveFile << "\n";
    return 0;
}

// --import-save FILE: a line made by --export-save (or the game's export) becomes the save; the one it
// replaces is kept as the newest backup.
int ImportSave(const app::Options& options) {
    std::string text, error;
    bool notRegular = false;
    if (!engine::durable::ReadRegularFile(options.importSaveFile, game::SaveStore::MaxFileBytes, "a text file", text, error,
                                          notRegular)) {
        std::cerr << "starwake: the file " << options.importSaveFile << " " << error << "\n";
        return 1;
    }
    if (!game::GameController::ImportSaveFile(options.dataDir, text, error)) {
        std::cerr << "starwake: " << error << "\n";
        return 1;
    }
    std::cout << "imported " << options.importSaveFile << " as the save of " << options.dataDir << "\n";
    return 0;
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
    const std::unique_ptr<game::DesktopBridge> bridge = MakeBridge(options, false);

    int input = STDIN_FILENO;
    if (!options.scriptFile.empty()) {
        input = open(options.scriptFile.c_str(), O_RDONLY | O_CLOEXEC);
        struct stat info {};
        if (input < 0 || fstat(input, &info) != 0) {
            std::cerr << "starwake: cannot read the script " << options.scriptFile << ": " << std::strerror(errno) << "\n";
            return 2;
        }
        if (S_ISDIR(info.st_mode)) {
            std::cerr << "starwake: the script " << options.scriptFile << " is a folder, not a file of commands\n";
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
    const int status = RunCommands(console, input, options.scriptFile.empty() ? "standard input" : options.scriptFile);
    if (input != STDIN_FILENO) close(input);
    // The end of the input saves the run like closing the window (quit saves on its own).
    if (!console.QuitRequested()) scene.controller->OnApplicationQuit();
    scene.Teardown();
    game::CustomDateTime::Shutdown();
    return status;
}

#ifdef __GLIBC__
// Hands the heaps' free pages back to the system every second, for as long as it lives. The
// window's frames, kills and warps free memory between blocks still in use, and the allocator only
// gives back what is free at the top of a heap: the holes stayed resident and added up to 4-5 MB
// within a level. A trim takes about a millisecond.
class HeapTrimmer {
public:
    HeapTrimmer() : _thread([this] { Run(); }) {}
    ~HeapTrimmer() {
        {
            std::lock_guard<std::mutex> lock(_mutex);
            _stop = true;
        }
        _wake.notify_all();
        _thread.join();
    }
    HeapTrimmer(const HeapTrimmer&) = delete;
    HeapTrimmer& operator=(const HeapTrimmer&) = delete;

private:
    void Run() {
        std::unique_lock<std::mutex> lock(_mutex);
        while (!_wake.wait_for(lock, std::chrono::seconds(1), [this] { return _stop; })) malloc_trim(0);
    }

    std::mutex _mutex;
    std::condition_variable _wake;
    bool _stop = false;
    std::thread _thread;
};
#endif

int RunWindow(const app::Options& options) {
#ifdef __GLIBC__
    // Big buffers (sky faces, driver textures, shader compiles) straight from the system and back to it
    // when freed. Left to itself the allocator raises this threshold to the largest block freed so far,
    // after which megabyte buffers come from the heap and their holes stay resident: about 10 MB more
    // with every warp's new sky.
    mallopt(M_MMAP_THRESHOLD, 128 * 1024);
    // Fixing that threshold also fixes the heap's trim threshold at its 128 KB default, and a frame
    // frees and takes back more than that at the top of the heap: the heap shrank and grew again every
    // frame, and a tenth of the main thread went to the system calls and page faults. 4 MB of slack
    // at the top costs about a megabyte of peak.
    mallopt(M_TRIM_THRESHOLD, 4 * 1024 * 1024);
    const HeapTrimmer trimmer;
#endif
    // The window plays on the machine's own clocks.
    engine::TimeSource::UseReal();
    if (!options.ntpServer.empty()) game::CustomDateTime::SetServer(options.ntpServer);
    const std::unique_ptr<game::DesktopBridge> bridge = MakeBridge(options, !options.console && !options.frames);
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
    if (options.version) {
        std::cout << "starwake " << Version << "\n";
        return 0;
    }
    app::ResolveDefaultFolders(options);
    SetUpFolders(options);
    game::GameController::saveFolder = options.dataDir;
    if (!options.cloudDir.empty()) {
        std::error_code ec;
        const std::filesystem::path cloud = std::filesystem::absolute(options.cloudDir, ec);
        game::cloudfolder::commandLineFolder = ec ? options.cloudDir : cloud.lexically_normal().string();
    }
    if (options.checkContent) return CheckContent(options);
    if (!options.exportSaveFile.empty()) return ExportSave(options);
    if (!options.importSaveFile.empty()) return ImportSave(options);
    if (options.headless) return RunHeadless(options);
    return RunWindow(options);
}
