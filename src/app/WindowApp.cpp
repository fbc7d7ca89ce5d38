#include "app/WindowApp.h"

#include <GL/glcorearb.h>
#include <SDL.h>
#include <backends/imgui_impl_opengl3.h>
#include <backends/imgui_impl_sdl.h>
#include <imgui.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <nlohmann/json.hpp>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "app/ConsoleInput.h"
#include "app/DrawableSize.h"
#include "app/FrameDamage.h"
#include "app/HudLayer.h"
#include "app/HudRenderer.h"
#include "app/MixerAudio.h"
#include "app/Options.h"
#include "app/SceneRenderer.h"
#include "app/Screenshot.h"
#include "app/StartupNotices.h"
#include "bonuses/TimedBonus.h"
#include "console/Console.h"
#include "console/ConsoleText.h"
#include "console/LineReader.h"
#include "core/GameController.h"
#include "console/FixedStepLoop.h"
#include "engine/FixedStepAccumulator.h"
#include "scene/GameScene.h"
#include "services/GameServices.h"
#include "engine/FrameLoop.h"
#include "engine/Log.h"
#include "engine/Node.h"
#include "engine/Settings.h"
#include "engine/Widget.h"
#include "engine/WidgetCanvas.h"
#include "engine/WidgetInput.h"
#include "presentation/SoundController.h"
#include "ships/Player.h"
#include "ui/FPSCounter.h"
#include "ui/InterfaceScale.h"
#include "ui/UIController.h"
#include "ui/UIServicesWindows.h"
#include "ui/UISignIn.h"
#include "ui/UITabs.h"

namespace app {

namespace {

using Clock = std::chrono::steady_clock;

constexpr int DefaultWidth = 540;
constexpr int DefaultHeight = 960;
// The game steps as in the console and the tests; after a stall it catches up at most a third of a
// second, and the rest of the stall is lost rather than fast-forwarded.
constexpr int StepsPerSecond = game::FixedStepLoop::StepsPerSecond;
constexpr int MaxCatchUpSteps = StepsPerSecond / 3;
// When the display reports no refresh rate (a virtual X server), the limiter draws at this one.
constexpr int FallbackDisplayRate = 60;
// Drawing faster than the logic steps only repeats a picture (nothing is interpolated), so in play the
// window draws at most at the step rate.
constexpr int MaxDrawRate = StepsPerSecond;
// While the window is unfocused or minimised it draws this often unless settings.json says otherwise
// ("BackgroundFps"); the game itself keeps its fixed steps, it only shows them less often.
constexpr const char* BackgroundFpsKey = "BackgroundFps";
constexpr int DefaultBackgroundFps = 15;
// How long a full screen request may wait for a window manager to carry it out.
constexpr double FullscreenAnswerSeconds = 1.0;

double Seconds(Clock::duration d) { return std::chrono::duration<double>(d).count(); }

// The canvas fitted whole into a window of this size and centred (the same fit as WidgetInput's).
Viewport FitCanvas(int width, int height) {
    Viewport v;
    v.windowWidth = width;
    v.windowHeight = height;
    const glm::vec2 size(static_cast<float>(width), static_cast<float>(height));
    const float scale = engine::WidgetInput::CanvasScale(size);
    v.width = static_cast<int>(std::lround(engine::Widget::CanvasWidth * scale));
    v.height = static_cast<int>(std::lround(engine::Widget::CanvasHeight * scale));
    v.x = (width - v.width) / 2;
    v.y = (height - v.height) / 2;
    return v;
}

// The window's size in points (what the mouse reports) and its drawable's in pixels.
struct WindowSizes {
    int pointsW = 0, pointsH = 0, pixelsW = 0, pixelsH = 0;
};

// Where the time of a frame goes, for --timing.
struct FrameTiming {
    double logic = 0, interface = 0, drawing = 0, drawing3d = 0, total = 0;
    long frames = 0, steps = 0;
    // Frames where nothing changed: neither drawn nor swapped.
    long unchanged = 0;
    // Frames drawn only where they changed, the passes over the frame they took, and the share of the
    // window's pixels they drew.
    long partial = 0, passes = 0;
    double partialShare = 0;
    // Of the drawing: reading the scene and the HUD for the frame, with the damage (before any pixel).
    double prepare = 0;
};
// --repaint-check: the largest difference of a colour channel two drawings of one frame may show (a
// blended edge may round differently by a step or two).
constexpr int RepaintTolerance = 3;
// A frame drawn only where it changed goes over the scene once per part; each part costs the scene's
// vertices and draw calls again, so the changed cells are joined into at most this many.
constexpr size_t MaxDamagePasses = 4;
// Drawn whole now and then although nothing says it must be: whatever the damage may have missed
// does not stay on screen longer than this.
constexpr double WholeFrameSeconds = 2.0;
// The first frames after the window opens (or a probe) are drawn whole, while the driver settles.
constexpr int WholeFramesAtStart = 3;
// The colour the probe leaves in the back buffer's corner pixel; any colour works that the frame it is
// written over cannot show there by chance, since the next frame drawn whole overwrites it.
constexpr unsigned char ProbeColour[3] = {17, 231, 89};

}  // namespace

struct WindowApp::Impl {
    explicit Impl(const Options& o) : options(o) {}

    const Options& options;
    SDL_Window* window = nullptr;
    SDL_GLContext context = nullptr;
    GLuint vao = 0;
    bool imgui = false, imguiSdl = false, imguiGl = false;
    SceneRenderer sceneRenderer;
    bool sceneRendererReady = false;
    HudRenderer hud;
    HudLayer hudLayer;
    StartupNotices notices;
    // Declared before the scene, so the scene (and its sound controller) goes first.
    MixerAudio audio;
    game::GameScene scene;
    std::unique_ptr<engine::WidgetInput> input;
    // The interface's canvas for the window's size and the interface scale, laid out on every frame.
    engine::CanvasFrame canvas;
    engine::WidgetCanvas canvasLayout;
    std::unique_ptr<ConsoleInput> consoleInput;
    std::unique_ptr<game::Console> console;
    bool consoleFailureShown = false;

    bool quit = false;
    int status = 0;
    // Full screen goes through the window manager; without one (nothing answers the request) the
    // window covers the screen itself, borderless, and gives the place back on the way out.
    enum class Screen { Windowed, Requested, Full, Covering };
    Screen screen = Screen::Windowed;
    SDL_Rect windowedPlace{0, 0, DefaultWidth, DefaultHeight};
    Clock::time_point fullscreenRequested;
    bool inAdvance = false;
    bool captureThisFrame = false;
    bool captured = false;
    // The console's "screenshot FILE": the next frame drawn goes there, and how it went is the answer.
    std::string consoleShot;
    std::string consoleShotError;
    long framesDrawn = 0;
    // Logic runs in fixed steps from the real time measured between drawn frames.
    engine::FixedStepAccumulator steps{StepsPerSecond, MaxCatchUpSteps};
    std::optional<Clock::time_point> lastFrame;
    // While the console's "advance" runs, the steps it still wants; -1 outside it.
    long stepBudget = -1;
    // Drawing follows the display: the swap waits for it where the driver offers vsync, and the
    // limiter paces the frames at its refresh rate otherwise.
    bool vsync = false;
    int displayRate = FallbackDisplayRate;
    int backgroundFps = DefaultBackgroundFps;
    // Unfocused or minimised: drawn at backgroundFps; minimised (or hidden) frames skip the drawing.
    bool background = false;
    bool minimised = false;
    Clock::time_point started = Clock::now();
    FrameTiming timing;

    // Pointer and key input waits here until the frame's interface has been laid out.
    struct QueuedInput {
        enum Type { Down, Up, Move, Wheel, Key } type;
        glm::vec2 window{0, 0};
        glm::vec2 wheel{0, 0};
    };
    std::vector<QueuedInput> queued;
    glm::vec2 mouse{-1, -1};

    bool OpenWindow(std::string& error, bool& noDisplay);
    void InitInterface();
    void CloseWindow();
    void Frame();
    void PumpEvents();
    void HandleQueuedInput();
    void Tap();
    // A click on a timed bonus in flight takes it instead of firing.
    bool TapBonus(glm::vec2 canvas);
    void BackKey();
    game::UISignIn* TextEntry() const;
    void BulkKeys(Uint16 modifiers);
    void ToggleFullscreen();
    void FollowFullscreenRequest();
    void LeaveFullscreen();
    WindowSizes Sizes() const;
    void RunConsoleCommands();
    void RunSteps(long count);
    std::optional<std::string> WindowCommand(const std::string& line);
    void ChooseSwapPacing();
    void ReadDisplayRate();
    void Limit(Clock::time_point frameStart);
    void FollowWindowState();
    int DrawRate() const;
    void FollowEnemy();
    void PrintTiming() const;
    void DrawWhole(const Viewport& pixels, int pixelsW, int pixelsH);
    void ReadFrame(int pixelsW, int pixelsH, std::vector<unsigned char>& into);
    void CheckUnchanged(const Viewport& pixels, int pixelsW, int pixelsH);
    void CompareWithShown(int pixelsW, int pixelsH);

    // What changed since the last frame drawn.
    FrameDamage damage;
    std::vector<PixelRect> partClips;  // DrawParts' parts cut to the window, kept for the next frame's
    // Whether the window's back buffer keeps the frame last swapped (then a frame need only be drawn
    // again where it changed): unknown until probed, and probed again whenever the window system may
    // have replaced the buffers.
    enum class KeptBuffer { Unknown, Probing, Yes, No };
    KeptBuffer keptBuffer = KeptBuffer::Unknown;
    // Frames still to be drawn whole (at the start, after a probe or a read-back), and when the last
    // whole one was.
    int wholeFramesOwed = WholeFramesAtStart;
    int probedW = -1, probedH = -1;
    Clock::time_point lastWholeFrame = Clock::now();
    void ProbeMark(int pixelsW, int pixelsH);
    void ProbeRead();
    void DrawParts(const Viewport& pixels, int pixelsW, int pixelsH, const std::vector<PixelRect>& parts);
    void CheckAgainstWhole(const Viewport& pixels, int pixelsW, int pixelsH);
    // The window was uncovered: its content is shown again even when nothing changed.
    bool exposed = false;
    // --repaint-check: the last frame shown, this one (drawn whole over it when said to be
    // unchanged), and how often they differed outside the cells that changed; frames drawn in parts
    // (or skipped) over a kept back buffer are compared whole with a full drawing of the same frame.
    std::vector<unsigned char> shown, redrawn;
    long repaintChecked = 0, repaintDiffered = 0, repaintWholeChecked = 0;
    int repaintLargest = 0;
};

WindowApp::WindowApp(const Options& options) : _impl(std::make_unique<Impl>(options)) {}

WindowApp::~WindowApp() { _impl->CloseWindow(); }

void WindowApp::Quit() { _impl->quit = true; }

bool WindowApp::QuitRequested() const { return _impl->quit; }

int WindowApp::Run() {
    Impl& m = *_impl;
    std::string error;
    bool noDisplay = false;
    if (!m.OpenWindow(error, noDisplay)) {
        std::cerr << (noDisplay ? "starwake: no display: " : "starwake: cannot open the window: ") << error << std::endl;
        m.CloseWindow();
        return 1;
    }
    m.InitInterface();

    // A cloud save's cover: the 3D view alone, drawn for the picture (the scene puts the zone caption in).
    m.scene.renderCover = [&m]() -> std::vector<uint8_t> {
        if (!m.sceneRendererReady) return {};
        const int w = game::GameServices::CoverWidth, h = game::GameServices::CoverHeight;
        const double realTime = Seconds(Clock::now() - m.started);
        std::vector<unsigned char> png;
        std::string error;
        glBindVertexArray(m.vao);
        const bool drawn = Screenshot::CaptureOffscreen(
            w, h, [&] { m.sceneRenderer.Render(m.scene, Viewport{0, 0, w, h, w, h}, realTime); }, png, error);
        if (!drawn) engine::Log::Warning("cover picture: " + error);
        return drawn ? png : std::vector<uint8_t>{};
    };
    try {
        m.scene.Build(m.options.seed);
    } catch (const std::exception& e) {
        std::cerr << "starwake: " << e.what() << std::endl;
        engine::Log::Error(e.what());
        m.CloseWindow();
        return 1;
    }
    if (game::SoundController::Instance && m.audio.IsOpen()) game::SoundController::Instance->SetSink(&m.audio);
    m.input = std::make_unique<engine::WidgetInput>(m.scene.ui->Root());
    m.scene.ui->SetExitAction([this] { Quit(); });
    if (m.options.console) {
        m.consoleInput = std::make_unique<ConsoleInput>();
        m.console = std::make_unique<game::Console>(m.scene, [&m](long frames) { m.RunSteps(frames); }, m.steps.StepSeconds());
    }

    while (!m.quit) {
        m.Frame();
        m.RunConsoleCommands();
        // What the load had to tell the player (a save kept aside, a backup played) shows like the
        // settings' start-up problems.
        if (m.scene.controller)
            for (std::string& text : m.scene.controller->TakeSaveNotices()) m.notices.Add(std::move(text));
    }
    // A game that ended some other way than after its --frames still leaves its picture: one more
    // frame shows the state it quit in.
    if (!m.options.screenshotFile.empty() && !m.captured) {
        m.captureThisFrame = true;
        m.Frame();
    }

    if (m.options.timing) m.PrintTiming();
    if (m.options.repaintCheck)
        std::cerr << "starwake: repaint check: " << m.repaintChecked << " frames compared, " << m.repaintDiffered
                  << " differed, largest difference " << m.repaintLargest << "; " << m.repaintWholeChecked
                  << " drawn in parts or skipped compared whole" << std::endl;
    if (m.consoleInput) m.consoleInput->Stop();
    m.console.reset();
    m.input.reset();
    if (game::SoundController::Instance) game::SoundController::Instance->SetSink(nullptr);
    // Closing the window saves the run, and waits until it is on disk.
    if (m.scene.controller) m.scene.controller->OnApplicationQuit();
    m.scene.Teardown();
    m.CloseWindow();
    return m.status;
}

bool WindowApp::Impl::OpenWindow(std::string& error, bool& noDisplay) {
    // Without a display SDL would quietly pick its offscreen driver; asking for X11 makes it say so. An
    // explicit SDL_VIDEODRIVER in the environment still wins.
    const char* display = std::getenv("DISPLAY");
    const char* wayland = std::getenv("WAYLAND_DISPLAY");
    if ((!display || !*display) && (!wayland || !*wayland)) SDL_SetHint(SDL_HINT_VIDEODRIVER, "x11");
    // The game keeps running, and stays on screen, when the window loses focus.
    SDL_SetHint(SDL_HINT_VIDEO_MINIMIZE_ON_FOCUS_LOSS, "0");
    // A click that brings the window to the front is a tap too, as a touch would be.
    SDL_SetHint(SDL_HINT_MOUSE_FOCUS_CLICKTHROUGH, "1");
    if (SDL_InitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS | SDL_INIT_TIMER) != 0) {
        error = SDL_GetError();
        if (error.empty()) error = "the video system did not start";
        noDisplay = true;
        return false;
    }
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_FLAGS, SDL_GL_CONTEXT_FORWARD_COMPATIBLE_FLAG);
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
    // Nothing draws with a stencil; without one the depth clear is a plain fill.
    SDL_GL_SetAttribute(SDL_GL_STENCIL_SIZE, 0);
    window = SDL_CreateWindow("Starwake", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, DefaultWidth, DefaultHeight,
                              SDL_WINDOW_OPENGL | SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI);
    if (!window) {
        error = SDL_GetError();
        return false;
    }
    SDL_SetWindowMinimumSize(window, 270, 480);
    // The screen never dims or sleeps while the game runs.
    SDL_DisableScreenSaver();
    context = SDL_GL_CreateContext(window);
    if (!context) {
        error = std::string("no OpenGL 3.3 core context: ") + SDL_GetError();
        return false;
    }
    SDL_GL_MakeCurrent(window, context);
    ChooseSwapPacing();
    // A core profile draws nothing without a bound vertex array, even for attribute-less draws.
    glGenVertexArrays(1, &vao);
    glBindVertexArray(vao);
    return true;
}

void WindowApp::Impl::InitInterface() {
    backgroundFps = std::clamp(engine::Settings::Shared().GetInt(BackgroundFpsKey, DefaultBackgroundFps), 1, MaxDrawRate);
    IMGUI_CHECKVERSION();
    ImGui::CreateContext();
    imgui = true;
    ImGuiIO& io = ImGui::GetIO();
    io.IniFilename = nullptr;
    io.LogFilename = nullptr;
    imguiSdl = ImGui_ImplSDL2_InitForOpenGL(window, context);
    imguiGl = ImGui_ImplOpenGL3_Init("#version 330 core");
    if (imguiGl) {
        // The backend makes its shader with a font texture of its own, here from ImGui's small built-in
        // font; the HUD's large atlas then goes up as one byte a texel, never through the backend's RGBA.
        io.Fonts->AddFontDefault();
        ImGui_ImplOpenGL3_CreateDeviceObjects();
        ImGui_ImplOpenGL3_DestroyFontsTexture();
    }
    std::string warning;
    if (!hud.Init(warning)) engine::Log::Warning(warning);
    // Without its cached layer the HUD is drawn straight on every frame, as it looks the same.
    if (std::string layerError; imguiGl && !hudLayer.Init(layerError)) engine::Log::Warning(layerError);
    std::string error;
    sceneRendererReady = sceneRenderer.Init(error);
    // The HUD alone still plays; the log says why the battle view is missing.
    if (!sceneRendererReady) engine::Log::Error("the 3D view is off: " + error);
    glBindVertexArray(vao);
    // Opened early: the clips render on the mixer's own thread while the roster loads. Without a sound
    // card it plays on the dummy driver; when not even that opens the game runs silent.
    audio.Open();
}

void WindowApp::Impl::CloseWindow() {
    audio.Close();
    if (sceneRendererReady) {
        sceneRenderer.Shutdown();
        sceneRendererReady = false;
    }
    hud.Release();
    hudLayer.Release();
    if (imguiGl) ImGui_ImplOpenGL3_Shutdown();
    if (imguiSdl) ImGui_ImplSDL2_Shutdown();
    if (imgui) ImGui::DestroyContext();
    imgui = imguiSdl = imguiGl = false;
    if (vao) glDeleteVertexArrays(1, &vao);
    vao = 0;
    if (context) SDL_GL_DeleteContext(context);
    context = nullptr;
    if (window) SDL_DestroyWindow(window);
    window = nullptr;
    if (SDL_WasInit(SDL_INIT_VIDEO)) SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS | SDL_INIT_TIMER);
}

WindowSizes WindowApp::Impl::Sizes() const {
    WindowSizes s;
    SDL_GetWindowSize(window, &s.pointsW, &s.pointsH);
    SDL_GL_GetDrawableSize(window, &s.pixelsW, &s.pixelsH);
    // SDL's figures are what it last asked for; the drawable's are what the window really is (they
    // differ while a full screen request goes unanswered). Points follow at SDL's pixels per point.
    if (const auto real = CurrentDrawableSize(); real && (real->width != s.pixelsW || real->height != s.pixelsH)) {
        const double perPointX = s.pointsW > 0 && s.pixelsW > 0 ? static_cast<double>(s.pixelsW) / s.pointsW : 1.0;
        const double perPointY = s.pointsH > 0 && s.pixelsH > 0 ? static_cast<double>(s.pixelsH) / s.pointsH : 1.0;
        s.pixelsW = real->width;
        s.pixelsH = real->height;
        s.pointsW = static_cast<int>(std::lround(real->width / perPointX));
        s.pointsH = static_cast<int>(std::lround(real->height / perPointY));
    }
    return s;
}

void WindowApp::Impl::ChooseSwapPacing() {
    // Adaptive vsync first (a late frame tears instead of waiting a whole refresh), then plain vsync.
    vsync = SDL_GL_SetSwapInterval(-1) == 0 || SDL_GL_SetSwapInterval(1) == 0;
    if (!vsync) SDL_GL_SetSwapInterval(0);
    ReadDisplayRate();
    engine::Log::Info(std::string("drawing at ") + std::to_string(displayRate) + " Hz, " +
                      (vsync ? "paced by vsync" : "paced by the frame limiter (no vsync)"));
}

void WindowApp::Impl::ReadDisplayRate() {
    SDL_DisplayMode mode{};
    const int display = SDL_GetWindowDisplayIndex(window);
    displayRate = display >= 0 && SDL_GetCurrentDisplayMode(display, &mode) == 0 && mode.refresh_rate > 0
                      ? mode.refresh_rate
                      : FallbackDisplayRate;
}

void WindowApp::Impl::Frame() {
    const Clock::time_point frameStart = Clock::now();
    auto& loop = engine::FrameLoop::Instance();
    // The first frame runs one step, so there is a game state to draw.
    steps.Add(lastFrame ? std::chrono::duration_cast<std::chrono::nanoseconds>(frameStart - *lastFrame) : steps.StepDuration());
    if (lastFrame && scene.ui) scene.ui->FpsCounter().Update(static_cast<float>(Seconds(frameStart - *lastFrame)));
    lastFrame = frameStart;

    PumpEvents();
    FollowWindowState();
    const Clock::time_point t0 = Clock::now();
    // Zero, one or several whole steps, whatever real time has made due; the console's "advance"
    // stops at the steps it asked for and leaves the rest for the next frame.
    while (stepBudget != 0 && steps.TakeStep()) {
        loop.RunFrame(steps.StepSeconds());
        ++timing.steps;
        if (stepBudget > 0) --stepBudget;
    }
    const Clock::time_point t1 = Clock::now();

    // A minimised window shows nothing: the steps run and the picture waits, unless a picture is
    // asked for.
    const bool wantsPicture = !consoleShot.empty() || captureThisFrame ||
                              (options.frames && framesDrawn + 1 >= *options.frames);
    if (minimised && !wantsPicture) {
        queued.clear();
        timing.logic += Seconds(t1 - t0);
        timing.total += Seconds(Clock::now() - frameStart);
        if (!quit) Limit(frameStart);
        return;
    }

    FollowFullscreenRequest();
    // The viewport, the HUD and the mouse follow the drawable's real size at every change.
    const WindowSizes sizes = Sizes();
    const int windowW = sizes.pointsW, windowH = sizes.pointsH, pixelsW = sizes.pixelsW, pixelsH = sizes.pixelsH;
    const Viewport points = FitCanvas(windowW, windowH);
    const Viewport pixels = FitCanvas(pixelsW, pixelsH);
    const double realTime = Seconds(frameStart - started);
    // A drawable of a new size may come with new buffers: whether they are kept is asked again.
    if (pixelsW != probedW || pixelsH != probedH) {
        probedW = pixelsW;
        probedH = pixelsH;
        keptBuffer = KeptBuffer::Unknown;
    }

    // The canvas follows the window and the interface scale; the 3D view keeps the portrait field.
    canvas = engine::CanvasFrame::ForWindow(glm::vec2(static_cast<float>(windowW), static_cast<float>(windowH)),
                                            game::InterfaceScale::Percent());
    if (scene.ui) canvasLayout.Arrange(scene.ui->Root(), canvas);
    const Viewport wholeWindow{0, 0, windowW, windowH, windowW, windowH};
    hud.PrepareFrame(canvas.pointsPerUnit);
    ImGui_ImplOpenGL3_NewFrame();
    ImGui_ImplSDL2_NewFrame();
    // ImGui's backend took SDL's figures; the real ones replace them.
    ImGuiIO& io = ImGui::GetIO();
    io.DisplaySize = ImVec2(static_cast<float>(windowW), static_cast<float>(windowH));
    if (windowW > 0 && windowH > 0)
        io.DisplayFramebufferScale = ImVec2(static_cast<float>(pixelsW) / windowW, static_cast<float>(pixelsH) / windowH);
    ImGui::NewFrame();
    FollowEnemy();
    const glm::vec2 pointer = canvas.WindowToCanvas(mouse);
    hud.Draw(scene.ui->Root(), wholeWindow, canvas.pointsPerUnit, pointer, realTime);
    if (scene.info) hud.DrawFloatingTexts(*scene.info, points);
    notices.Draw(points, realTime);
    ImGui::Render();
    // Only now, with this frame's interface laid out, is it known whether a click hit a widget.
    HandleQueuedInput();
    const Clock::time_point t2 = Clock::now();

    // What the frame shows, against the last frame drawn: everything drawn says where it is and how
    // it looks. A frame where nothing changed is neither drawn nor swapped; the window keeps showing
    // the last one. Where the back buffer keeps the last frame across a swap, a changed frame is
    // drawn again only inside the parts that changed, straight into it. (Restoring the last frame
    // from a picture of it each frame instead costs more than a full drawing on a software rasteriser.)
    int hiddenRows = 0;
    if (sceneRendererReady) {
        // The rows of the view that an open page and the bottom bar hide, from the layout just made.
        const CoverRect view{static_cast<float>(points.x), static_cast<float>(points.y), static_cast<float>(points.x + points.width),
                             static_cast<float>(points.y + points.height)};
        const float hiddenPoints = view.maxY - UncoveredBottom(view, hud.OpaqueRects());
        const float pixelsPerPoint = windowH > 0 ? static_cast<float>(pixelsH) / static_cast<float>(windowH) : 1.0f;
        hiddenRows = static_cast<int>(std::floor(hiddenPoints * pixelsPerPoint));
    }
    const Clock::time_point damageStart = Clock::now();
    damage.Begin(pixelsW, pixelsH);
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    glBindVertexArray(vao);
    if (sceneRendererReady) sceneRenderer.Prepare(scene, pixels, realTime, hiddenRows, &damage);
    // What the HUD's opaque panels hide of the view does not count.
    if (windowW > 0 && windowH > 0) {
        const float sx = static_cast<float>(pixelsW) / static_cast<float>(windowW), sy = static_cast<float>(pixelsH) / static_cast<float>(windowH);
        for (const CoverRect& r : hud.OpaqueRects()) damage.Cover(r.minX * sx, r.minY * sy, r.maxX * sx, r.maxY * sy);
    }
    hudLayer.Prepare(ImGui::GetDrawData(), ImGui::GetBackgroundDrawList(), ImGui::GetForegroundDrawList(), hud.LiveSpans(), &damage);
    const std::vector<PixelRect> parts = damage.Finish(MaxDamagePasses);
    const bool changed = !parts.empty();
    timing.prepare += Seconds(Clock::now() - damageStart);
    ++framesDrawn;
    const bool last = options.frames && framesDrawn >= *options.frames;
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    // The probe's answer, read before anything is drawn over it; its marked pixel must be drawn over.
    const bool probed = keptBuffer == KeptBuffer::Probing;
    if (probed) ProbeRead();
    const bool present = changed || wantsPicture || last || exposed || probed;
    // Drawn whole: without a kept buffer, when the damage says so (the first frame, a new size), when
    // owed, for a picture of it, and now and then as a safety net.
    const bool whole = keptBuffer != KeptBuffer::Yes || damage.IsEverything() || wholeFramesOwed > 0 || wantsPicture || last ||
                       exposed || probed || Seconds(frameStart - lastWholeFrame) >= WholeFrameSeconds;
    exposed = false;
    if (!present) {
        ++timing.unchanged;
        if (options.repaintCheck) {
            if (keptBuffer == KeptBuffer::Yes)
                CheckAgainstWhole(pixels, pixelsW, pixelsH);
            else
                CheckUnchanged(pixels, pixelsW, pixelsH);
        }
        timing.logic += Seconds(t1 - t0);
        timing.interface += Seconds(t2 - t1);
        timing.total += Seconds(Clock::now() - frameStart);
        ++timing.frames;
        if (!quit) Limit(frameStart);
        return;
    }
    if (whole) {
        DrawWhole(pixels, pixelsW, pixelsH);
        lastWholeFrame = frameStart;
        if (wholeFramesOwed > 0) --wholeFramesOwed;
    } else {
        DrawParts(pixels, pixelsW, pixelsH, parts);
    }
    // Only when timing: wait for the frame to be drawn, so its share of the drawing can be told apart
    // (a software renderer would otherwise do all the work inside the swap).
    if (options.timing) glFinish();
    const Clock::time_point t2b = Clock::now();
    if (options.repaintCheck) {
        if (!whole) {
            CheckAgainstWhole(pixels, pixelsW, pixelsH);
        } else {
            ReadFrame(pixelsW, pixelsH, redrawn);
            CompareWithShown(pixelsW, pixelsH);
            shown.swap(redrawn);
        }
    }
    if (!consoleShot.empty()) {
        consoleShotError.clear();
        if (!Screenshot::Capture(pixelsW, pixelsH, consoleShot, consoleShotError) && consoleShotError.empty())
            consoleShotError = "the picture could not be written";
        consoleShot.clear();
    }
    if ((last || captureThisFrame) && !options.screenshotFile.empty() && !captured) {
        captured = true;
        std::string error;
        if (Screenshot::Capture(pixelsW, pixelsH, options.screenshotFile, error)) {
            engine::Log::Info("screenshot written to " + options.screenshotFile);
        } else {
            std::cerr << "starwake: screenshot: " << error << std::endl;
            status = 1;
        }
    }
    // What was read back is not trusted to be the frame any more.
    if (wantsPicture) wholeFramesOwed = std::max(wholeFramesOwed, 1);
    // Probed once the driver has settled, on a frame drawn whole that shows nothing asked for.
    if (keptBuffer == KeptBuffer::Unknown && whole && !wantsPicture && !last && wholeFramesOwed == 0) ProbeMark(pixelsW, pixelsH);
    SDL_GL_SwapWindow(window);
    const Clock::time_point t3 = Clock::now();
    if (last) quit = true;

    timing.logic += Seconds(t1 - t0);
    timing.interface += Seconds(t2 - t1);
    timing.drawing += Seconds(t3 - t2);
    timing.drawing3d += Seconds(t2b - t2);
    timing.total += Seconds(t3 - frameStart);
    ++timing.frames;
    if (!quit) Limit(frameStart);
}

void WindowApp::Impl::DrawWhole(const Viewport& pixels, int pixelsW, int pixelsH) {
    glViewport(0, 0, pixelsW, pixelsH);
    glDisable(GL_SCISSOR_TEST);
    // The 3D view paints every pixel of its viewport (sky first) and clears its own depth; only the
    // letterbox around it, or a window without the 3D view, needs the clear.
    const bool viewCoversWindow = sceneRendererReady && pixels.x == 0 && pixels.y == 0 && pixels.width == pixelsW &&
                                  pixels.height == pixelsH;
    if (!viewCoversWindow) {
        glClearColor(0, 0, 0, 1);
        glClear(GL_COLOR_BUFFER_BIT);
    }
    const PixelRect whole{0, 0, pixelsW, pixelsH};
    glBindVertexArray(vao);
    if (sceneRendererReady) sceneRenderer.Draw(whole);
    glBindVertexArray(vao);
    hudLayer.Draw(ImGui::GetDrawData(), whole);
}

void WindowApp::Impl::DrawParts(const Viewport& pixels, int pixelsW, int pixelsH, const std::vector<PixelRect>& parts) {
    // Every part goes through the whole frame's drawing under its own scissor: the letterbox, the 3D
    // view (sky first, which paints all of its pixels), then the HUD over them all.
    const bool viewCoversWindow = sceneRendererReady && pixels.x == 0 && pixels.y == 0 && pixels.width == pixelsW &&
                                  pixels.height == pixelsH;
    long area = 0;
    std::vector<PixelRect>& clips = partClips;
    clips.clear();
    for (const PixelRect& part : parts) {
        const PixelRect clip = ClipToWindow(part, pixelsW, pixelsH);
        if (clip.minX >= clip.maxX || clip.minY >= clip.maxY) continue;
        clips.push_back(clip);
        area += static_cast<long>(clip.maxX - clip.minX) * (clip.maxY - clip.minY);
        ++timing.passes;
        glViewport(0, 0, pixelsW, pixelsH);
        if (!viewCoversWindow) {
            glEnable(GL_SCISSOR_TEST);
            glScissor(clip.minX, pixelsH - clip.maxY, clip.maxX - clip.minX, clip.maxY - clip.minY);
            glClearColor(0, 0, 0, 1);
            glClear(GL_COLOR_BUFFER_BIT);
            glDisable(GL_SCISSOR_TEST);
        }
        glBindVertexArray(vao);
        if (sceneRendererReady) sceneRenderer.Draw(clip);
    }
    // The parts lie apart, so the HUD goes over all of them at once: one upload of its triangles.
    glBindVertexArray(vao);
    hudLayer.Draw(ImGui::GetDrawData(), clips);
    glDisable(GL_SCISSOR_TEST);
    ++timing.partial;
    if (pixelsW > 0 && pixelsH > 0) timing.partialShare += static_cast<double>(area) / (static_cast<double>(pixelsW) * pixelsH);
}

void WindowApp::Impl::ProbeMark(int pixelsW, int pixelsH) {
    // One pixel in the corner of the frame just drawn takes a colour of our own; if the next frame
    // finds it in its back buffer, the buffer was kept across the swap. That frame is drawn whole and
    // paints it over, so it shows for one frame at most.
    if (pixelsW <= 0 || pixelsH <= 0) return;
    glEnable(GL_SCISSOR_TEST);
    glScissor(0, 0, 1, 1);
    glClearColor(ProbeColour[0] / 255.0f, ProbeColour[1] / 255.0f, ProbeColour[2] / 255.0f, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    glDisable(GL_SCISSOR_TEST);
    keptBuffer = KeptBuffer::Probing;
}

void WindowApp::Impl::ProbeRead() {
    unsigned char pixel[4] = {0, 0, 0, 0};
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, pixel);
    const bool kept = pixel[0] == ProbeColour[0] && pixel[1] == ProbeColour[1] && pixel[2] == ProbeColour[2];
    keptBuffer = kept ? KeptBuffer::Yes : KeptBuffer::No;
    engine::Log::Info(kept ? "the back buffer is kept across a swap: frames are drawn only where they change"
                           : "the back buffer is not kept across a swap: changed frames are drawn whole");
}

void WindowApp::Impl::CheckAgainstWhole(const Viewport& pixels, int pixelsW, int pixelsH) {
    // What the window would show (the kept buffer with the changed parts drawn again) against the
    // same frame drawn whole over it, in the same buffer (another target may round a blended edge or
    // a depth test differently): any difference is a part left stale. The window then shows the
    // frame drawn whole, so each frame is checked on its own changes.
    ReadFrame(pixelsW, pixelsH, shown);
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    DrawWhole(pixels, pixelsW, pixelsH);
    ReadFrame(pixelsW, pixelsH, redrawn);
    int largest = 0;
    if (shown.size() == redrawn.size())
        for (size_t at = 0; at < shown.size(); ++at)
            if (at % 4 != 3) largest = std::max(largest, std::abs(redrawn[at] - shown[at]));
    ++repaintChecked;
    ++repaintWholeChecked;
    if (largest > RepaintTolerance) ++repaintDiffered;
    repaintLargest = std::max(repaintLargest, largest);
    // The next frame drawn whole compares with this one.
    shown.swap(redrawn);
}

void WindowApp::Impl::ReadFrame(int pixelsW, int pixelsH, std::vector<unsigned char>& into) {
    into.resize(static_cast<size_t>(pixelsW) * pixelsH * 4);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, pixelsW, pixelsH, GL_RGBA, GL_UNSIGNED_BYTE, into.data());
}

void WindowApp::Impl::CheckUnchanged(const Viewport& pixels, int pixelsW, int pixelsH) {
    // The frame said to be unchanged, drawn whole into the back buffer, which is not shown (nothing
    // is swapped) and is not kept: in the window's own buffer, as the frames it compares with were.
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    DrawWhole(pixels, pixelsW, pixelsH);
    ReadFrame(pixelsW, pixelsH, redrawn);
    CompareWithShown(pixelsW, pixelsH);
}

void WindowApp::Impl::CompareWithShown(int pixelsW, int pixelsH) {
    // Every pixel that differs from the frame last shown must lie where the damage saw a change:
    // what it missed would stay stale on screen in a frame skipped or drawn only in parts.
    if (shown.size() != redrawn.size() || redrawn.size() != static_cast<size_t>(pixelsW) * pixelsH * 4) return;
    int largest = 0;
    for (int y = 0; y < pixelsH; ++y)
        for (int x = 0; x < pixelsW; ++x) {
            // The pictures are read bottom row first.
            if (damage.Changed(x, pixelsH - 1 - y)) continue;
            const size_t at = (static_cast<size_t>(y) * pixelsW + x) * 4;
            for (int c = 0; c < 3; ++c) largest = std::max(largest, std::abs(redrawn[at + c] - shown[at + c]));
        }
    ++repaintChecked;
    if (largest > RepaintTolerance) ++repaintDiffered;
    repaintLargest = std::max(repaintLargest, largest);
}

int WindowApp::Impl::DrawRate() const {
    const int rate = std::min(std::max(1, displayRate), MaxDrawRate);
    return background ? std::min(rate, backgroundFps) : rate;
}

void WindowApp::Impl::FollowWindowState() {
    const Uint32 flags = SDL_GetWindowFlags(window);
    const bool wasBackground = background;
    minimised = (flags & (SDL_WINDOW_MINIMIZED | SDL_WINDOW_HIDDEN)) != 0;
    background = minimised || (flags & SDL_WINDOW_INPUT_FOCUS) == 0;
    if (background != wasBackground)
        engine::Log::Info(background ? "window in the background: drawing at " + std::to_string(DrawRate()) + " fps"
                                     : "window in front: drawing at " + std::to_string(DrawRate()) + " fps");
}

void WindowApp::Impl::Limit(Clock::time_point frameStart) {
    // Sleep, never spin, until the next frame is due; a frame that ran late starts the next at once.
    // With vsync the swap has already waited for the display and this only catches a driver that
    // accepts a swap interval but does not wait: it aims a little early, so it never makes a frame
    // miss the refresh it was meant for.
    const int rate = DrawRate();
    const double period = (vsync && rate == displayRate ? 0.9 : 1.0) / rate;
    const Clock::time_point due = frameStart + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(period));
    if (Clock::now() < due) std::this_thread::sleep_until(due);
}

void WindowApp::Impl::PumpEvents() {
    SDL_Event e;
    while (SDL_PollEvent(&e)) {
        ImGui_ImplSDL2_ProcessEvent(&e);
        switch (e.type) {
            case SDL_QUIT:
                quit = true;
                break;
            case SDL_WINDOWEVENT:
                if (e.window.event == SDL_WINDOWEVENT_CLOSE) quit = true;
                // Minimised or hidden the game plays on, but the run is saved as a phone game saves
                // when it goes to the background.
                if ((e.window.event == SDL_WINDOWEVENT_MINIMIZED || e.window.event == SDL_WINDOWEVENT_HIDDEN) && scene.controller)
                    scene.controller->OnApplicationPause(true);
                if ((e.window.event == SDL_WINDOWEVENT_RESTORED || e.window.event == SDL_WINDOWEVENT_SHOWN) && scene.controller &&
                    scene.controller->canSave)
                    scene.controller->OnApplicationPause(false);
                // A press held while the window lost focus is forgotten rather than released over something.
                if (e.window.event == SDL_WINDOWEVENT_FOCUS_LOST && input) input->Cancel();
                if (e.window.event == SDL_WINDOWEVENT_LEAVE) mouse = glm::vec2(-1, -1);
                // The window system lost what the window showed: it is shown again on the next frame.
                // The buffers may have been replaced with it, so whether they are kept is asked again.
                if (e.window.event == SDL_WINDOWEVENT_EXPOSED || e.window.event == SDL_WINDOWEVENT_RESTORED ||
                    e.window.event == SDL_WINDOWEVENT_SHOWN || e.window.event == SDL_WINDOWEVENT_SIZE_CHANGED) {
                    exposed = true;
                    keptBuffer = KeptBuffer::Unknown;
                    wholeFramesOwed = std::max(wholeFramesOwed, 1);
                }
                if (e.window.event == SDL_WINDOWEVENT_DISPLAY_CHANGED || e.window.event == SDL_WINDOWEVENT_MOVED) ReadDisplayRate();
                break;
            case SDL_RENDER_TARGETS_RESET:
            case SDL_RENDER_DEVICE_RESET:
                keptBuffer = KeptBuffer::Unknown;
                exposed = true;
                break;
            case SDL_TEXTINPUT:
                if (game::UISignIn* entry = TextEntry()) entry->Type(e.text.text);
                break;
            case SDL_KEYDOWN:
                BulkKeys(e.key.keysym.mod);
                // While a name is typed the keys edit it rather than play.
                if (game::UISignIn* entry = TextEntry()) {
                    if (e.key.keysym.sym == SDLK_BACKSPACE) entry->Backspace();
                    else if ((e.key.keysym.sym == SDLK_RETURN || e.key.keysym.sym == SDLK_KP_ENTER) && !e.key.repeat) entry->Submit();
                    break;
                }
                if (e.key.repeat) break;
                if (e.key.keysym.sym == SDLK_F11) ToggleFullscreen();
                else if (e.key.keysym.sym == SDLK_F3 && scene.ui) scene.ui->FpsCounter().ToggleVisible();  // the frame rate
                else if (e.key.keysym.sym == SDLK_SPACE) queued.push_back({QueuedInput::Key});
                else if (e.key.keysym.sym == SDLK_SLASH && (e.key.keysym.mod & KMOD_SHIFT) && scene.ui)
                    scene.ui->Tabs().ToggleHotkeys();  // "?": the list of keyboard shortcuts
                break;
            case SDL_KEYUP:
                BulkKeys(e.key.keysym.mod);
                // The back key acts on release.
                if (e.key.keysym.sym == SDLK_ESCAPE || e.key.keysym.sym == SDLK_AC_BACK) BackKey();
                break;
            case SDL_MOUSEMOTION:
                mouse = glm::vec2(static_cast<float>(e.motion.x), static_cast<float>(e.motion.y));
                if (e.motion.state & SDL_BUTTON_LMASK) queued.push_back({QueuedInput::Move, mouse});
                break;
            case SDL_MOUSEBUTTONDOWN:
            case SDL_MOUSEBUTTONUP:
                if (e.type == SDL_MOUSEBUTTONDOWN && (e.button.button == SDL_BUTTON_LEFT || e.button.button == SDL_BUTTON_RIGHT) && scene.ui)
                    scene.ui->FpsCounter().CountClick();
                // Touches arrive here too: SDL turns them into left-button presses.
                if (e.button.button != SDL_BUTTON_LEFT) break;
                mouse = glm::vec2(static_cast<float>(e.button.x), static_cast<float>(e.button.y));
                queued.push_back({e.type == SDL_MOUSEBUTTONDOWN ? QueuedInput::Down : QueuedInput::Up, mouse});
                break;
            case SDL_MOUSEWHEEL:
                queued.push_back({QueuedInput::Wheel, mouse, glm::vec2(static_cast<float>(e.wheel.x), static_cast<float>(e.wheel.y))});
                break;
            default:
                break;
        }
    }
}

void WindowApp::Impl::HandleQueuedInput() {
    if (!input) {
        queued.clear();
        return;
    }
    for (const QueuedInput& q : queued) {
        const glm::vec2 at = canvas.WindowToCanvas(q.window);
        switch (q.type) {
            case QueuedInput::Down: {
                if (input->PointerDown(at)) break;
                // The black bars beside the play field are not part of the game, though widgets there are.
                if (!canvas.field.Contains(at)) break;
                if (!TapBonus(canvas.CanvasToField(at))) Tap();
                break;
            }
            case QueuedInput::Up:
                input->PointerUp(at);
                break;
            case QueuedInput::Move:
                input->PointerMove(at);
                break;
            case QueuedInput::Wheel:
                // One notch of the wheel scrolls a list by about one row.
                input->Scroll(at, glm::vec2(-q.wheel.x, -q.wheel.y) * 120.0f);
                break;
            case QueuedInput::Key:
                Tap();
                break;
        }
    }
    queued.clear();
}

bool WindowApp::Impl::TapBonus(glm::vec2 canvas) {
    if (game::TimedBonus::Live().empty()) return false;
    return game::TimedBonus::TapAt(canvas, [this](const glm::vec3& world) { return sceneRenderer.WorldToCanvas(scene, world); });
}

void WindowApp::Impl::Tap() {
    if (scene.player) scene.player->Shoot(true);
}

game::UISignIn* WindowApp::Impl::TextEntry() const { return scene.ui ? scene.ui->ServicesWindows().TextEntry() : nullptr; }

void WindowApp::Impl::BackKey() {
    // An open panel (the ally window, the shortcut list) closes first; with none the back key answers
    // with the exit question.
    if (!scene.ui) return;
    if (scene.controller && scene.controller->CloseTopWindow()) return;
    if (scene.ui->Tabs().CloseTopPanel()) return;
    scene.ui->Exit();
}

void WindowApp::Impl::BulkKeys(Uint16 modifiers) {
    // Shift buys ten levels at a time, Ctrl a hundred, from the level-up buttons of the panels.
    if (scene.ui) scene.ui->Tabs().SetBulkKeys((modifiers & KMOD_SHIFT) != 0, (modifiers & KMOD_CTRL) != 0);
}

void WindowApp::Impl::ToggleFullscreen() {
    if (screen != Screen::Windowed) {
        LeaveFullscreen();
        return;
    }
    const WindowSizes sizes = Sizes();
    SDL_GetWindowPosition(window, &windowedPlace.x, &windowedPlace.y);
    windowedPlace.w = sizes.pointsW;
    windowedPlace.h = sizes.pointsH;
    if (SDL_SetWindowFullscreen(window, SDL_WINDOW_FULLSCREEN_DESKTOP) != 0)
        engine::Log::Warning(std::string("full screen failed: ") + SDL_GetError());
    // Whether it happened shows in the drawable's size (FollowFullscreenRequest).
    screen = Screen::Requested;
    fullscreenRequested = Clock::now();
}

void WindowApp::Impl::FollowFullscreenRequest() {
    if (screen != Screen::Requested) return;
    SDL_Rect bounds{};
    const int display = SDL_GetWindowDisplayIndex(window);
    if (display < 0 || SDL_GetDisplayBounds(display, &bounds) != 0) return;
    const WindowSizes sizes = Sizes();
    if (sizes.pointsW == bounds.w && sizes.pointsH == bounds.h) {
        screen = Screen::Full;
        return;
    }
    if (Seconds(Clock::now() - fullscreenRequested) < FullscreenAnswerSeconds) return;
    // No window manager took the request: the window leaves SDL's full screen state (which only it
    // believed in) and covers the screen itself, which an unmanaged window may do.
    engine::Log::Info("full screen: no window manager answered; the window covers the screen itself");
    SDL_SetWindowFullscreen(window, 0);
    SDL_SetWindowBordered(window, SDL_FALSE);
    SDL_SetWindowPosition(window, bounds.x, bounds.y);
    SDL_SetWindowSize(window, bounds.w, bounds.h);
    screen = Screen::Covering;
}

void WindowApp::Impl::LeaveFullscreen() {
    const Screen was = screen;
    screen = Screen::Windowed;
    if (was == Screen::Full) {
        // The window manager gives the window its place back.
        SDL_SetWindowFullscreen(window, 0);
        return;
    }
    // An unanswered request is withdrawn; SDL still takes the window for the screen's size, so the
    // window's own size is asked for again either way.
    if (was == Screen::Requested) SDL_SetWindowFullscreen(window, 0);
    SDL_SetWindowBordered(window, SDL_TRUE);
    SDL_SetWindowSize(window, windowedPlace.w, windowedPlace.h);
    SDL_SetWindowPosition(window, windowedPlace.x, windowedPlace.y);
}

void WindowApp::Impl::FollowEnemy() {
    // The enemy's health ring sits around the enemy where the 3D view shows it, which moves while the
    // camera travels between places. Without the 3D view it stays where the layout put it.
    engine::Widget* canvas = scene.ui ? scene.ui->Root().FindByName("EnemyCanvas") : nullptr;
    engine::Widget* ring = scene.ui ? scene.ui->Root().FindByName("HPBar") : nullptr;
    if (!canvas || !ring || !sceneRendererReady || !scene.controller || !scene.controller->uiEnemyCanvas) {
        hud.SetDrawOffset(nullptr, {});
        return;
    }
    const auto at = sceneRenderer.WorldToCanvas(scene, scene.controller->uiEnemyCanvas->WorldPosition());
    if (!at) {
        hud.SetDrawOffset(nullptr, {});
        return;
    }
    const engine::Rect r = ring->CanvasRect();
    const glm::vec2 centre(r.x + r.width * 0.5f, r.y + r.height * 0.5f);
    hud.SetDrawOffset(canvas, scene.ui->EnemyRingCentre(this->canvas.FieldToCanvas(*at)) - centre);
}

void WindowApp::Impl::RunConsoleCommands() {
    // Commands wait until the first game is running, as in the headless console; and none runs from
    // inside another's "advance".
    if (!console || inAdvance || quit || !scene.controller || !scene.controller->playing) return;
    while (!quit) {
        std::optional<std::string> line = consoleInput->TakeLine();
        if (!line) break;
        const std::string answer = WindowCommand(*line).value_or(console->Execute(*line));
        std::cout << answer << std::endl;
        if (console->QuitRequested()) quit = true;
    }
    // A console whose input broke says so once; the window plays on, and the run ends with status 1.
    if (!consoleFailureShown && consoleInput->Ended() && !consoleInput->Failure().empty()) {
        consoleFailureShown = true;
        std::cerr << "starwake: " << consoleInput->Failure() << std::endl;
        engine::Log::Error(consoleInput->Failure());
        status = 1;
    }
}

std::optional<std::string> WindowApp::Impl::WindowCommand(const std::string& line) {
    // The one console command only the window can answer: "screenshot FILE.png" writes the next frame
    // drawn, so a session can take as many pictures as it likes.
    std::istringstream words(line);
    std::string command, file;
    words >> command;
    // A line past the cap is the console's to answer as too long, whatever its first word.
    if (command != "screenshot" || line.size() > game::LineReader::MaxLineBytes) return std::nullopt;
    words >> std::ws;
    std::getline(words, file);
    while (!file.empty() && (file.back() == ' ' || file.back() == '\t' || file.back() == '\r')) file.pop_back();
    if (file.empty()) return game::Console::ErrorAnswer("screenshot needs a file name");
    consoleShot = file;
    Frame();
    if (!consoleShotError.empty()) return game::Console::ErrorAnswer("screenshot: " + consoleShotError);
    const WindowSizes sizes = Sizes();
    return nlohmann::json{{"screenshot", game::ConsoleText::ValidUtf8(file)}, {"width", sizes.pixelsW}, {"height", sizes.pixelsH}}.dump();
}

void WindowApp::Impl::RunSteps(long count) {
    // The window keeps drawing at its own pace while the steps come due in real time.
    inAdvance = true;
    stepBudget = std::max(0L, count);
    while (!quit && stepBudget > 0) Frame();
    stepBudget = -1;
    inAdvance = false;
}

void WindowApp::Impl::PrintTiming() const {
    if (timing.frames == 0) return;
    const double n = static_cast<double>(timing.frames);
    char line[256];
    std::snprintf(line, sizeof line,
                  "starwake: timing over %ld frames and %ld logic steps (ms per frame): game logic %.3f, interface %.3f, "
                  "drawing %.3f (the frame %.3f, the swap %.3f), total %.3f (%.0f fps possible)",
                  timing.frames, timing.steps, timing.logic * 1000 / n, timing.interface * 1000 / n, timing.drawing * 1000 / n,
                  timing.drawing3d * 1000 / n, (timing.drawing - timing.drawing3d) * 1000 / n, timing.total * 1000 / n,
                  timing.total > 0 ? n / timing.total : 0.0);
    std::cerr << line << std::endl;
    const HudLayer::Counts& layer = hudLayer.Stats();
    const long cached = layer.reused + layer.rebuilt;
    std::snprintf(line, sizeof line,
                  "starwake: HUD layer: %ld frames from the cache, %ld rebuilt, %ld drawn straight; live regions %.2f a cached frame, "
                  "%.1f %% of the pixels",
                  layer.reused, layer.rebuilt, layer.direct, cached ? static_cast<double>(layer.regions) / cached : 0.0,
                  cached ? 100.0 * layer.regionShare / cached : 0.0);
    std::cerr << line << std::endl;
    const double drawings = layer.drawings ? static_cast<double>(layer.drawings) : 1.0;
    std::snprintf(line, sizeof line, "starwake: HUD drawn %ld times, %.2f backend calls, %.0f KB uploaded and %.0f triangles each",
                  layer.drawings, layer.calls / drawings, layer.uploaded / 1024 / drawings, layer.triangles / drawings);
    std::cerr << line << std::endl;
    std::snprintf(line, sizeof line, "starwake: %ld frames unchanged (neither drawn nor swapped); preparing a frame and its damage %.3f ms",
                  timing.unchanged, timing.prepare * 1000 / n);
    std::cerr << line << std::endl;
    std::snprintf(line, sizeof line, "starwake: %ld frames drawn in parts, %.2f passes and %.1f %% of the pixels each",
                  timing.partial, timing.partial ? static_cast<double>(timing.passes) / timing.partial : 0.0,
                  timing.partial ? 100.0 * timing.partialShare / timing.partial : 0.0);
    std::cerr << line << std::endl;
}

}  // namespace app
