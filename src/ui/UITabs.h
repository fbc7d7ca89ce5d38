#pragma once
// The four bottom tabs of the HUD (player, allies, relics, diamonds) and what they hold: the player's
// ship panel, the ally panels with the unlock-all-skills button, the ally detail window, and the
// keyboard help. Opening a tab moves the camera in and closing it moves it out to show the whole
// fleet; that zoom is kept here as plain state ("ZoomOut" and an eased factor) for the camera and the
// renderer to read, like every other animation parameter of the tabs.
//
// The pages come from "UI/ShipsTab", one panel per ship from "UI/ShipPanel", the window from
// "UI/AllyInfo"; they are mounted in the HUD's widget tree, so the front end draws them and routes
// input to them like the rest of the HUD. The tab buttons themselves, and the allies' tab badge, are
// part of the HUD layout.
#include <array>
#include <cstdint>
#include <memory>
#include <nlohmann/json_fwd.hpp>
#include <string>
#include <string_view>
#include <vector>

#include "engine/Event.h"
#include "ui/UIShip.h"

namespace engine {
class Widget;
class WidgetButton;
class WidgetScrollArea;
}  // namespace engine

namespace game {

class BaseMessage;
class GameController;
class UIAllyInfo;
class UITabNotification;
class UIUnlockSkills;

class UITabs {
public:
    enum class Tabs : int32_t { PlayerTab = 0, AlliesTab = 1, RelicsTab = 2, DiamondsTab = 3 };
    static constexpr int TabCount = 4;
    // The animation flag of each tab, by tab index; also the name of the tab's page.
    static constexpr std::array<std::string_view, TabCount> tabBoolName = {"PlayerTab", "AlliesTab", "RelicsTab", "DiamondsTab"};
    // The tab buttons in the HUD layout, by tab index.
    static constexpr std::array<std::string_view, TabCount> tabButtonName = {"PlayerTabButton", "AlliesTabButton",
                                                                             "RelicsTabButton", "DiamondsTabButton"};
    // The counting badge on a tab button ("Badge" among its children in the HUD layout): the allies'
    // tab counts the allies newly affordable, the diamonds' tab the shop items with a new stored use.
    static constexpr std::string_view BadgeName = "Badge";
    static constexpr std::string_view LayoutPath = "UI/ShipsTab";
    static constexpr std::string_view OpenSound = "tabOpen";
    static constexpr std::string_view CloseSound = "tabClose";
    // A page slides up this far while it fades in, in this long (real time: the tabs work while paused).
    static constexpr float OpenSeconds = 0.2f;
    static constexpr float SlideDistance = 80;
    // The camera's zoom between in (0) and out (1) takes this long.
    static constexpr float ZoomSeconds = 0.6f;
    // Space between the panels of a list, and above the first.
    static constexpr float PanelGap = 12;

    // Builds the pages, the panel template and the ally window and mounts them in the HUD tree: the
    // pages just under the tab bar, the window just before `before` (at the end when null); binds the
    // HUD's four tab buttons. Throws
    // std::runtime_error naming the file and the widget when a layout is missing or malformed or a
    // tab button is missing.
    UITabs(engine::Widget& hud, engine::Widget* before, const std::string& hudSource);
    ~UITabs();
    UITabs(const UITabs&) = delete;
    UITabs& operator=(const UITabs&) = delete;

    // Once the saved game is applied: one panel per ship of the game controller (the player's first,
    // then the allies in their order), the unlock-all button, and which panels show. Nothing happens
    // without a game controller, or again for the same one.
    void Init();
    // The player's panel, every bought ally's and the first ally still to buy; the rest hide. Runs at
    // Init and again in the frame after every restart message (a load or a prestige restart).
    void ShowShipPanels();

    // Opens a tab (0 to 3); the open tab again, or an index out of range, does nothing. Another tab
    // switches directly.
    void SetActiveTab(int tabIndex);
    // Closes the open tab (and the ally window); nothing when none is open.
    void CloseTabs();
    // The tab's page has been reached by the animation: its one-shot request flag goes back to false.
    void EnterTab(Tabs tab);
    // -1 while every tab is closed.
    int ActiveTab() const { return _activeTab; }
    // The animation parameters: a tab's request flag (by its name in tabBoolName), the close trigger
    // not yet taken, and "ZoomOut".
    bool TabRequested(Tabs tab) const { return _requested[static_cast<size_t>(tab)]; }
    bool CloseRequested() const { return _closeRequested; }
    bool ZoomOut() const { return _zoomOut; }
    // The eased zoom factor: 1 while zoomed out (the whole fleet), 0 while a tab is open.
    float Zoom() const;
    // An open page's progress from 0 (closed) to 1 (fully out).
    float PageProgress(int tabIndex) const;

    // The back key: closes the ally window, else the key list, else the open tab; false when nothing
    // was open.
    bool CloseTopPanel();
    // The key list, hidden at first; the window toggles it with "?".
    void ToggleHotkeys();
    bool HotkeysShown() const;
    // The modifier keys the window holds: Shift buys up to 10 levels at a click, Ctrl up to 100.
    void SetBulkKeys(bool shift, bool ctrl);
    const UIShip::BulkKeys& BulkKeys() const { return _bulkKeys; }

    // Per frame (the frame loop's update): the animations, and the layout of the lists on show. A list
    // out of sight is laid out when its page opens or when it is read through List.
    void Update();

    engine::Widget& Root() const { return *_root; }
    engine::Widget& Page(int tabIndex) const { return *_pages[static_cast<size_t>(tabIndex)]; }
    // The tab's list, its panels stacked as they stand now.
    engine::WidgetScrollArea& List(int tabIndex) const;
    engine::WidgetButton& TabButton(int tabIndex) const { return *_tabButtons[static_cast<size_t>(tabIndex)]; }
    UITabNotification& AlliesBadge() const { return *_alliesBadge; }
    UITabNotification& DiamondsBadge() const { return *_diamondsBadge; }
    UIShip* PlayerPanel() const { return _playerPanel.get(); }
    const std::vector<std::unique_ptr<UIShip>>& AllyPanels() const { return _allyPanels; }
    UIAllyInfo& AllyInfo() const { return *_allyInfo; }
    // Null before Init.
    UIUnlockSkills* UnlockSkills() const { return _unlockSkills.get(); }

    bool Restart(BaseMessage* message);

private:
    std::unique_ptr<UIShip> MakePanel(engine::WidgetScrollArea& list, const std::string& name, BaseShip* ship);
    void DropPanels();
    // Stacks the shown panels of the player's and the allies' lists (the other tabs lay out their own).
    void RelayoutShipList(int tabIndex) const;
    static void RelayoutList(engine::WidgetScrollArea& list);
    void ApplyPage(int tabIndex);
    void HighlightButtons();
    void PlaySound(std::string_view clip);

    engine::Widget* _root = nullptr;
    engine::Widget* _hotkeys = nullptr;
    std::array<engine::Widget*, TabCount> _pages{};
    std::array<engine::WidgetScrollArea*, TabCount> _lists{};
    std::array<engine::WidgetButton*, TabCount> _tabButtons{};
    std::array<float, TabCount> _pageTop{};
    std::array<float, TabCount> _progress{};
    std::array<bool, TabCount> _requested{};
    engine::WidgetButton* _unlockSkillsButton = nullptr;
    std::unique_ptr<nlohmann::ordered_json> _panelTemplate;
    std::string _panelSource;

    std::unique_ptr<UITabNotification> _alliesBadge;
    std::unique_ptr<UITabNotification> _diamondsBadge;
    std::unique_ptr<UIAllyInfo> _allyInfo;
    std::unique_ptr<UIShip> _playerPanel;
    std::vector<std::unique_ptr<UIShip>> _allyPanels;
    std::unique_ptr<UIUnlockSkills> _unlockSkills;
    UIShip::BulkKeys _bulkKeys;

    int _activeTab = -1;
    bool _closeRequested = false;
    bool _zoomOut = true;
    float _zoom = 1;
    bool _restartPending = false;
    GameController* _followed = nullptr;
    // Last, so they end first (also when the constructor throws half-way): the HUD's tab buttons, the
    // pages' close buttons, the frame loop's update and the bus.
    std::vector<engine::Connection> _buttons;
    engine::Connection _frameUpdate;
    engine::Connection _restart;
};

}  // namespace game
