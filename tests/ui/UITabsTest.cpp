// The HUD's bottom tabs in the running game: opening, switching and closing, their sounds, the zoom
// state the camera reads, which ship panels the lists show, and the back key's order.
#include "ui/UITabs.h"

#include <gtest/gtest.h>

#include <cmath>
#include <nlohmann/json.hpp>
#include <stdexcept>

#include "common/MessageSystem.h"
#include "core/Enemy.h"
#include "core/GameController.h"
#include "engine/Resources.h"
#include "engine/WidgetButton.h"
#include "engine/WidgetInput.h"
#include "engine/WidgetLayout.h"
#include "engine/WidgetScrollArea.h"
#include "engine/WidgetText.h"
#include "presentation/SoundController.h"
#include "ships/Ally.h"
#include "ui/UIAllyInfo.h"
#include "ui/UIController.h"
#include "support/GameFixture.h"

using namespace game;
using engine::Widget;

namespace {

// The running game with the loading curtain gone; the enemy cannot die.
class UITabsTest : public testing_support::GameFixture {
protected:
    void SetUp() override {
        StartGame(5);
        tabs = &scene.ui->Tabs();
        scene.ui->HideLoading();
        gc->enemy()->maxHitPoints = gc->enemy()->hitPoints = 1e300;
    }
    // A click as the window makes it: pointer down and up at the widget's centre.
    void ClickAt(const Widget& w) {
        const engine::Rect r = w.CanvasRect();
        const glm::vec2 centre{r.x + r.width / 2, r.y + r.height / 2};
        engine::WidgetInput input(scene.ui->Root());
        input.PointerDown(centre);
        input.PointerUp(centre);
    }
    Widget& TabButton(int i) { return tabs->TabButton(i); }
    uint64_t Plays(std::string_view clip) const { return SoundController::Instance->PlayCount(clip); }
    std::vector<std::string> ShownAllyPanels() const {
        std::vector<std::string> names;
        const auto& list = tabs->List(1);
        for (size_t i = 0; i < list.ChildCount(); ++i)
            if (list.Child(i)->visible) names.push_back(list.Child(i)->Name());
        return names;
    }

    UITabs* tabs = nullptr;
};

}  // namespace

TEST_F(UITabsTest, TabsOpenSwitchAndCloseWithTheirSounds) {
    EXPECT_EQ(tabs->ActiveTab(), -1);
    for (int i = 0; i < UITabs::TabCount; ++i) EXPECT_FALSE(tabs->Page(i).visible) << i;
    EXPECT_TRUE(tabs->ZoomOut());

    ClickAt(TabButton(0));
    EXPECT_EQ(tabs->ActiveTab(), 0);
    EXPECT_TRUE(tabs->Page(0).visible);
    EXPECT_FALSE(tabs->ZoomOut());  // the camera moves in
    EXPECT_TRUE(tabs->TabRequested(UITabs::Tabs::PlayerTab));
    EXPECT_EQ(Plays("tabOpen"), 1u);
    loop.Run(1);  // the animation reaches the page: the request was a one-shot
    EXPECT_FALSE(tabs->TabRequested(UITabs::Tabs::PlayerTab));

    ClickAt(TabButton(0));  // the open tab again: nothing
    EXPECT_EQ(Plays("tabOpen"), 1u);
    EXPECT_FALSE(tabs->TabRequested(UITabs::Tabs::PlayerTab));

    ClickAt(TabButton(1));  // straight to another tab, without closing first
    EXPECT_EQ(tabs->ActiveTab(), 1);
    EXPECT_FALSE(tabs->Page(0).visible);
    EXPECT_TRUE(tabs->Page(1).visible);
    EXPECT_TRUE(tabs->TabRequested(UITabs::Tabs::AlliesTab));
    EXPECT_EQ(Plays("tabOpen"), 2u);
    EXPECT_EQ(Plays("tabClose"), 0u);
    Seconds(UITabs::OpenSeconds + 0.05);
    EXPECT_FLOAT_EQ(tabs->PageProgress(1), 1);
    EXPECT_FLOAT_EQ(tabs->Page(1).alpha, 1);
    const float openTop = tabs->Page(1).rect.y;

    // The page's own close button; the page fades out and takes no input meanwhile.
    ClickAt(*tabs->Page(1).Find("closeButton"));
    EXPECT_EQ(tabs->ActiveTab(), -1);
    EXPECT_TRUE(tabs->ZoomOut());
    EXPECT_TRUE(tabs->CloseRequested());
    EXPECT_EQ(Plays("tabClose"), 1u);
    EXPECT_FALSE(tabs->Page(1).Find("List")->Interactive());
    loop.Run(1);
    EXPECT_FALSE(tabs->CloseRequested());
    EXPECT_TRUE(tabs->Page(1).visible);
    EXPECT_LT(tabs->Page(1).alpha, 1);
    Seconds(UITabs::OpenSeconds + 0.05);
    EXPECT_FALSE(tabs->Page(1).visible);
    // A closed page is left faded out and slid down, like a page never opened.
    EXPECT_FLOAT_EQ(tabs->Page(1).alpha, 0);
    EXPECT_FLOAT_EQ(tabs->Page(1).rect.y, openTop + UITabs::SlideDistance);
    EXPECT_FLOAT_EQ(tabs->Page(2).alpha, 0);

    tabs->CloseTabs();  // nothing open: no sound
    scene.ui->CloseTabs();
    EXPECT_EQ(Plays("tabClose"), 1u);
    for (int bad : {-1, 4, 99}) tabs->SetActiveTab(bad);
    EXPECT_EQ(tabs->ActiveTab(), -1);
    EXPECT_EQ(Plays("tabOpen"), 2u);
}

TEST_F(UITabsTest, TheZoomEasesInWhileATabIsOpenAndOutWhenClosed) {
    EXPECT_FLOAT_EQ(tabs->Zoom(), 1);
    scene.ui->SetActiveTab(3);
    float last = tabs->Zoom();
    for (int frame = 0; frame < 10; ++frame) {
        loop.Run(1);
        EXPECT_LT(tabs->Zoom(), last);
        last = tabs->Zoom();
    }
    EXPECT_GT(tabs->Zoom(), 0);
    Seconds(UITabs::ZoomSeconds);
    EXPECT_FLOAT_EQ(tabs->Zoom(), 0);
    // Switching tabs keeps the camera in.
    tabs->SetActiveTab(2);
    Seconds(0.2);
    EXPECT_FLOAT_EQ(tabs->Zoom(), 0);
    tabs->CloseTabs();
    Seconds(UITabs::ZoomSeconds / 2);
    EXPECT_GT(tabs->Zoom(), 0);
    EXPECT_LT(tabs->Zoom(), 1);
    Seconds(UITabs::ZoomSeconds);
    EXPECT_FLOAT_EQ(tabs->Zoom(), 1);
}

TEST_F(UITabsTest, PagesTakeTapsButStayUnderTheExitQuestion) {
    Widget& root = scene.ui->Root();
    const glm::vec2 onPage{540, 1300};
    EXPECT_EQ(root.HitTest(onPage), nullptr);  // closed: the battle view
    tabs->SetActiveTab(0);
    Widget* hit = root.HitTest(onPage);
    ASSERT_NE(hit, nullptr);
    EXPECT_EQ(hit->Path().rfind("HUD/Tabs/PlayerTab/", 0), 0u) << hit->Path();
    // Later siblings draw on top: the exit question and the curtain come after the tabs.
    // The pages slide out from behind the tab bar.
    size_t tabsAt = 0, barAt = 0, exitAt = 0, windowAt = 0;
    for (size_t i = 0; i < root.ChildCount(); ++i) {
        if (root.Child(i) == &tabs->Root()) tabsAt = i;
        if (root.Child(i)->Name() == "TabBar") barAt = i;
        if (root.Child(i) == &tabs->AllyInfo().Window()) windowAt = i;
        if (root.Child(i)->Name() == "ExitPanel") exitAt = i;
    }
    EXPECT_LT(tabsAt, barAt);
    EXPECT_LT(barAt, windowAt);
    EXPECT_LT(windowAt, exitAt);
    EXPECT_EQ(root.Child(root.ChildCount() - 1)->Name(), "panelLoading");
    scene.ui->Exit();
    EXPECT_EQ(root.HitTest(onPage), root.Find("ExitPanel/Backdrop"));
}

// With any page out, the DPS readouts (what a purchase changes) are neither under the page nor under
// the tab bar, and the page takes taps across the whole width of the screen, edges included, so no
// tap reaches the ships behind it.
TEST_F(UITabsTest, DpsReadoutsStayInSightOverEveryPageAndPagesCoverTheWidth) {
    Widget& root = scene.ui->Root();
    auto overlaps = [](const engine::Rect& a, const engine::Rect& b) {
        return a.x < b.x + b.width && b.x < a.x + a.width && a.y < b.y + b.height && b.y < a.y + a.height;
    };
    const char* pages[] = {"PlayerTab", "AlliesTab", "RelicsTab", "DiamondsTab"};
    for (int i = 0; i < 4; ++i) {
        tabs->SetActiveTab(i);
        Seconds(1);
        Widget* page = root.FindByName(pages[i]);
        ASSERT_NE(page, nullptr);
        ASSERT_TRUE(page->visible);
        const engine::Rect pageRect = page->CanvasRect();
        for (const char* name : {"ActualDPS", "TotalDPSAllies"}) {
            Widget* readout = root.FindByName(name);
            ASSERT_NE(readout, nullptr) << name;
            EXPECT_TRUE(readout->visible) << name;
            const engine::Rect r = readout->CanvasRect();
            EXPECT_FALSE(overlaps(r, pageRect)) << name << " under " << pages[i];
            EXPECT_FALSE(overlaps(r, root.FindByName("TabBar")->CanvasRect())) << name << " under the tab bar";
            // Nothing drawn later takes its place either.
            const Widget* hit = root.HitTest({r.x + r.width / 2, r.y + r.height / 2});
            EXPECT_TRUE(hit == nullptr || hit->Path().find(pages[i]) == std::string::npos) << name << ": " << hit->Path();
        }
        for (float x : {1.0f, 6.0f, 540.0f, 1074.0f, 1079.0f}) {
            const Widget* hit = root.HitTest({x, pageRect.y + pageRect.height - 4});
            ASSERT_NE(hit, nullptr) << pages[i] << " at x " << x;
            EXPECT_NE(hit->Path().find(pages[i]), std::string::npos) << pages[i] << " at x " << x << ": " << hit->Path();
        }
    }
}

TEST_F(UITabsTest, TheListsShowThePlayerEveryBoughtAllyAndTheNextOneStacked) {
    ASSERT_NE(tabs->PlayerPanel(), nullptr);
    EXPECT_TRUE(tabs->PlayerPanel()->Panel().visible);
    EXPECT_EQ(tabs->PlayerPanel()->Panel().Path(), "HUD/Tabs/PlayerTab/List/Player");
    ASSERT_EQ(tabs->AllyPanels().size(), gc->allies.size());
    EXPECT_EQ(ShownAllyPanels(), std::vector<std::string>({"Ally1"}));

    // A saved game restores two allies: after the restart message the lists follow in the next frame.
    gc->allies[0]->LevelUp(3, false);
    gc->allies[1]->LevelUp(1, false);
    gc->allies[4]->LevelUp(2, false);  // bought out of turn (the console can)
    MessageSystem::SendMessage(MessageType::Restart, nullptr, true);
    loop.Run(1);
    EXPECT_EQ(ShownAllyPanels(), std::vector<std::string>({"Ally1", "Ally2", "Ally3", "Ally5"}));
    // Stacked without gaps, the list as tall as its panels.
    const auto& list = tabs->List(1);
    float y = UITabs::PanelGap;
    for (const char* name : {"Ally1", "Ally2", "Ally3", "Ally5"}) {
        const Widget* panel = list.Find(name);
        EXPECT_FLOAT_EQ(panel->rect.y, y) << name;
        y += panel->rect.height + UITabs::PanelGap;
    }
    EXPECT_FLOAT_EQ(list.contentSize.y, y);

    // A restart puts every ally back to level 0: only the first shows again.
    gc->alliesController.Restart();
    MessageSystem::SendMessage(MessageType::Restart, nullptr, true);
    loop.Run(1);
    EXPECT_EQ(ShownAllyPanels(), std::vector<std::string>({"Ally1"}));
    EXPECT_FLOAT_EQ(list.contentSize.y, UITabs::PanelGap * 2 + list.Find("Ally1")->rect.height);
}

TEST_F(UITabsTest, AListChangedWhileItsTabWasClosedIsStackedWhenTheTabOpens) {
    // The panels are reached through the widget tree, as the renderer reaches them, not through List.
    Widget* found = tabs->Page(1).FindByName("List");
    ASSERT_NE(found, nullptr);
    const auto& list = static_cast<const engine::WidgetScrollArea&>(*found);
    ASSERT_FALSE(tabs->Page(1).visible);
    gc->allies[0]->LevelUp(1, false);
    gc->allies[1]->LevelUp(1, false);
    MessageSystem::SendMessage(MessageType::Restart, nullptr, true);
    loop.Run(3);  // the closed list gains two panels

    for (const bool openedByClick : {false, true}) {
        SCOPED_TRACE(openedByClick ? "opened by its button" : "opened directly");
        if (openedByClick) {
            tabs->CloseTabs();
            loop.Run(30);  // the page has faded out
            ASSERT_FALSE(tabs->Page(1).visible);
            gc->allies[2]->LevelUp(1, false);  // and the next ally is bought meanwhile
            MessageSystem::SendMessage(MessageType::Restart, nullptr, true);
            loop.Run(3);
            ClickAt(TabButton(1));
        } else {
            tabs->SetActiveTab(1);
        }
        // Stacked in the very frame the page shows, before the tabs' next update.
        ASSERT_TRUE(tabs->Page(1).visible);
        float y = UITabs::PanelGap;
        size_t shown = 0;
        for (size_t i = 0; i < list.ChildCount(); ++i) {
            const Widget* panel = list.Child(i);
            if (!panel->visible) continue;
            EXPECT_FLOAT_EQ(panel->rect.y, y) << panel->Name();
            y += panel->rect.height + UITabs::PanelGap;
            ++shown;
        }
        EXPECT_EQ(shown, openedByClick ? 4u : 3u);
        EXPECT_FLOAT_EQ(list.contentSize.y, y);
    }
}

TEST_F(UITabsTest, TheBackKeyClosesTheAllyWindowThenTheKeyListThenTheTab) {
    EXPECT_FALSE(tabs->HotkeysShown());
    tabs->ToggleHotkeys();
    EXPECT_TRUE(tabs->HotkeysShown());
    tabs->SetActiveTab(1);
    gc->allies[0]->LevelUp(1, false);
    ASSERT_TRUE(tabs->AllyPanels()[0]->infoButton->Click());
    ASSERT_TRUE(tabs->AllyInfo().IsOpen());

    EXPECT_TRUE(tabs->CloseTopPanel());
    EXPECT_FALSE(tabs->AllyInfo().IsOpen());
    EXPECT_TRUE(tabs->HotkeysShown());
    EXPECT_EQ(tabs->ActiveTab(), 1);
    EXPECT_TRUE(tabs->CloseTopPanel());
    EXPECT_FALSE(tabs->HotkeysShown());
    EXPECT_TRUE(tabs->CloseTopPanel());
    EXPECT_EQ(tabs->ActiveTab(), -1);
    EXPECT_FALSE(tabs->CloseTopPanel());
    EXPECT_EQ(Plays("tabClose"), 1u);

    // Closing the tabs (as a restart does) also closes the window.
    tabs->SetActiveTab(1);
    ASSERT_TRUE(tabs->AllyPanels()[0]->infoButton->Click());
    scene.ui->CloseTabs();
    EXPECT_FALSE(tabs->AllyInfo().IsOpen());
    // The player's picture opens nothing.
    tabs->SetActiveTab(0);
    ASSERT_TRUE(tabs->PlayerPanel()->infoButton->Click());
    EXPECT_FALSE(tabs->AllyInfo().IsOpen());
}

TEST_F(UITabsTest, TheAlliesTabBadgeCountsTheNewMarkersUntilARestart) {
    const Widget* badge = TabButton(1).FindByName("Badge");
    ASSERT_NE(badge, nullptr);
    const auto* count = dynamic_cast<const engine::WidgetText*>(badge->FindByName("Count"));
    ASSERT_NE(count, nullptr);
    // The diamonds' tab has one too, for the shop's new items; the other two have none.
    for (int i : {0, 2}) EXPECT_EQ(TabButton(i).FindByName("Badge"), nullptr) << i;
    auto send = [](MessageType type) { MessageSystem::SendMessage(type, nullptr, true); };
    EXPECT_FALSE(badge->visible);

    // The first ally's marker comes up with the gold, through the bus at the end of the frame.
    gc->Gold(gc->allies[0]->levelUpCost);
    EXPECT_FALSE(badge->visible);
    loop.Run(1);
    EXPECT_TRUE(badge->visible);
    EXPECT_EQ(count->Text(), "1");
    send(MessageType::AllyAvailable);
    EXPECT_EQ(count->Text(), "2");
    send(MessageType::AllyBought);
    EXPECT_TRUE(badge->visible);
    EXPECT_EQ(count->Text(), "1");
    send(MessageType::AllyBought);
    EXPECT_FALSE(badge->visible);
    // Unpaired, the count goes below zero and stays hidden; the next ally shows it again from there.
    send(MessageType::AllyBought);
    EXPECT_FALSE(badge->visible);
    send(MessageType::AllyAvailable);
    EXPECT_TRUE(badge->visible);
    EXPECT_EQ(count->Text(), "0");

    send(MessageType::AllyAvailable);
    send(MessageType::AllyAvailable);
    send(MessageType::Restart);
    EXPECT_FALSE(badge->visible);
    send(MessageType::AllyAvailable);
    EXPECT_EQ(count->Text(), "1");
    // Other tabs' messages are not the allies'.
    send(MessageType::PowerUpAvailable);
    EXPECT_EQ(count->Text(), "1");
}

TEST(UITabsLayoutTest, AHudWithoutTheTabButtonsIsNamedInTheError) {
    engine::Resources::ClearRoots();
    engine::Resources::AddRoot(STARWAKE_RESOURCES_DIR);
    auto text = engine::Resources::LoadText("UI/HUD");
    ASSERT_TRUE(text);
    auto layout = nlohmann::ordered_json::parse(*text);
    auto& children = layout["children"];
    for (size_t i = 0; i < children.size(); ++i)
        if (children[i]["name"] == "TabBar") children.erase(i);
    try {
        UIController hud(engine::WidgetLayout::FromJson(layout, "test.json"), "test.json");
        ADD_FAILURE() << "a HUD without tab buttons was accepted";
    } catch (const std::runtime_error& e) {
        EXPECT_NE(std::string(e.what()).find("test.json: HUD: missing the widget \"PlayerTabButton\""), std::string::npos) << e.what();
    }
}
