/*
 * Drives four tab pages with their ship panels, an ally window and a key list. The constructor
 * loads and mounts the widgets, and Init fills the lists once there is a game controller.
 * SetActiveTab and CloseTabs set the targets, _activeTab and _zoomOut; the frame loop's Update
 * then moves _progress and _zoom towards them, and ApplyPage turns a page's progress into its fade
 * and position. A restart message only raises a flag, which the next Update answers by choosing
 * again which panels show.
 */
#include "ui/UITabs.h"

#include <algorithm>
#include <nlohmann/json.hpp>
#include <stdexcept>

#include "common/MessageSystem.h"
#include "core/Const.h"
#include "core/GameController.h"
#include "engine/FrameLoop.h"
#include "engine/Resources.h"
#include "engine/WidgetButton.h"
#include "engine/WidgetLayout.h"
#include "engine/WidgetScrollArea.h"
#include "presentation/SoundController.h"
#include "ships/Ally.h"
#include "ships/Player.h"
#include "ui/UIAllyInfo.h"
#include "ui/UITabNotification.h"
#include "ui/UIUnlockSkills.h"

namespace game {

using namespace engine;
using Json = nlohmann::ordered_json;

namespace {

constexpr engine::Color White{1, 1, 1, 1};
constexpr engine::Color ActiveTabColor{Const::colorRelic.r, Const::colorRelic.g, Const::colorRelic.b, 1};

// When the path does not resolve to a file, the path itself is returned, so error messages still
// name their source.
std::string SourceOf(std::string_view path) { return Resources::ResolveFile(path).value_or(std::string(path)); }


// Finds a widget by name and checks both its C++ type and its kind, throwing with the source and
// the widget's path when either is wrong. Passing Panel waives the kind check, so for "HotkeyList"
// a widget of another kind is accepted too.
template <class T>
T* RequireIn(const Widget& root, std::string_view name, WidgetKind kind, const std::string& source) {
    Widget* w = root.FindByName(name);
    if (!w) throw std::runtime_error(source + ": " + root.Path() + ": missing the widget \"" + std::string(name) + "\"");
    T* typed = dynamic_cast<T*>(w);
    if (!typed || (kind != WidgetKind::Panel && w->Kind() != kind))
        throw std::runtime_error(source + ": " + w->Path() + ": must be a " + std::string(Widget::KindName(kind)));
    return typed;
}

// Eases a linear 0 to 1 so that motion starts and ends gently. The ends and the middle stay put
// (0.5 gives 0.5), while 0.25 gives 0.0625 * 2.5 = 0.15625. The clamp keeps values outside the
// range at the ends.
float SmoothStep(float t) {
    t = std::clamp(t, 0.0f, 1.0f);
    return t * t * (3 - 2 * t);
}

}  // namespace

UITabs::UITabs(Widget& hud, Widget* before, const std::string& hudSource) {
    for (int i = 0; i < TabCount; ++i) {
        const size_t k = static_cast<size_t>(i);
        _tabButtons[k] = RequireIn<WidgetButton>(hud, tabButtonName[k], WidgetKind::Button, hudSource);
        // The index is captured by value, because the callback runs long after the loop variable
        // is gone.
        _buttons.push_back(_tabButtons[k]->onClick.Subscribe([this, i] { SetActiveTab(i); }));
    }
    // Each ally panel says on the bus when its "new" marker comes and goes.
    WidgetButton& alliesButton = *_tabButtons[static_cast<size_t>(Tabs::AlliesTab)];
    Widget* badge = alliesButton.FindByName(BadgeName);
    if (!badge)
        throw std::runtime_error(hudSource + ": " + alliesButton.Path() + ": missing the badge \"" + std::string(BadgeName) + "\"");
    _alliesBadge = std::make_unique<UITabNotification>(*badge, MessageType::AllyAvailable, MessageType::AllyBought, hudSource);
    // The shop's entries say when their "new" mark comes and goes; the marks outlive a restart.
    WidgetButton& diamondsButton = *_tabButtons[static_cast<size_t>(Tabs::DiamondsTab)];
    Widget* diamondsBadge = diamondsButton.FindByName(BadgeName);
    if (!diamondsBadge)
        throw std::runtime_error(hudSource + ": " + diamondsButton.Path() + ": missing the badge \"" + std::string(BadgeName) + "\"");
    _diamondsBadge =
        std::make_unique<UITabNotification>(*diamondsBadge, MessageType::DiamondsShow, MessageType::DiamondsHide, hudSource, false);

    // The pages.
    const std::string source = SourceOf(LayoutPath);
    std::unique_ptr<Widget> tabs = WidgetLayout::Load(LayoutPath);
    for (size_t i = 0; i < TabCount; ++i) {
        Widget* page = tabs->Find(tabBoolName[i]);
        if (!page)
            throw std::runtime_error(source + ": " + tabs->Name() + ": missing the page \"" + std::string(tabBoolName[i]) + "\"");
        _pages[i] = page;
        // The y from the layout is the page's open position. It has to be read before the first
        // ApplyPage, which overwrites rect.y with the slide added.
        _pageTop[i] = page->rect.y;
        page->visible = false;
        ApplyPage(static_cast<int>(i));  // closed: faded out and slid down, as Update leaves a closed page
        _lists[i] = RequireIn<WidgetScrollArea>(*page, "List", WidgetKind::ScrollArea, source);
        auto* close = RequireIn<WidgetButton>(*page, "closeButton", WidgetKind::Button, source);
        _buttons.push_back(close->onClick.Subscribe(this, &UITabs::CloseTabs));
    }
    // Page 1 is the allies' page.
    _unlockSkillsButton = RequireIn<WidgetButton>(*_pages[1], "UnlockSkills", WidgetKind::Button, source);
    _unlockSkillsButton->enabled = false;  // until Init knows the allies
    _hotkeys = RequireIn<Widget>(*tabs, "HotkeyList", WidgetKind::Panel, source);
    _hotkeys->visible = false;

    // The panel template, parsed once and checked by building one panel from it.
    _panelSource = SourceOf(UIShip::LayoutPath);
    auto panelText = Resources::LoadText(UIShip::LayoutPath);
    if (!panelText) throw std::runtime_error(std::string(UIShip::LayoutPath) + ": layout not found");
    _panelTemplate = std::make_unique<Json>();
    try {
        *_panelTemplate = Json::parse(*panelText);
    } catch (const Json::exception& e) {
        throw std::runtime_error(_panelSource + ": not valid JSON: " + e.what());
    }
    {
        // A faulty template throws here rather than later in Init. The trial panel has no ship,
        // and it is declared after its widget so that it is destroyed first, while the widget
        // still exists.
        std::unique_ptr<Widget> probe = WidgetLayout::FromJson(*_panelTemplate, _panelSource);
        UIShip check(*probe, nullptr, _panelSource);
    }

    // The pages go just under the tab bar, so a page slides out from behind it; the ally window covers
    // everything up to `before`.
    std::string windowSource;
    std::unique_ptr<Widget> window = UIAllyInfo::BuildWindow(windowSource);
    // The button may sit several levels deep, so this climbs to the ancestor that is a direct
    // child of the HUD, the place to insert the pages at. If the climb ends without meeting the
    // HUD, bar is null and `before` is used instead.
    Widget* bar = _tabButtons[0];
    while (bar && bar->Parent() != &hud) bar = bar->Parent();
    _root = hud.InsertChild(std::move(tabs), bar ? bar : before);
    Widget* mountedWindow = hud.InsertChild(std::move(window), before);
    _allyInfo = std::make_unique<UIAllyInfo>(*mountedWindow, windowSource);

    // Subscribed only once the pages and lists that Update works on are bound.
    _frameUpdate = FrameLoop::Instance().update.Subscribe(this, &UITabs::Update);
    HighlightButtons();
}

UITabs::~UITabs() {
    DropPanels();
    _allyInfo.reset();
}

// ---- Ship panels ------------------------------------------------------------------------------------

std::unique_ptr<UIShip> UITabs::MakePanel(WidgetScrollArea& list, const std::string& name, BaseShip* ship) {
    // Each panel is built from its own copy of the parsed template, so setting the name does not
    // touch the shared one and the text is not parsed again.
    Json desc = *_panelTemplate;
    desc["name"] = name;
    Widget* panel = list.AddChild(WidgetLayout::FromJson(desc, _panelSource));
    auto ui = std::make_unique<UIShip>(*panel, ship, _panelSource);
    // The panels all point at the one _bulkKeys member, so SetBulkKeys reaches them without a
    // loop.
    ui->bulkKeys = &_bulkKeys;
    return ui;
}

// Takes down the unlock button's logic and the ship panels. The widgets are noted first, because
// the UIShip objects that know them are destroyed before them; the other way round a UIShip would
// outlive the widget it is bound to. The unlock button's own widget belongs to the page and stays.
void UITabs::DropPanels() {
    _unlockSkills.reset();
    std::vector<Widget*> widgets;
    if (_playerPanel) widgets.push_back(&_playerPanel->Panel());
    for (auto& panel : _allyPanels) widgets.push_back(&panel->Panel());
    _playerPanel.reset();
    _allyPanels.clear();
    for (Widget* w : widgets)
        if (w->Parent()) w->Parent()->DestroyChild(w);
}

void UITabs::Init() {
    GameController* gc = GameController::Instance;
    if (!gc || gc == _followed) return;
    if (_followed) {
        _allyInfo->Close();
        DropPanels();
    }
    _followed = gc;

    WidgetScrollArea& players = *_lists[static_cast<size_t>(Tabs::PlayerTab)];
    WidgetScrollArea& allies = *_lists[static_cast<size_t>(Tabs::AlliesTab)];
    if (gc->player) _playerPanel = MakePanel(players, "Player", gc->player);
    UIShip* previous = nullptr;
    for (size_t i = 0; i < gc->allies.size(); ++i) {
        _allyPanels.push_back(MakePanel(allies, "Ally" + std::to_string(i + 1), gc->allies[i]));
        // Chains the ally panels in list order. The raw pointers stay valid while the vector
        // grows, since it holds unique_ptrs and the panels themselves do not move.
        if (previous) previous->NextAlly = _allyPanels.back().get();
        previous = _allyPanels.back().get();
    }
    _unlockSkills = std::make_unique<UIUnlockSkills>(*_unlockSkillsButton, &gc->alliesController);
    _unlockSkills->Start();

    if (_playerPanel) _playerPanel->Start();
    ShowShipPanels();
    // Init can run again for another game controller; the check keeps a second listener from being
    // attached.
    if (!_restart.Connected()) _restart = MessageSystem::AttachListener(MessageType::Restart, MessageHandlerDelegate(this, &UITabs::Restart));
    // Stacking comes after ShowShipPanels, because hidden panels take no space in a list.
    RelayoutList(players);
    RelayoutList(allies);
}

void UITabs::ShowShipPanels() {
    if (_playerPanel) _playerPanel->Show();
    // With ally levels 5, 0, 0, 3 the first, second and fourth panels show and the third hides:
    // only the first ally at level 0 is let through, wherever it stands.
    bool nextShown = false;
    for (auto& panel : _allyPanels) {
        if (panel->ship->level > 0) {
            panel->Show();
        } else if (!nextShown) {
            panel->Show();
            nextShown = true;
        } else {
            panel->Hide();
        }
    }
}

bool UITabs::Restart(BaseMessage*) {
    // A load sends this before it applies the saved game: the panels follow in the next frame, when
    // the levels are in place.
    _restartPending = true;
    return false;
}

WidgetScrollArea& UITabs::List(int tabIndex) const {
    RelayoutShipList(tabIndex);
    return *_lists[static_cast<size_t>(tabIndex)];
}

void UITabs::RelayoutShipList(int tabIndex) const {
    if (tabIndex == static_cast<int>(Tabs::PlayerTab) || tabIndex == static_cast<int>(Tabs::AlliesTab))
        RelayoutList(*_lists[static_cast<size_t>(tabIndex)]);
}

void UITabs::RelayoutList(WidgetScrollArea& list) {
    // Two shown panels 100 high land at 12 and 124, and the content height becomes 236, which
    // includes a gap below the last. A hidden panel between them would leave no hole.
    float y = PanelGap;
    for (size_t i = 0; i < list.ChildCount(); ++i) {
        Widget* w = list.Child(i);
        if (!w->visible) continue;
        w->rect.y = y;
        y += w->rect.height + PanelGap;
    }
    list.contentSize = {list.rect.width, y};
    list.SetContentOffset(list.ContentOffset());  // keeps the offset inside a shorter list
}

// ---- Tabs ---------------------------------------------------------------------------------------

void UITabs::SetActiveTab(int tabIndex) {
    if (tabIndex == _activeTab || tabIndex < 0 || tabIndex >= TabCount) return;
    if (_activeTab >= 0) {
        // Straight from one tab to the other: the old page goes at once.
        const size_t old = static_cast<size_t>(_activeTab);
        // Update skips a page that is hidden and not active, so the reset has to happen here. With
        // its progress at 0, ApplyPage puts the page back faded out and slid down, ready for its
        // next opening.
        _pages[old]->visible = false;
        _progress[old] = 0;
        ApplyPage(_activeTab);
    }
    const size_t i = static_cast<size_t>(tabIndex);
    _activeTab = tabIndex;
    // One request at a time: a page left before the animation reached it is no longer wanted.
    _requested.fill(false);
    _requested[i] = true;
    _zoomOut = false;
    _pages[i]->visible = true;
    // A page reopened while it still fades out was disabled by CloseTabs, so it must take input
    // again. Its progress is not reset, so it turns back from where it stands.
    _pages[i]->enabled = true;
    RelayoutShipList(tabIndex);  // its panels may have changed while it was out of sight
    ApplyPage(tabIndex);
    HighlightButtons();
    PlaySound(OpenSound);
}

void UITabs::CloseTabs() {
    if (_activeTab == -1) return;
    _closeRequested = true;
    _zoomOut = true;
    // The page fades out and takes no input meanwhile.
    _pages[static_cast<size_t>(_activeTab)]->enabled = false;
    // Clearing the index is what makes Update run the page backwards. It comes after the line
    // above, which still needs the old index.
    _activeTab = -1;
    if (_allyInfo->IsOpen()) _allyInfo->Close();
    HighlightButtons();
    PlaySound(CloseSound);
}

void UITabs::EnterTab(Tabs tab) { _requested[static_cast<size_t>(tab)] = false; }

// _zoom moves linearly and is eased only when read, so a change of direction half-way goes on from
// the same point.
float UITabs::Zoom() const { return SmoothStep(_zoom); }

float UITabs::PageProgress(int tabIndex) const {
    if (tabIndex < 0 || tabIndex >= TabCount) return 0;
    return _progress[static_cast<size_t>(tabIndex)];
}

bool UITabs::CloseTopPanel() {
    // One call closes one thing, from the top down: with the ally window open over a tab, the
    // first call closes the window and the second the tab.
    if (_allyInfo->IsOpen()) {
        _allyInfo->Close();
        return true;
    }
    if (_hotkeys->visible) {
        _hotkeys->visible = false;
        return true;
    }
    if (_activeTab >= 0) {
        CloseTabs();
        return true;
    }
    return false;
}

void UITabs::ToggleHotkeys() { _hotkeys->visible = !_hotkeys->visible; }

bool UITabs::HotkeysShown() const { return _hotkeys->visible; }

void UITabs::SetBulkKeys(bool shift, bool ctrl) {
    _bulkKeys.shift = shift;
    _bulkKeys.ctrl = ctrl;
}

void UITabs::Update() {
    const float dt = FrameLoop::Instance().UnscaledDeltaTime();
    // The tabs' animation reaches the requested page, or the closed state.
    for (int i = 0; i < TabCount; ++i)
        if (_requested[static_cast<size_t>(i)] && i == _activeTab) EnterTab(static_cast<Tabs>(i));
    // The close trigger is readable from CloseTabs until this point in the next update.
    _closeRequested = false;

    // The share of the full way covered in this frame: 0.05 s of 0.2 s is 0.25, so four such
    // frames open a page. A duration of 0 finishes in one frame instead of dividing by zero.
    const float step = OpenSeconds > 0 ? dt / OpenSeconds : 1.0f;
    for (int i = 0; i < TabCount; ++i) {
        const size_t k = static_cast<size_t>(i);
        if (i == _activeTab) {
            _progress[k] = std::min(1.0f, _progress[k] + step);
        } else if (_pages[k]->visible) {
            _progress[k] = std::max(0.0f, _progress[k] - step);
            if (_progress[k] <= 0) {
                // Once hidden, the page is skipped in later frames. Its input, switched off by
                // CloseTabs, is restored here for the next opening.
                _pages[k]->visible = false;
                _pages[k]->enabled = true;
            }
        } else {
            continue;  // closed and still: its place and fade were set when it last moved
        }
        ApplyPage(i);
    }

    const float target = _zoomOut ? 1.0f : 0.0f;
    const float zoomStep = ZoomSeconds > 0 ? dt / ZoomSeconds : 1.0f;
    // The min and max stop the zoom at its target: from 0.9 with a step of 0.2 towards 1 it ends
    // at 1, not 1.1. Once there, the second branch gives the target again, so it stays still.
    _zoom = _zoom < target ? std::min(target, _zoom + zoomStep) : std::max(target, _zoom - zoomStep);

    // Several restarts within one frame lead to a single pass. It runs before the stacking below,
    // so a visible list is laid out with the new set of panels in the same frame.
    if (_restartPending) {
        _restartPending = false;
        ShowShipPanels();
    }
    // Only what can be seen (a page also while it fades out): walking the twenty-one panels of a
    // closed list every frame was a good part of a late-game frame.
    for (const Tabs tab : {Tabs::PlayerTab, Tabs::AlliesTab})
        if (_pages[static_cast<size_t>(tab)]->visible) RelayoutShipList(static_cast<int>(tab));
}

void UITabs::ApplyPage(int tabIndex) {
    const size_t k = static_cast<size_t>(tabIndex);
    // One eased value sets both fade and place. At progress 0.25 it is 0.15625, so the page is
    // about 16% opaque and 0.84375 * 80 = 67.5 below its open position; at 1 it sits exactly
    // there.
    const float eased = SmoothStep(_progress[k]);
    _pages[k]->alpha = eased;
    _pages[k]->rect.y = _pageTop[k] + (1 - eased) * SlideDistance;
}

void UITabs::HighlightButtons() {
    // With no tab open the active index is -1, which matches no button, so all of them turn white.
    for (int i = 0; i < TabCount; ++i) _tabButtons[static_cast<size_t>(i)]->color = i == _activeTab ? ActiveTabColor : White;
}

void UITabs::PlaySound(std::string_view clip) {
    // Without a sound controller the tabs work silently.
    if (SoundController::Instance) SoundController::Instance->PlaySound(clip, 1.0f);
}

}  // namespace game
