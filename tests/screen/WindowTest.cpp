// The game in its real window on a virtual X server: it draws the battle view and the HUD, a click on
// the enemy fires the ship, the back key brings the exit question, a boss falls and the fleet warps,
// and it ends cleanly (or explains itself when there is no display).
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <set>
#include <stdexcept>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

#include "GameWindow.h"

namespace screen_tests {
namespace {

using nlohmann::json;

// The window opens at 540 x 960: half the 1080 x 1920 canvas, with no bars beside it.
constexpr float WindowPerCanvas = 0.5f;
int ToWindow(float canvas) { return static_cast<int>(canvas * WindowPerCanvas); }

// Canvas points of the HUD layout (resources/UI/HUD.json).
constexpr float EnemyX = 540, EnemyY = 970;        // the centre of the enemy's health ring
constexpr float ExitYesX = 350, ExitYesY = 1080;    // the exit question's "Yes"

// Enough frames for the roster to load and the loading curtain to fade. Both count logic steps, which
// come due in real time: the virtual display draws at most 60 frames a second, so 150 frames are at
// least 112 steps (the loading needs about 85), and a slower machine runs more steps per frame.
constexpr int FramesUntilPlaying = 150;

bool Playing(const json& s) { return !s["enemy"].is_null() && s["damageEnabled"].get<bool>() && s["stage"] == "ordinary"; }

uint64_t Taps(const json& s) { return s["stats"]["taps"].get<uint64_t>(); }

GameWindow::Launch WithConsole(std::vector<std::string> more = {}) {
    GameWindow::Launch launch;
    launch.arguments = {"--console", "--seed", "7"};
    launch.arguments.insert(launch.arguments.end(), more.begin(), more.end());
    return launch;
}

// Whether a pixel is the gold readout's green (#25FF3A) rather than anything a sky would show.
bool IsGoldGreen(const unsigned char* p) { return p[1] > 170 && p[0] < 140 && p[2] < 160 && p[1] > p[0] + 60; }

bool IsBlack(const unsigned char* p) { return p[0] < 4 && p[1] < 4 && p[2] < 4; }

// The play field inside a window of this size: the canvas scaled to fit and centred, as the game fits it.
struct Field {
    float scale, x, y;
    Field(int width, int height)
        : scale(std::min(static_cast<float>(width) / 1080.0f, static_cast<float>(height) / 1920.0f)),
          x((static_cast<float>(width) - 1080.0f * scale) / 2),
          y((static_cast<float>(height) - 1920.0f * scale) / 2) {}
    int X(float canvas) const { return static_cast<int>(x + canvas * scale); }
    int Y(float canvas) const { return static_cast<int>(y + canvas * scale); }
};

// How many pixels of the picture's rectangle [x0, x1) x [y0, y1) pass the test.
template <typename Test>
int CountIn(const Picture& shot, int x0, int y0, int x1, int y1, Test test) {
    int count = 0;
    for (int y = std::max(0, y0); y < std::min(shot.height, y1); ++y)
        for (int x = std::max(0, x0); x < std::min(shot.width, x1); ++x) count += test(shot.At(x, y)) ? 1 : 0;
    return count;
}

std::string PicturePath(const std::string& name) {
    return (std::filesystem::temp_directory_path() / ("starwake-" + name + "-" + std::to_string(getpid()) + ".png")).string();
}

TEST(WindowScreen, ScreenshotShowsTheBattleViewAndTheHud) {
    const std::string picture = PicturePath("shot");
    // Through the console, which plays past the first-run tutorial and the offline notice (both drawn
    // over the HUD), then takes the picture.
    GameWindow game(WithConsole());
    game.Send("advance " + std::to_string(FramesUntilPlaying / 45.0));
    ASSERT_EQ(game.Send("screenshot " + picture)["screenshot"], picture);
    game.Send("quit");
    ASSERT_EQ(game.WaitForExit(300), 0) << game.Stderr();
    // Every shader file was found and compiled: the 3D view is on.
    EXPECT_EQ(game.Stderr().find("the 3D view is off"), std::string::npos) << game.Stderr();
    const Picture shot = LoadPng(picture);
    std::filesystem::remove(picture);
    ASSERT_EQ(shot.width, 540);
    ASSERT_EQ(shot.height, 960);

    // Not one flat colour: a sky, ships and text make many.
    std::set<uint32_t> colours;
    for (int y = 0; y < shot.height; y += 3)
        for (int x = 0; x < shot.width; x += 3) {
            const unsigned char* p = shot.At(x, y);
            colours.insert(static_cast<uint32_t>(p[0]) << 16 | static_cast<uint32_t>(p[1]) << 8 | p[2]);
        }
    EXPECT_GT(colours.size(), 200u);

    // The gold readout ("$ 0" in green) is drawn in its box at the top left, and that green is the
    // HUD's, not the sky's: a band of open sky further down has none of it.
    EXPECT_GT(CountIn(shot, ToWindow(40), ToWindow(24), ToWindow(680), ToWindow(108), IsGoldGreen), 60);
    EXPECT_LT(CountIn(shot, ToWindow(40), ToWindow(1240), ToWindow(680), ToWindow(1324), IsGoldGreen), 5);

    // The loading curtain has gone: the middle of the screen is not its flat black.
    int dark = 0, total = 0;
    for (int y = ToWindow(600); y < ToWindow(1400); y += 2)
        for (int x = 0; x < shot.width; x += 2, ++total) {
            const unsigned char* p = shot.At(x, y);
            dark += (p[0] < 4 && p[1] < 4 && p[2] < 4) ? 1 : 0;
        }
    EXPECT_LT(dark, total * 9 / 10);
}

// Clicks on the enemy until a tap lands: the loading curtain takes the first clicks while it fades
// out, and the console cannot see the curtain. Returns the state with the tap.
json ClickUntilTap(GameWindow& game, uint64_t tapsBefore) {
    for (int attempt = 0; attempt < 10; ++attempt) {
        game.Click(ToWindow(EnemyX), ToWindow(EnemyY));
        if (auto s = game.PollState([&](const json& s) { return Taps(s) > tapsBefore; }, 6)) return *s;
    }
    throw std::runtime_error("ten clicks on the enemy and not one tap");
}

TEST(WindowScreen, ClickOnTheEnemyFiresTheShip) {
    GameWindow game(WithConsole());
    const json before = game.WaitForState("the first enemy to take damage", Playing);
    ASSERT_EQ(Taps(before), 0u);
    const double hitPoints = before["enemy"]["hitPoints"].get<double>();
    ASSERT_EQ(hitPoints, before["enemy"]["maxHitPoints"].get<double>());

    const json after = ClickUntilTap(game, 0);
    EXPECT_EQ(Taps(after), 1u) << "one click, one tap";
    EXPECT_LT(after["enemy"]["hitPoints"].get<double>(), hitPoints);
    EXPECT_EQ(after["enemy"]["path"], before["enemy"]["path"]);
    EXPECT_EQ(game.Send("quit")["quit"], true);
    EXPECT_EQ(game.WaitForExit(), 0) << game.Stderr();
}

TEST(WindowScreen, BackKeyAsksBeforeLeavingAndItsPanelTakesTheClicks) {
    GameWindow game(WithConsole());
    game.WaitForState("the first enemy to take damage", Playing);
    ClickUntilTap(game, 0);

    // With the exit question up, a click where the enemy is lands on the question, not on the game.
    game.Key("Escape");
    game.Send("advance 0.3");
    game.Click(ToWindow(EnemyX), ToWindow(EnemyY));
    // The back key again hides it, and the same click fires. Events arrive in order, so once that tap
    // has landed the first click has been handled too.
    game.Send("advance 0.3");
    game.Key("Escape");
    game.Send("advance 0.3");
    game.Click(ToWindow(EnemyX), ToWindow(EnemyY));
    game.WaitForState("the click after the question to land as a tap", [](const json& s) { return Taps(s) >= 2; });
    game.Send("advance 1");
    EXPECT_EQ(Taps(game.Send("state")), 2u) << "the click on the exit question reached the game";

    // Its "Yes" leaves the game through the quit path.
    game.Key("Escape");
    game.Send("advance 0.3");
    game.Click(ToWindow(ExitYesX), ToWindow(ExitYesY));
    EXPECT_EQ(game.WaitForExit(), 0) << game.Stderr();
}

TEST(WindowScreen, BossFallsAndTheFleetWarpsToLevelTwo) {
    GameWindow game(WithConsole());
    game.WaitForState("the first enemy to take damage", Playing);
    game.Send("set gold 1e9");
    const json bought = game.Send("buy player 100");
    ASSERT_EQ(bought["bought"], true) << bought.dump();

    bool sawWarp = false;
    const json done = game.WaitForState(
        "level 2",
        [&](const json& s) {
            sawWarp = sawWarp || s["stage"] == "warp";
            if (s["level"] == 2 && s["stage"] != "warp") return true;
            if (s["damageEnabled"].get<bool>() && !s["enemy"].is_null()) game.Send("tap 3");
            return false;
        },
        300);
    EXPECT_EQ(done["level"], 2);
    EXPECT_EQ(done["stats"]["bossKills"], 1);
    EXPECT_EQ(done["enemiesKilled"], 0);
    EXPECT_TRUE(sawWarp) << "the boss kill went to level 2 without the warp";
    EXPECT_EQ(game.Send("quit")["quit"], true);
    EXPECT_EQ(game.WaitForExit(), 0) << game.Stderr();
}

// F11 with no window manager to carry out the request: the window covers the screen and the field
// is fitted into it, bars beside it, the HUD where the canvas puts it, and a click on the enemy where
// the screen shows it fires. A second F11 gives the window its own size and place back.
TEST(WindowScreen, FullScreenFillsTheScreenAndASecondF11ComesBack) {
    const auto screenSize = RunCommand("xdotool getdisplaygeometry");
    ASSERT_TRUE(screenSize);
    int screenW = 0, screenH = 0;
    std::istringstream(*screenSize) >> screenW >> screenH;
    ASSERT_GT(screenW, 540);

    struct Case {
        int presses;
        int width, height;
    };
    for (const Case& c : {Case{1, screenW, screenH}, Case{2, 540, 960}}) {
        const std::string picture = PicturePath("fullscreen");
        GameWindow game(WithConsole({"--screenshot", picture}));
        game.WaitForState("the first enemy to take damage", Playing);
        for (int i = 0; i < c.presses; ++i) {
            game.Key("F11");
            // Long enough for the game to find that no window manager answers.
            game.Send("advance 2");
        }
        const auto geometry = RunCommand("xdotool getwindowgeometry " + game.WindowId());
        ASSERT_TRUE(geometry);
        EXPECT_NE(geometry->find(std::to_string(c.width) + "x" + std::to_string(c.height)), std::string::npos)
            << c.presses << " presses: " << *geometry;

        const Field field(c.width, c.height);
        // The loading curtain may take the first clicks; a few tries on the enemy.
        bool tapped = false;
        for (int attempt = 0; attempt < 10 && !tapped; ++attempt) {
            game.Click(field.X(EnemyX), field.Y(EnemyY));
            tapped = game.PollState([](const json& s) { return Taps(s) > 0; }, 6).has_value();
        }
        EXPECT_TRUE(tapped) << c.presses << " presses: a click on the enemy did not fire";

        EXPECT_EQ(game.Send("quit")["quit"], true);
        ASSERT_EQ(game.WaitForExit(), 0) << game.Stderr();
        const Picture shot = LoadPng(picture);
        std::filesystem::remove(picture);
        ASSERT_EQ(shot.width, c.width) << c.presses << " presses";
        ASSERT_EQ(shot.height, c.height) << c.presses << " presses";
        // The gold readout where the fitted canvas puts it.
        EXPECT_GT(CountIn(shot, field.X(40), field.Y(24), field.X(680), field.Y(108), IsGoldGreen), 60) << c.presses;
        // Nothing of the 3D view beside the field: the bars are black between the buttons kept at the
        // window's sides (within 410 canvas units of them) and the field, below the top bar and above
        // the tab bar, whose backdrops run across the whole window.
        const int barWidth = field.X(0);
        const int side = static_cast<int>(std::ceil(410 * field.scale)), top = field.Y(280), bottom = c.height - field.Y(150);
        const int strip = std::max(0, barWidth - 1 - side);
        const int bars = CountIn(shot, side, top, barWidth - 1, bottom, IsBlack) +
                         CountIn(shot, c.width - barWidth + 1, top, c.width - side, bottom, IsBlack);
        EXPECT_EQ(bars, 2 * strip * std::max(0, bottom - top)) << c.presses << " presses";
    }
}

// An open tab's page hides the scene behind it: over a second in which the fleet behind it moves and
// fires, not one of its pixels changes while the battle view above it does. The DPS readouts stay in
// sight above it. Pictures come from the window console's "screenshot".
TEST(WindowScreen, AnOpenPageHidesTheSceneAndTheDpsStaysInSight) {
    GameWindow game(WithConsole());
    game.WaitForState("the first enemy to take damage", Playing);
    game.Send("set gold 1e7");
    for (int i = 0; i < 5; ++i) ASSERT_EQ(game.Send("buy ally " + std::to_string(i) + " 1")["bought"], true);
    game.Send("press HUD/TabBar/AlliesTabButton");
    game.Send("advance 2");
    std::vector<Picture> shots;
    for (int i = 0; i < 2; ++i) {
        const std::string picture = PicturePath("page" + std::to_string(i));
        const json answer = game.Send("screenshot " + picture);
        ASSERT_EQ(answer["screenshot"], picture) << answer.dump();
        shots.push_back(LoadPng(picture));
        std::filesystem::remove(picture);
        game.Send("advance 1");
    }
    EXPECT_EQ(game.Send("quit")["quit"], true);
    EXPECT_EQ(game.WaitForExit(), 0) << game.Stderr();
    ASSERT_EQ(shots[0].width, 540);
    ASSERT_EQ(shots[1].width, 540);

    auto changed = [&](int y0, int y1) {
        int count = 0;
        for (int y = y0; y < y1; ++y)
            for (int x = 0; x < 540; ++x) {
                const unsigned char* a = shots[0].At(x, y);
                const unsigned char* b = shots[1].At(x, y);
                count += (std::abs(a[0] - b[0]) > 2 || std::abs(a[1] - b[1]) > 2 || std::abs(a[2] - b[2]) > 2) ? 1 : 0;
            }
        return count;
    };
    // The page (canvas y 1040 to the tab bar at 1780) against the view above it.
    EXPECT_GT(changed(ToWindow(300), ToWindow(1000)), 200) << "the battle view did not move: the check below proves nothing";
    EXPECT_EQ(changed(ToWindow(1040) + 1, ToWindow(1780)), 0) << "the scene shows through the page";
    // The bottom bar is solid too.
    EXPECT_EQ(changed(ToWindow(1780) + 2, 960), 0) << "the scene shows through the tab bar";

    // The DPS readouts' text is drawn in the top bar (white on the dark bar).
    auto white = [](const unsigned char* p) { return p[0] > 200 && p[1] > 200 && p[2] > 200; };
    EXPECT_GT(CountIn(shots[0], ToWindow(430), ToWindow(122), ToWindow(930), ToWindow(182), white), 40);
}

// A window over the battle view hides the enemy's ring, which moves on every frame: over a second the
// part of the statistics window in front of the ring stays the same, while without the window that
// part of the screen moves.
TEST(WindowScreen, AnOpenWindowHidesTheMovingRing) {
    GameWindow game(WithConsole());
    game.WaitForState("the first enemy to take damage", Playing);
    auto shotPair = [&](const std::string& name) {
        std::vector<Picture> shots;
        for (int i = 0; i < 2; ++i) {
            const std::string picture = PicturePath(name + std::to_string(i));
            const json answer = game.Send("screenshot " + picture);
            EXPECT_EQ(answer["screenshot"], picture) << answer.dump();
            shots.push_back(LoadPng(picture));
            std::filesystem::remove(picture);
            game.Send("advance 1");
        }
        return shots;
    };
    const std::vector<Picture> open = [&] {
        const std::vector<Picture> before = shotPair("ring");
        game.Send("press HUD/AchievementsCorner/StatsButton");
        game.Send("advance 1");
        std::vector<Picture> after = shotPair("window");
        after.insert(after.begin(), before.begin(), before.end());
        return after;
    }();
    EXPECT_EQ(game.Send("quit")["quit"], true);
    EXPECT_EQ(game.WaitForExit(), 0) << game.Stderr();
    ASSERT_EQ(open.size(), 4u);
    for (const Picture& p : open) ASSERT_EQ(p.width, 540);

    // Canvas x 160 to 900 and y 560 to 1300: the ring's part of the screen, inside the window's box.
    auto changed = [&](const Picture& a, const Picture& b) {
        int count = 0;
        for (int y = ToWindow(560); y < ToWindow(1300); ++y)
            for (int x = ToWindow(160); x < ToWindow(900); ++x) {
                const unsigned char* p = a.At(x, y);
                const unsigned char* q = b.At(x, y);
                count += (std::abs(p[0] - q[0]) > 2 || std::abs(p[1] - q[1]) > 2 || std::abs(p[2] - q[2]) > 2) ? 1 : 0;
            }
        return count;
    };
    EXPECT_GT(changed(open[0], open[1]), 200) << "the ring did not move: the check below proves nothing";
    EXPECT_EQ(changed(open[2], open[3]), 0) << "the battle view shows through the window";
}

TEST(WindowScreen, APowerUpButtonRunsAndCoolsDownWithItsRingThroughAHiddenWindow) {
    GameWindow game(WithConsole());
    game.WaitForState("the first enemy to take damage", Playing);
    game.Send("set gold 1e7");
    ASSERT_EQ(game.Send("buy player 9")["level"], 10);
    ASSERT_EQ(game.Send("powerup AutoShooter buy")["bought"], true);
    game.Send("advance 0.5");

    // The automatic shooter's slot, the first down the left (canvas 24..154 x 560..690); its ring is the
    // HUD's cyan (#24FFE5), greener than the buttons' blue edge and bluer than the drone icon's green.
    auto ring = [](const unsigned char* p) { return p[0] < 150 && p[1] > 220 && p[2] > 170 && p[1] > p[2] + 10; };
    auto lit = [](const unsigned char* p) { return p[0] + p[1] + p[2] > 300; };
    auto shoot = [&](const std::string& name) {
        const std::string picture = PicturePath(name);
        const json answer = game.Send("screenshot " + picture);
        EXPECT_EQ(answer["screenshot"], picture) << answer.dump();
        Picture shot = LoadPng(picture);
        std::filesystem::remove(picture);
        return shot;
    };
    const int x0 = ToWindow(24), y0 = ToWindow(560), x1 = ToWindow(154), y1 = ToWindow(690);
    const Picture ready = shoot("powerup-ready");
    EXPECT_GT(CountIn(ready, x0, y0, x1, y1, lit), 200) << "the bought power-up's button is not drawn";
    EXPECT_LT(CountIn(ready, x0, y0, x1, y1, ring), 10) << "a ready button shows a ring";

    // A real click on the button starts it.
    game.Click(ToWindow(89), ToWindow(625));
    const json started = game.WaitForState("the power-up to run", [](const json& s) {
        return s["powerUps"]["AutoShooter"]["state"] == "Using";
    });
    // Hidden (and so without the focus) for five seconds of play, then shown again: the run went on.
    const std::string id = game.WindowId();
    ASSERT_TRUE(RunCommand("xdotool windowunmap --sync " + id));
    game.Send("advance 5");
    ASSERT_TRUE(RunCommand("xdotool windowmap --sync " + id));
    game.Send("advance 0.5");
    const json running = game.Send("state");
    const double left = running["powerUps"]["AutoShooter"]["durationLeft"];
    EXPECT_EQ(running["powerUps"]["AutoShooter"]["state"], "Using");
    EXPECT_LT(left, started["powerUps"]["AutoShooter"]["durationLeft"].get<double>() - 5);
    const Picture using_ = shoot("powerup-using");
    EXPECT_GT(CountIn(using_, x0, y0, x1, y1, ring), 30) << "the running button shows no ring";

    game.WaitForState("the cooldown", [](const json& s) { return s["powerUps"]["AutoShooter"]["state"] == "CoolDown"; }, 60);
    game.Send("advance 0.5");
    const Picture cooling = shoot("powerup-cooldown");
    EXPECT_GT(CountIn(cooling, x0, y0, x1, y1, ring), 30) << "the cooldown's ring is not drawn";
    EXPECT_EQ(game.Send("quit")["quit"], true);
    EXPECT_EQ(game.WaitForExit(), 0) << game.Stderr();
}

// A cloud save made in the window carries a cover: the 3D view at 1024 x 500 with the zone's caption.
TEST(WindowScreen, ACloudSaveHasACoverOfTheViewWithTheZoneCaption) {
    const std::string cloud = testing_support::MakeTempDir("starwake-cloud");
    GameWindow game(WithConsole({"--cloud-dir", cloud}));
    game.WaitForState("the game to run", Playing);
    ASSERT_EQ(game.Send("services signin Ana")["signedIn"], true);
    auto saved = game.Send("cloud save");
    ASSERT_EQ(saved["saved"], true) << saved.dump();
    EXPECT_EQ(saved["cover"], true);
    EXPECT_FALSE(saved.contains("coverNote"));
    const Picture cover = LoadPng(cloud + "/saves/" + saved["slot"].get<std::string>() + ".png");
    ASSERT_EQ(cover.width, 1024);
    ASSERT_EQ(cover.height, 500);
    // The caption's white letters above the enemy, far more than the stars there.
    const auto white = [](const unsigned char* p) { return p[0] > 235 && p[1] > 235 && p[2] > 235; };
    EXPECT_GT(CountIn(cover, 300, 90, 720, 210, white), 3000);
    // And the 3D view itself: the player's ship below the middle.
    EXPECT_GT(CountIn(cover, 400, 340, 624, 460, [](const unsigned char* p) { return !IsBlack(p); }), 1000);
    EXPECT_EQ(game.Send("quit")["quit"], true);
    EXPECT_EQ(game.WaitForExit(), 0);
    std::filesystem::remove_all(cloud);
}

// Every frame is checked. One drawn whole is compared with the one shown before it (a frame where
// nothing changed is drawn aside for it): outside the parts the frame's damage saw change, the two
// must match, or a frame skipped as unchanged would leave a stale picture. One drawn only in its
// changed parts over the kept back buffer is compared, every pixel, with the same frame drawn whole
// aside: a part left stale or drawn a pixel short shows there. Through idle play, an open page, a
// window over the battle, newly bought allies and taps with their shots and numbers.
TEST(WindowScreen, FramesChangeOnlyWhereTheirDamageSaysSo) {
    GameWindow game(WithConsole({"--repaint-check"}));
    game.WaitForState("the first enemy to take damage", Playing);
    game.Send("tutorial skip");
    game.Send("advance 2");
    game.Send("press HUD/TabBar/AlliesTabButton");
    game.Send("advance 2");
    game.Send("press HUD/TabBar/AlliesTabButton");
    game.Send("press HUD/AchievementsCorner/StatsButton");
    game.Send("advance 2");
    game.Send("press HUD/AchievementsCorner/StatsButton");
    for (int i = 0; i < 4; ++i) {
        game.Send("tap 3");
        game.Send("advance 1");
    }
    game.Send("set gold 1e7");
    for (int i = 0; i < 5; ++i) ASSERT_EQ(game.Send("buy ally " + std::to_string(i) + " 1")["bought"], true);
    game.Send("advance 4");
    EXPECT_EQ(game.Send("quit")["quit"], true);
    EXPECT_EQ(game.WaitForExit(), 0) << game.Stderr();
    const std::string log = game.Stderr();
    const size_t at = log.find("repaint check: ");
    ASSERT_NE(at, std::string::npos) << log;
    long compared = -1, differed = -1, inParts = -1;
    int largest = -1;
    ASSERT_EQ(std::sscanf(log.c_str() + at, "repaint check: %ld frames compared, %ld differed, largest difference %d; %ld", &compared,
                          &differed, &largest, &inParts),
              4)
        << log.substr(at, 160);
    EXPECT_GT(compared, 30) << "too few frames were compared for the check to mean much";
    // This X server keeps the back buffer across a swap, so most frames are drawn in parts.
    EXPECT_GT(inParts, compared / 2) << log.substr(at, 160);
    EXPECT_EQ(differed, 0) << "largest difference: " << largest;
}

TEST(WindowScreen, ConsoleQuitEndsCleanly) {
    GameWindow game(WithConsole());
    game.WaitForState("the game to run", [](const json& s) { return !s["enemy"].is_null(); });
    EXPECT_EQ(game.Send("bogus")["error"].get<std::string>().find("unknown command"), 0u);
    // Bytes that are not UTF-8 and a line past the cap are answered here as in the headless console.
    EXPECT_EQ(game.Send("\xff\xfe")["error"], "unknown command: \xEF\xBF\xBD\xEF\xBF\xBD (help lists the commands)");
    EXPECT_EQ(game.Send("screenshot /no/such/folder/\xe2\x82.png")["error"].get<std::string>().rfind("screenshot: cannot write", 0), 0u);
    EXPECT_EQ(game.Send(std::string(100000, 'x'))["error"].get<std::string>().rfind("line too long", 0), 0u);
    EXPECT_EQ(game.Send("quit")["quit"], true);
    EXPECT_EQ(game.WaitForExit(), 0);
    const std::string err = game.Stderr();
    EXPECT_EQ(err.find("AddressSanitizer"), std::string::npos) << err;
    EXPECT_EQ(err.find("runtime error"), std::string::npos) << err;
}

TEST(WindowScreen, WithoutADisplayItSaysSoOnOneLine) {
    GameWindow::Launch launch;
    launch.unsetEnvironment = {"DISPLAY", "WAYLAND_DISPLAY", "SDL_VIDEODRIVER"};
    GameWindow game(launch);
    EXPECT_EQ(game.WaitForExit(), 1);
    const std::string err = game.Stderr();
    EXPECT_EQ(err.rfind("starwake: no display: ", 0), 0u) << err;
    EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << err;
}

// At another interface scale the canvas has other units, and a click still lands on the button drawn
// under it: a tab button at 75 %, then, the scale changed at once from the console, a window's close
// button at 125 %.
TEST(WindowScreen, AtAnotherInterfaceScaleAClickPressesTheButtonUnderIt) {
    GameWindow game(WithConsole({"--interface-scale", "75"}));
    game.WaitForState("the first enemy to take damage", Playing);
    const auto visible = [&](const std::string& path) { return game.Send("ui " + path)["visible"].get<bool>(); };
    // Clicks the middle of the widget as the console places it on the canvas, pointsPerUnit window
    // pixels to a unit, until the widget at `shows` is as wanted (the curtain may take a first click).
    const auto clickUntil = [&](const std::string& path, float pointsPerUnit, const std::string& shows, bool wanted) {
        for (int attempt = 0; attempt < 5; ++attempt) {
            const json rect = game.Send("ui " + path)["rect"];
            const float x = rect[0].get<float>() + rect[2].get<float>() / 2, y = rect[1].get<float>() + rect[3].get<float>() / 2;
            game.Click(static_cast<int>(x * pointsPerUnit), static_cast<int>(y * pointsPerUnit));
            for (int i = 0; i < 20; ++i) {
                if (visible(shows) == wanted) return true;
                game.Send("advance 0.1");
            }
        }
        return false;
    };
    // 540 x 960 at 75 % is a 1440 x 2560 canvas: the tab bar lies along its bottom edge.
    const json tab = game.Send("ui HUD/TabBar/AlliesTabButton")["rect"];
    EXPECT_FLOAT_EQ(tab[1].get<float>() + tab[3].get<float>(), 2560 - 18);
    EXPECT_TRUE(clickUntil("HUD/TabBar/AlliesTabButton", 0.375f, "HUD/Tabs/AlliesTab", true));

    EXPECT_EQ(game.Send("scale 125")["interfaceScale"], 125);
    game.Send("advance 0.2");
    game.Send("press HUD/AchievementsCorner/StatsButton");
    game.Send("advance 0.5");
    ASSERT_TRUE(visible("HUD/Stats"));
    // The window's box (960 units wide) and a margin of 24 a side shrink to the 864-unit width of the
    // canvas now.
    const json box = game.Send("ui HUD/Stats/Box")["rect"];
    const float fit = 864.0f / (960 + 48);
    EXPECT_NEAR(box[0].get<float>(), 24 * fit, 0.5f);
    EXPECT_NEAR(box[2].get<float>(), 960 * fit, 0.5f);
    EXPECT_TRUE(clickUntil("HUD/Stats/Box/closeButton", 0.625f, "HUD/Stats", false));
    EXPECT_EQ(game.Send("quit")["quit"], true);
    EXPECT_EQ(game.WaitForExit(), 0) << game.Stderr();
}

// Command lines the window cannot honour are refused before anything opens.
TEST(WindowScreen, RefusesOptionsTheWindowCannotHonour) {
    const std::vector<std::tuple<std::vector<std::string>, std::string>> cases = {
        {{"--frames", "0"}, "--frames needs a whole number"},
        {{"--frames", "ten"}, "--frames needs a whole number"},
        {{"--headless", "--screenshot", "x.png"}, "need the window"},
        {{"--headless", "--timing"}, "need the window"},
        {{"--start-time", "2026-01-31T12:00:00"}, "need --headless"},
        {{"--screenshot"}, "--screenshot needs a value"},
        {{"--interface-scale", "77"}, "--interface-scale needs a percentage: the interface scale must be a multiple of 5"},
        {{"--interface-scale", "200"}, "from 75 to 150, not \"200\""},
        {{"--interface-scale", "big"}, "--interface-scale needs a percentage"},
    };
    for (const auto& [arguments, message] : cases) {
        GameWindow::Launch launch;
        launch.arguments = arguments;
        GameWindow game(launch);
        EXPECT_EQ(game.WaitForExit(), 2) << arguments.front();
        EXPECT_NE(game.Stderr().find(message), std::string::npos) << game.Stderr();
    }
}

}  // namespace
}  // namespace screen_tests
