#include "ui/UIController.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <map>
#include <memory>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

#include "common/MessageSystem.h"
#include "common/NumberFormatter.h"
#include "core/Enemy.h"
#include "core/GameController.h"
#include "engine/FrameLoop.h"
#include "engine/Node.h"
#include "engine/Resources.h"
#include "engine/Task.h"
#include "engine/WidgetAlphaGroup.h"
#include "engine/WidgetButton.h"
#include "engine/WidgetImage.h"
#include "engine/WidgetInput.h"
#include "engine/WidgetLayout.h"
#include "engine/WidgetSlider.h"
#include "engine/WidgetText.h"
#include "ships/Player.h"

using namespace game;
using engine::Widget;
using engine::WidgetKind;

namespace {

class UIControllerTest : public ::testing::Test {
protected:
    void SetUp() override {
        engine::Resources::AddRoot(STARWAKE_RESOURCES_DIR);
        ui = std::make_unique<UIController>();
    }
    static void Frames(int n, double dt) {
        for (int i = 0; i < n; ++i) engine::FrameLoop::Instance().RunFrame(dt);
    }

    Widget& W(const char* name) {
        Widget* w = ui->Root().FindByName(name);
        if (!w) throw std::runtime_error(std::string("no widget ") + name);
        return *w;
    }
    std::string Text(const char* name) { return dynamic_cast<engine::WidgetText&>(W(name)).Text(); }
    float RingFill(const char* name) { return dynamic_cast<engine::WidgetImage&>(*W(name).Child(0)).FillAmount(); }
    // Clicks the way the front end does: pointer down and up at the widget's centre.
    void ClickAt(const Widget& w) {
        engine::Rect r = w.CanvasRect();
        glm::vec2 centre{r.x + r.width / 2, r.y + r.height / 2};
        engine::WidgetInput input(ui->Root());
        input.PointerDown(centre);
        input.PointerUp(centre);
    }

    std::unique_ptr<UIController> ui;
};

}  // namespace

TEST_F(UIControllerTest, LayoutHasEveryWidgetTheHudNeedsOnce) {
    const std::map<std::string, WidgetKind> needed = {
        {"panelLoading", WidgetKind::AlphaGroup}, {"sliderLoading", WidgetKind::Slider},
        {"HPBar", WidgetKind::Image},             {"HPText", WidgetKind::Text},
        {"LevelBar", WidgetKind::Image},          {"LevelText", WidgetKind::Text},
        {"LevelNotification", WidgetKind::Text},  {"TimeBar", WidgetKind::Image},
        {"TimeText", WidgetKind::Text},           {"GoldText", WidgetKind::Text},
        {"RelicGoldText", WidgetKind::Text},      {"PreRelicGoldText", WidgetKind::Text},
        {"DiamondText", WidgetKind::Text},        {"BossFight", WidgetKind::Button},
        {"LeaveBossFight", WidgetKind::Button},   {"OfflineGoldButton", WidgetKind::AlphaGroup},
        {"ExitPanel", WidgetKind::Panel},         {"offlineIcon", WidgetKind::Image},
        {"TotalDPSAllies", WidgetKind::Text},     {"ActualDPS", WidgetKind::Text},
        {"dpsBonusTimerText", WidgetKind::Text},
    };
    std::map<std::string, int> seen;
    auto count = [&](auto& self, const Widget& w) -> void {
        ++seen[w.Name()];
        for (size_t i = 0; i < w.ChildCount(); ++i) self(self, *w.Child(i));
    };
    count(count, ui->Root());
    EXPECT_EQ(ui->Root().Name(), "HUD");
    for (const auto& [name, kind] : needed) {
        EXPECT_EQ(seen[name], 1) << name;
        Widget* w = ui->Root().FindByName(name);
        ASSERT_NE(w, nullptr) << name;
        EXPECT_EQ(w->Kind(), kind) << name;
        engine::Rect r = w->CanvasRect();  // on the canvas
        EXPECT_GE(r.x, 0) << name;
        EXPECT_GE(r.y, 0) << name;
        EXPECT_LE(r.x + r.width, Widget::CanvasWidth) << name;
        EXPECT_LE(r.y + r.height, Widget::CanvasHeight) << name;
    }
    EXPECT_EQ(ui->Root().Lookup("HUD/BossFight"), &W("BossFight"));
    for (const char* ring : {"HPBar", "LevelBar", "TimeBar"})
        EXPECT_EQ(dynamic_cast<engine::WidgetImage&>(*W(ring).Child(0)).fillMethod, engine::FillMethod::Radial) << ring;
}

TEST_F(UIControllerTest, StartsWithTheCurtainAndNoBossControls) {
    EXPECT_TRUE(W("panelLoading").visible);
    EXPECT_FLOAT_EQ(W("panelLoading").alpha, 1);
    EXPECT_TRUE(W("sliderLoading").visible);
    for (const char* hidden : {"BossFight", "LeaveBossFight", "TimeBar", "TimeText", "ExitPanel", "OfflineGoldButton"})
        EXPECT_FALSE(W(hidden).visible) << hidden;
    // The curtain swallows taps while it is up.
    EXPECT_EQ(ui->Root().HitTest({540, 300}), ui->Root().FindByName("Curtain"));
    ui->HideLoading();
    EXPECT_EQ(ui->Root().HitTest({540, 1000}), nullptr);  // the battle view: a tap on the game
}

TEST_F(UIControllerTest, MissingOrMistypedWidgetsAreNamed) {
    struct Case { const char* layout; const char* expected; };
    const Case cases[] = {
        {R"({"name": "HUD"})", "test.json: HUD: missing the widget \"panelLoading\""},
        {R"({"name": "HUD", "children": [{"name": "panelLoading"}]})", "test.json: HUD/panelLoading: must be a group"},
    };
    for (const Case& c : cases) {
        try {
            UIController broken(engine::WidgetLayout::Parse(c.layout, "test.json"), "test.json");
            ADD_FAILURE() << c.layout;
        } catch (const std::runtime_error& e) {
            EXPECT_NE(std::string(e.what()).find(c.expected), std::string::npos) << e.what();
        }
    }
}

TEST_F(UIControllerTest, HitPointsRingAndText) {
    struct Case { double hp, max; const char* text; float fill; };
    const Case cases[] = {
        {20, 20, "20 / 20", 1},
        {10, 20, "10 / 20", 0.5f},
        {0, 140, "0 / 140", 0},
        {999.9, 1000, "999 / 1.00A", 0.9999f},
        {1234.5, 5000, "1.23A / 5.00A", 0.2469f},
        {2.5e6, 1e7, "2.50B / 10.00B", 0.25f},
    };
    Enemy enemy;
    for (const Case& c : cases) {
        enemy.maxHitPoints = c.max;
        enemy.hitPoints = c.hp;
        ui->UpdateHP(&enemy, false);
        EXPECT_EQ(Text("HPText"), c.text);
        EXPECT_NEAR(RingFill("HPBar"), c.fill, 1e-4) << c.text;
    }
    ui->UpdateHP(nullptr, true);  // no enemy: nothing changes
    EXPECT_EQ(Text("HPText"), "2.50B / 10.00B");
    // The full hit points are shown anew in another notation, though they have not changed.
    const NumberFormatter::Style before = NumberFormatter::style;
    NumberFormatter::style = NumberFormatter::Style::Scientific;
    ui->UpdateHP(&enemy, false);
    EXPECT_EQ(Text("HPText"), "2.50e6 / 1.00e7");
    NumberFormatter::style = before;
    ui->UpdateHP(&enemy, false);
    EXPECT_EQ(Text("HPText"), "2.50B / 10.00B");
}

TEST_F(UIControllerTest, EnemyRingShrinksAndItsReadoutMovesBelowWhileATabIsOut) {
    const engine::Rect bar0 = W("HPBar").CanvasRect(), text0 = W("HPText").CanvasRect();
    const float gap = bar0.y - (text0.y + text0.height);
    ASSERT_GT(gap, 0);  // the readout sits just above the ring as laid out

    ui->FitEnemyCanvas(1);
    const engine::Rect bar = W("HPBar").CanvasRect(), text = W("HPText").CanvasRect();
    const engine::Rect fill = W("HPBar").Child(0)->CanvasRect();
    EXPECT_FLOAT_EQ(bar.width, bar0.width * UIController::TabEnemyScale);
    EXPECT_FLOAT_EQ(bar.x + bar.width / 2, bar0.x + bar0.width / 2);  // about its centre
    EXPECT_FLOAT_EQ(bar.y + bar.height / 2, bar0.y + bar0.height / 2);
    EXPECT_EQ(fill, bar);  // the fill ring shrinks with its track
    EXPECT_FLOAT_EQ(text.y, bar.y + bar.height + gap);
    EXPECT_FLOAT_EQ(W("HPText").alpha, 1);

    // Half-way out the readout has faded away above the ring; a quarter of the way it is half faded.
    ui->FitEnemyCanvas(0.25f);
    EXPECT_LT(W("HPText").CanvasRect().y, W("HPBar").CanvasRect().y);
    EXPECT_FLOAT_EQ(W("HPText").alpha, 0.5f);

    ui->FitEnemyCanvas(0);
    EXPECT_EQ(W("HPBar").CanvasRect(), bar0);
    EXPECT_EQ(W("HPText").CanvasRect(), text0);
    EXPECT_FLOAT_EQ(W("HPText").alpha, 1);
}

// The ring follows the enemy up and a little to the sides, never down into the fleet nor far sideways
// into the formation; shrunk for a tab it keeps the same centre.
TEST_F(UIControllerTest, HealthRingFollowsTheEnemyButStaysAboveTheFleet) {
    struct Case {
        glm::vec2 enemy, ring;
    };
    const Case cases[] = {
        {{540, 970}, {540, 970}},                                  // at rest, its laid-out centre: around it
        {{540, 700}, {540, 700}},                                  // higher (the tab view): follows
        {{600, 900}, {600, 900}},                                  // a little aside: follows
        {{540, 1400}, {540, 970}},                                 // lower: stays at its place
        {{1000, 1300}, {540 + UIController::RingSway, 970}},       // far right and low
        {{-200, 700}, {540 - UIController::RingSway, 700}},        // far left and high
        {{540, 100}, {540, 970 - UIController::RingRise}},         // far up: stays under the level ring
    };
    for (float tab : {0.0f, 1.0f}) {
        ui->FitEnemyCanvas(tab);
        for (const Case& c : cases) {
            const glm::vec2 ring = ui->EnemyRingCentre(c.enemy);
            EXPECT_FLOAT_EQ(ring.x, c.ring.x) << c.enemy.x << "," << c.enemy.y << " tab " << tab;
            EXPECT_FLOAT_EQ(ring.y, c.ring.y) << c.enemy.x << "," << c.enemy.y << " tab " << tab;
        }
    }
}

TEST_F(UIControllerTest, TimerShowsTwoDecimals) {
    struct Case { double seconds; const char* text; };
    const Case cases[] = {
        {29.5, "29.50"}, {30, "30.00"}, {0, "0.00"}, {0.004, "0.00"}, {9.999, "10.00"}, {99.996, "100.00"},
        {0.125, "0.13"},  // an exact half rounds away from zero
        {0.375, "0.38"},  {1.005, "1.00"},  // 1.005 is stored just below the half
        {-1.5, "-1.50"},  {-0.001, "0.00"},
    };
    char buffer[64];
    for (const Case& c : cases) EXPECT_EQ(UIController::FormatTwoDecimals(c.seconds, buffer, sizeof(buffer)), c.text) << c.seconds;

    // Against the value's exact decimal expansion, rounded by hand at the second decimal: timer-like
    // floats, halves and their neighbours, tiny and large magnitudes, both signs.
    auto expected = [](double value) {
        char exact[1200];
        std::snprintf(exact, sizeof(exact), "%.1100f", std::fabs(value));
        std::string digits(exact, std::strchr(exact, '.'));
        const char* point = std::strchr(exact, '.');
        digits += point[1];
        digits += point[2];
        if (point[3] >= '5') {
            size_t i = digits.size();
            while (i > 0 && digits[i - 1] == '9') digits[--i] = '0';
            if (i == 0) digits.insert(digits.begin(), '1');
            else ++digits[i - 1];
        }
        const bool zero = digits.find_first_not_of('0') == std::string::npos;
        digits.insert(digits.end() - 2, '.');
        return (value < 0 && !zero ? "-" : "") + digits;
    };
    std::vector<double> values;
    for (float t = 60; t > 0; t -= 1.0f / 45) values.push_back(t);  // a boss timer running down
    for (int k = -300; k <= 300; ++k) {
        const double half = k / 100.0 + 0.005;
        values.insert(values.end(), {half, std::nextafter(half, 0.0), std::nextafter(half, 1e300), k * 0.125, -half});
    }
    for (double v : {1e-300, 5e-324, 0.0049999999999999999, 123456789012.345, 999999999999999.9, 9.995, 99.995, -0.005})
        values.push_back(v);
    std::mt19937 draw(7);  // not the game's generator: the game goes on after this
    std::uniform_real_distribution<double> mantissa(-1, 1);
    std::uniform_int_distribution<int> exponent(-60, 49);
    for (int i = 0; i < 2000; ++i) values.push_back(std::ldexp(mantissa(draw), exponent(draw)));
    for (double v : values) ASSERT_EQ(UIController::FormatTwoDecimals(v, buffer, sizeof(buffer)), expected(v)) << std::hexfloat << v;
    // A short buffer keeps what fits, ended.
    char small[4];
    EXPECT_EQ(UIController::FormatTwoDecimals(-12.345, small, sizeof(small)), "-12");

    ui->EnableTimer(true);
    EXPECT_TRUE(W("TimeBar").visible);
    EXPECT_TRUE(W("TimeText").visible);
    ui->UpdateTimer(29.5f, 30);
    EXPECT_EQ(Text("TimeText"), "29.50");
    EXPECT_NEAR(RingFill("TimeBar"), 29.5f / 30, 1e-6);
    ui->UpdateTimer(7.25f, 30);
    EXPECT_EQ(Text("TimeText"), "7.25");
    ui->EnableTimer(false);
    EXPECT_FALSE(W("TimeBar").visible);
    EXPECT_FALSE(W("TimeText").visible);
}

TEST_F(UIControllerTest, BossButtonsShowAndReachTheirCallbacks) {
    ui->HideLoading();
    int fights = 0, leaves = 0;
    ui->SetBossFightAction([&] { ++fights; });
    ui->SetLeaveBossFightAction([&] { ++leaves; });
    Widget& fight = W("BossFight");
    Widget& leave = W("LeaveBossFight");

    ClickAt(fight);  // hidden: the press goes to the game
    EXPECT_EQ(fights, 0);

    ui->EnableBossButton(true);
    EXPECT_TRUE(fight.visible);
    ClickAt(fight);
    EXPECT_EQ(fights, 1);
    EXPECT_EQ(leaves, 0);

    ui->EnableBossButton(false);
    ui->EnableLeaveBossButton(true);
    EXPECT_FALSE(fight.visible);
    ClickAt(leave);
    EXPECT_EQ(fights, 1);
    EXPECT_EQ(leaves, 1);
    ui->EnableLeaveBossButton(false);
    ClickAt(leave);
    EXPECT_EQ(leaves, 1);

    ui->SetBossFightAction(nullptr);
    ui->EnableBossButton(true);
    EXPECT_TRUE(dynamic_cast<engine::WidgetButton&>(fight).Click());  // no action given: harmless
}

TEST_F(UIControllerTest, CurrencyReadouts) {
    ui->UpdateGold(0);
    EXPECT_EQ(Text("GoldText"), "$ 0");
    ui->UpdateGold(1500);
    EXPECT_EQ(Text("GoldText"), "$ 1.50A");
    ui->UpdateRelicGold(12345);
    EXPECT_EQ(Text("RelicGoldText"), "& 12.34A");
    ui->UpdatePreRelicGold(7.9);
    EXPECT_EQ(Text("PreRelicGoldText"), "* 7");
    // Diamonds read like every other amount.
    ui->UpdateDiamond(999);
    EXPECT_EQ(Text("DiamondText"), "\u00BA 999");
    ui->UpdateDiamond(1500);
    EXPECT_EQ(Text("DiamondText"), "\u00BA 1.50A");
    ui->UpdateDiamond(1234567);
    EXPECT_EQ(Text("DiamondText"), "\u00BA 1.23B");
}

TEST_F(UIControllerTest, LevelNumberNoticeAndKillRing) {
    ui->UpdateLevel(7);
    EXPECT_EQ(Text("LevelText"), "Level 7");
    ui->UpdateLevel(12);
    EXPECT_EQ(Text("LevelText"), "Level 12");
    ui->NotifiyNewLevel(13);
    EXPECT_EQ(Text("LevelNotification"), "Level 13");
    EXPECT_EQ(Text("LevelText"), "Level 12");
    ui->UpdateEnemyKill(3, 10);
    EXPECT_FLOAT_EQ(RingFill("LevelBar"), 0.3f);
    ui->UpdateEnemyKill(14, 10);  // the pre-boss stage counts on past the level's total
    EXPECT_FLOAT_EQ(RingFill("LevelBar"), 1);
    ui->UpdateEnemyKill(0, 0);
    EXPECT_FLOAT_EQ(RingFill("LevelBar"), 0);
}

// The next level's notice shows over the warp: it comes up, stays, fades out and hides, on game time
// (a paused game holds it), and a second notice before the first has gone starts it over.
TEST_F(UIControllerTest, LevelNoticeShowsThenFadesOnGameTime) {
    auto& notice = W("LevelNotification");
    EXPECT_FALSE(notice.visible);
    ui->NotifiyNewLevel(4);
    Frames(1, 1.0 / 45);
    EXPECT_TRUE(notice.visible);
    EXPECT_EQ(Text("LevelNotification"), "Level 4");
    EXPECT_LT(notice.alpha, 0.5f);  // coming up
    Frames(45, 1.0 / 45);
    EXPECT_TRUE(notice.visible);
    EXPECT_FLOAT_EQ(notice.alpha, 1);

    engine::FrameLoop::Instance().SetTimeScale(0);
    Frames(45 * 10, 1.0 / 45);
    EXPECT_TRUE(notice.visible) << "a paused game still shows it";
    EXPECT_FLOAT_EQ(notice.alpha, 1);
    engine::FrameLoop::Instance().SetTimeScale(1);

    // Fading out: lower every frame until it hides, within the second after the hold.
    float last = 1;
    int frames = 0;
    while (notice.visible && frames < 45 * 3) {
        Frames(1, 1.0 / 45);
        ++frames;
        if (notice.visible) {
            EXPECT_LE(notice.alpha, last);
            last = notice.alpha;
        }
    }
    EXPECT_FALSE(notice.visible);
    EXPECT_GE(frames, 45 * 1.0);
    EXPECT_LE(frames, 45 * 2.5);

    // A notice while one is still up starts over at the new number.
    ui->NotifiyNewLevel(5);
    Frames(45, 1.0 / 45);
    ui->NotifiyNewLevel(6);
    Frames(45, 1.0 / 45);
    EXPECT_TRUE(notice.visible);
    EXPECT_EQ(Text("LevelNotification"), "Level 6");
    Frames(45 * 3, 1.0 / 45);
    EXPECT_FALSE(notice.visible);
}

TEST_F(UIControllerTest, CurrentDpsIsSmoothedAndDecaysToTheAllies) {
    ui->UpdateAlliesDPS(100);
    EXPECT_EQ(Text("TotalDPSAllies"), "Allies DPS 100");
    // Steady tapping of 10 damage per 0.1 s settles at 100 per second.
    for (int i = 0; i < 60; ++i) ui->UpdateActualDPS(10);
    EXPECT_DOUBLE_EQ(ui->dpsHistory, 100);
    EXPECT_EQ(Text("ActualDPS"), "DPS 200");
    // Then each step without taps halves the tap part.
    const char* decay[] = {"DPS 150", "DPS 125", "DPS 112", "DPS 106"};
    for (const char* expected : decay) {
        ui->UpdateActualDPS(0);
        EXPECT_EQ(Text("ActualDPS"), expected);
    }
    ui->UpdateAlliesDPS(2500);
    EXPECT_EQ(Text("TotalDPSAllies"), "Allies DPS 2.50A");
}

TEST_F(UIControllerTest, InitFollowsTheGameController) {
    GameController controller;
    Player player;
    controller.player = &player;
    controller.Diamond(7);
    controller.PreRelicGold(3);
    GameController::Instance = &controller;
    ui->Init();
    EXPECT_EQ(Text("GoldText"), "$ 0");
    EXPECT_EQ(Text("DiamondText"), "\u00BA 7");
    EXPECT_EQ(Text("PreRelicGoldText"), "* 3");
    controller.Diamond(9);
    EXPECT_EQ(Text("DiamondText"), "\u00BA 9");
    // A notation change redraws the diamonds too (the gold readouts hear it from their own lists).
    controller.Diamond(1500);
    NumberFormatter::style = NumberFormatter::Style::Scientific;
    MessageSystem::SendMessage(MessageType::NotationChange, nullptr, true);
    EXPECT_EQ(Text("DiamondText"), "\u00BA 1.50e3");
    NumberFormatter::style = NumberFormatter::Style::Simplified;
    player.damageAcumulated = 4;
    controller.RefreshTimerAction.Invoke();  // every 0.1 s: the taps since the last refresh
    EXPECT_DOUBLE_EQ(ui->dpsHistory, 20);
    EXPECT_EQ(player.damageAcumulated, 0);
    EXPECT_EQ(Text("ActualDPS"), "DPS 20");

    ui.reset();  // a destroyed HUD leaves the controller's lists
    EXPECT_TRUE(controller.DiamondUpdateAction.Empty());
    EXPECT_TRUE(controller.RefreshTimerAction.Empty());
    controller.Diamond(10);
    MessageSystem::SendMessage(MessageType::NotationChange, nullptr, true);  // nobody left to hear it
    GameController::Instance = nullptr;
}

TEST_F(UIControllerTest, LoadingBarFillsThenTheCurtainFadesOnRealTime) {
    auto& panel = W("panelLoading");
    auto& bar = dynamic_cast<engine::WidgetSlider&>(W("sliderLoading"));
    engine::FrameLoop::Instance().SetTimeScale(0);  // the game is paused while loading
    ui->SetLoadingRange(3, 0);
    ui->IncreaseLoadingProgress();
    ui->IncreaseLoadingProgress();
    EXPECT_EQ(bar.Value(), 2);
    EXPECT_TRUE(bar.visible);
    Frames(5, 0.02);
    EXPECT_FLOAT_EQ(panel.alpha, 1);  // nothing fades before the bar is full
    ui->IncreaseLoadingProgress();
    EXPECT_FALSE(bar.visible);
    EXPECT_TRUE(panel.visible);
    float last = panel.alpha;
    EXPECT_LT(last, 1);
    int frames = 0;
    while (panel.visible && frames < 100) {
        Frames(1, 0.02);
        ++frames;
        if (panel.visible) {
            EXPECT_LT(panel.alpha, last);
            last = panel.alpha;
        }
    }
    EXPECT_FALSE(panel.visible);
    EXPECT_GE(frames, 19);  // 0.05 per step
    EXPECT_LE(frames, 21);
}

TEST_F(UIControllerTest, ReloadCurtainHasNoBarAndCanBeRestarted) {
    auto& panel = W("panelLoading");
    ui->HideLoading();
    EXPECT_FALSE(panel.visible);
    ui->StartLoading(false);
    EXPECT_TRUE(panel.visible);
    EXPECT_FALSE(W("sliderLoading").visible);
    ui->FinishLoading();
    Frames(5, 0.02);
    EXPECT_LT(panel.alpha, 0.8f);
    ui->StartLoading(true);  // a new load stops the fade and shows the curtain fully again
    Frames(5, 0.02);
    EXPECT_FLOAT_EQ(panel.alpha, 1);
    EXPECT_TRUE(W("sliderLoading").visible);
    ui->FinishLoading();
    Frames(30, 0.02);
    EXPECT_FALSE(panel.visible);
}

TEST_F(UIControllerTest, ExitQuestionToggles) {
    ui->HideLoading();
    int exits = 0;
    ui->SetExitAction([&] { ++exits; });
    ui->Exit();
    EXPECT_TRUE(W("ExitPanel").visible);
    ui->Exit();
    EXPECT_FALSE(W("ExitPanel").visible);
    ui->Exit();
    // Its backdrop takes every tap away from the game.
    EXPECT_EQ(ui->Root().HitTest({540, 100}), ui->Root().Find("ExitPanel/Backdrop"));
    ClickAt(*ui->Root().Find("ExitPanel/Box/No"));
    EXPECT_FALSE(W("ExitPanel").visible);
    EXPECT_EQ(exits, 0);
    ui->Exit();
    ClickAt(*ui->Root().Find("ExitPanel/Box/Yes"));
    EXPECT_EQ(exits, 1);
}

TEST_F(UIControllerTest, OfflineGoldButtonAndIcon) {
    ui->UpdateOfflineGold(0.5);
    EXPECT_FALSE(W("OfflineGoldButton").visible);
    ui->UpdateOfflineGold(1);
    EXPECT_TRUE(W("OfflineGoldButton").visible);
    ui->UpdateOfflineGold(0);  // only collecting hides it
    EXPECT_TRUE(W("OfflineGoldButton").visible);
    ui->ShowOfflineIcon(true);
    EXPECT_TRUE(W("offlineIcon").visible);
    ui->ShowOfflineIcon(false);
    EXPECT_FALSE(W("offlineIcon").visible);
}
