#include "engine/WidgetCanvas.h"

#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "engine/WidgetButton.h"
#include "engine/WidgetInput.h"
#include "engine/WidgetLayout.h"
#include "engine/WidgetScrollArea.h"

using namespace engine;

namespace {

constexpr float Tolerance = 0.01f;

std::unique_ptr<Widget> LoadLayout(const std::string& name) {
    const std::string path = std::string(STARWAKE_RESOURCES_DIR) + "/UI/" + name + ".json";
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return WidgetLayout::Parse(text.str(), path);
}

// The HUD as the game mounts it: the main layout with the tab pages, the record buttons and a few
// windows added as top-level groups before the exit question.
std::unique_ptr<Widget> GameHud() {
    std::unique_ptr<Widget> root = LoadLayout("HUD");
    Widget* exitPanel = root->Find("ExitPanel");
    for (const char* layout : {"ShipsTab", "AchievementsCorner", "Prompt", "Stats", "Achievements", "AllyInfo", "Restart", "AdBonus",
                               "RelicShop"})
        root->InsertChild(LoadLayout(layout), exitPanel);
    return root;
}

bool Inside(const Rect& r, glm::vec2 size) {
    return r.x >= -Tolerance && r.y >= -Tolerance && r.x + r.width <= size.x + Tolerance && r.y + r.height <= size.y + Tolerance;
}

bool Overlap(const Rect& a, const Rect& b) {
    return a.x < b.x + b.width && b.x < a.x + a.width && a.y < b.y + b.height && b.y < a.y + a.height;
}

std::string Show(const Rect& r) {
    std::ostringstream out;
    out << "[" << r.x << ", " << r.y << ", " << r.width << ", " << r.height << "]";
    return out.str();
}

void CollectRects(const Widget& w, std::map<std::string, Rect>& out) {
    out[w.Path()] = w.CanvasRect();
    for (size_t i = 0; i < w.ChildCount(); ++i) CollectRects(*w.Child(i), out);
}

}  // namespace

TEST(CanvasFrame, FollowsTheWindowAndTheScale) {
    struct Case {
        glm::vec2 window;
        int percent;
        glm::vec2 size;
        Rect field;
    };
    const Case cases[] = {
        {{540, 960}, 100, {1080, 1920}, {0, 0, 1080, 1920}},
        {{540, 960}, 125, {864, 1536}, {0, 0, 864, 1536}},
        {{540, 960}, 75, {1440, 2560}, {0, 0, 1440, 2560}},
        // Landscape: the field is the portrait strip in the middle, the canvas the whole window.
        {{1280, 720}, 100, {1280 / 0.375f, 1920}, {(1280 / 0.375f - 1080) / 2, 0, 1080, 1920}},
        {{1280, 720}, 150, {1280 / 0.5625f, 1280}, {(1280 / 0.5625f - 720) / 2, 0, 720, 1280}},
        // Out of range scales are held to the ends of the range.
        {{360, 640}, 200, {720, 1280}, {0, 0, 720, 1280}},
        {{360, 640}, 10, {1440, 2560}, {0, 0, 1440, 2560}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.window.x) + "x" + std::to_string(c.window.y) + " at " + std::to_string(c.percent));
        const CanvasFrame f = CanvasFrame::ForWindow(c.window, c.percent);
        EXPECT_NEAR(f.size.x, c.size.x, 0.01f);
        EXPECT_NEAR(f.size.y, c.size.y, 0.01f);
        EXPECT_NEAR(f.field.x, c.field.x, 0.01f);
        EXPECT_NEAR(f.field.y, c.field.y, 0.01f);
        EXPECT_NEAR(f.field.width, c.field.width, 0.01f);
        EXPECT_NEAR(f.field.height, c.field.height, 0.01f);
        // The canvas covers the window exactly, and the field's frame maps onto the field.
        const glm::vec2 corner = f.CanvasToWindow(f.size);
        EXPECT_NEAR(corner.x, c.window.x, 0.01f);
        EXPECT_NEAR(corner.y, c.window.y, 0.01f);
        const glm::vec2 fieldEnd = f.FieldToCanvas({1080, 1920});
        EXPECT_NEAR(fieldEnd.x, c.field.x + c.field.width, 0.01f);
        EXPECT_NEAR(fieldEnd.y, c.field.y + c.field.height, 0.01f);
        const glm::vec2 back = f.CanvasToField(f.FieldToCanvas({300, 1700}));
        EXPECT_NEAR(back.x, 300, 0.01f);
        EXPECT_NEAR(back.y, 1700, 0.01f);
    }
}

TEST(WidgetCanvas, ReferenceWindowKeepsEveryWidgetWhereTheLayoutPutIt) {
    std::unique_ptr<Widget> hud = GameHud();
    std::map<std::string, Rect> before, after;
    CollectRects(*hud, before);
    WidgetCanvas canvas;
    canvas.Arrange(*hud, CanvasFrame::ForWindow({540, 960}, 100));
    canvas.Arrange(*hud, CanvasFrame::ForWindow({540, 960}, 100));
    CollectRects(*hud, after);
    ASSERT_EQ(before.size(), after.size());
    for (const auto& [path, rect] : before) EXPECT_EQ(after[path], rect) << path << ": " << Show(after[path]) << " for " << Show(rect);
}

TEST(WidgetCanvas, TheHudStaysInsideAtEverySizeAndScale) {
    const glm::vec2 windows[] = {{540, 960}, {360, 640}, {1280, 720}, {1920, 1080}, {270, 480}, {1080, 1200}};
    const int scales[] = {75, 100, 125, 150};
    for (const glm::vec2 window : windows) {
        for (const int percent : scales) {
            SCOPED_TRACE(std::to_string(window.x) + "x" + std::to_string(window.y) + " at " + std::to_string(percent) + " %");
            std::unique_ptr<Widget> hud = GameHud();
            WidgetCanvas canvas;
            // Arranged for another window first: a resize must land where a fresh start would.
            canvas.Arrange(*hud, CanvasFrame::ForWindow({800, 600}, 150));
            const CanvasFrame frame = CanvasFrame::ForWindow(window, percent);
            canvas.Arrange(*hud, frame);
            for (size_t i = 0; i < hud->ChildCount(); ++i) {
                const Widget& group = *hud->Child(i);
                for (size_t j = 0; j < group.ChildCount(); ++j) {
                    const Widget& part = *group.Child(j);
                    const Rect r = part.CanvasRect();
                    EXPECT_TRUE(Inside(r, frame.size)) << part.Path() << " at " << Show(r);
                    // A window's shade covers the whole canvas, so nothing shows past it.
                    if (part.fillsParent && group.fillsParent) {
                        EXPECT_NEAR(r.x, 0, Tolerance) << part.Path();
                        EXPECT_NEAR(r.width, frame.size.x, Tolerance) << part.Path();
                        EXPECT_NEAR(r.height, frame.size.y, Tolerance) << part.Path();
                    }
                }
            }
            const Rect top = hud->Find("TopBar")->CanvasRect(), bar = hud->Find("TabBar")->CanvasRect();
            // The bars' backdrops run from side to side.
            EXPECT_NEAR(hud->Find("TopBar/Backdrop")->CanvasRect().width, frame.size.x, Tolerance);
            EXPECT_NEAR(hud->Find("TabBar/Backdrop")->CanvasRect().width, frame.size.x, Tolerance);
            EXPECT_FALSE(Overlap(top, bar)) << Show(top) << " and " << Show(bar);
            // The tab bar sits on the bottom edge and the pages open right on top of it.
            EXPECT_NEAR(bar.y + bar.height, frame.size.y, Tolerance);
            const Rect page = hud->Find("Tabs/PlayerTab")->CanvasRect();
            EXPECT_NEAR(page.y + page.height, bar.y, Tolerance);
            // Over the 3D view the level ring and the open page reach no further into the field than
            // they do at 100 %, so the enemy between them stays in sight.
            const Rect level = hud->Find("LevelPanel")->CanvasRect();
            EXPECT_LE(level.y + level.height, frame.FieldToCanvas({0, 540}).y + Tolerance);
            EXPECT_GE(page.y, frame.FieldToCanvas({0, 1040}).y - Tolerance);
            // The ring frames the enemy in the 3D view, whatever the interface scale.
            const Rect ring = hud->Find("EnemyCanvas")->CanvasRect();
            const glm::vec2 ringAt = frame.FieldToCanvas({190, 620});
            EXPECT_NEAR(ring.x, ringAt.x, Tolerance);
            EXPECT_NEAR(ring.y, ringAt.y, Tolerance);
            EXPECT_NEAR(ring.width, 700 * frame.field.width / 1080, Tolerance);
        }
    }
}

TEST(WidgetCanvas, AScaleAboveTheDefaultMakesWidgetsLargerWhereThereIsRoom) {
    std::unique_ptr<Widget> hud = GameHud();
    WidgetCanvas canvas;
    const auto onScreen = [&](const char* path, const CanvasFrame& frame) {
        canvas.Arrange(*hud, frame);
        return hud->Find(path)->CanvasRect().width * frame.pointsPerUnit;
    };
    // A landscape canvas is wide: at 125 % the buttons at its sides keep their size in units, so they
    // are drawn a quarter larger, while the top bar over the 3D view keeps the field's proportions.
    const CanvasFrame wide100 = CanvasFrame::ForWindow({1280, 720}, 100), wide125 = CanvasFrame::ForWindow({1280, 720}, 125);
    const float bonus = onScreen("DPSBonusButton", wide100), stats = onScreen("AchievementsCorner/StatsButton", wide100);
    const float gold = onScreen("TopBar/GoldText", wide100);
    EXPECT_NEAR(onScreen("DPSBonusButton", wide125), bonus * 1.25f, 0.01f);
    EXPECT_NEAR(onScreen("AchievementsCorner/StatsButton", wide125), stats * 1.25f, 0.01f);
    EXPECT_NEAR(onScreen("TopBar/GoldText", wide125), gold, 0.01f);
    // In a portrait window a window's box grows until it nearly meets the sides (24 of its units clear
    // each side), and no further.
    EXPECT_NEAR(onScreen("ExitPanel/Box", CanvasFrame::ForWindow({540, 960}, 100)), 400, 0.01f);
    EXPECT_NEAR(onScreen("ExitPanel/Box", CanvasFrame::ForWindow({540, 960}, 125)), 500, 0.01f);
    EXPECT_NEAR(onScreen("ExitPanel/Box", CanvasFrame::ForWindow({540, 960}, 150)), 540 * 800 / 848.0f, 0.01f);
    // The side buttons go to the edges they belong to, keeping their margins.
    const CanvasFrame wide = CanvasFrame::ForWindow({1280, 720}, 100);
    canvas.Arrange(*hud, wide);
    EXPECT_NEAR(hud->Find("AchievementsCorner/StatsButton")->CanvasRect().x + 130 + 20, wide.size.x, Tolerance);
    EXPECT_NEAR(hud->Find("PowerUpButtons")->CanvasRect().x, 24, Tolerance);
}

TEST(WidgetCanvas, GroupsAgainstOneEdgeShrinkTogether) {
    // A full-width bar and a corner button under it: in a narrow canvas both shrink by the bar's
    // factor, so the button stays under the bar instead of growing into it.
    Widget root("R");
    Widget* bar = root.CreateChild<Widget>("Bar");
    bar->rect = {0, 0, 1080, 200};
    bar->anchor = WidgetAnchor::Top;
    Widget* corner = root.CreateChild<Widget>("Corner");
    corner->rect = {880, 220, 160, 160};
    corner->anchor = WidgetAnchor::TopRight;
    Widget* dialog = root.CreateChild<Widget>("Dialog");
    dialog->rect = {340, 860, 400, 200};
    WidgetCanvas canvas;
    CanvasFrame frame;
    frame.size = {540, 1000};
    canvas.Arrange(root, frame);
    EXPECT_FLOAT_EQ(bar->childScale, 0.5f);
    EXPECT_FLOAT_EQ(corner->childScale, 0.5f);
    EXPECT_EQ(corner->rect, (Rect{540 - 200 * 0.5f, 110, 80, 80}));
    // A centred group fits on its own: it is small enough here to keep its size, in the middle.
    EXPECT_FLOAT_EQ(dialog->childScale, 1);
    EXPECT_EQ(dialog->rect, (Rect{70, 400, 400, 200}));
}

TEST(WidgetCanvas, ShrunkGroupsTakeClicksAndDragsInTheirOwnUnits) {
    auto root = WidgetLayout::Parse(R"({"name": "R", "children": [
        {"name": "Bar", "anchor": "bottom", "rect": [0, 1720, 1080, 200], "children": [
            {"name": "Back", "type": "image"},
            {"name": "Go", "type": "button", "rect": [540, 50, 200, 100]},
            {"name": "List", "type": "scroll", "rect": [0, 0, 500, 200], "contentSize": [500, 1000]}]}]})",
                                    "UI/Test.json");
    WidgetCanvas canvas;
    CanvasFrame frame;
    frame.size = {540, 960};
    canvas.Arrange(*root, frame);
    Widget* go = root->Find("Bar/Go");
    EXPECT_EQ(go->CanvasRect(), (Rect{270, 960 - 100 + 25, 100, 50}));
    EXPECT_FLOAT_EQ(go->CanvasScale(), 0.5f);
    // The backdrop spans the width, and only the bar's height.
    EXPECT_EQ(root->Find("Bar/Back")->CanvasRect(), (Rect{0, 860, 540, 100}));

    WidgetInput input(*root);
    int clicks = 0;
    Connection c = static_cast<WidgetButton*>(go)->onClick.Subscribe([&] { ++clicks; });
    EXPECT_EQ(input.PointerDown({280, 890}), go);
    input.PointerUp({280, 890});
    EXPECT_EQ(clicks, 1);
    // Just past its scaled edge is free.
    EXPECT_EQ(input.PointerDown({380, 890}), nullptr);
    input.PointerUp({380, 890});

    // A drag of 50 canvas units is 100 of the list's own: the content follows the finger.
    auto* list = root->FindAs<WidgetScrollArea>("Bar/List");
    ASSERT_EQ(input.PointerDown({100, 940}), list);
    input.PointerMove({100, 890});
    input.PointerUp({100, 890});
    EXPECT_FLOAT_EQ(list->ContentOffset().y, 100);
}
