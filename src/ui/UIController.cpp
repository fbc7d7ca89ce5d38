/*
 * Owns the HUD's widget tree and the windows laid over it, and turns game state into text, ring
 * fills and visibility. The constructor binds the named widgets, throws when one is missing,
 * inserts the windows in drawing order and raises the loading curtain. Init has to follow once a
 * GameController exists: it subscribes the readouts to that controller, rebuilds the toast pool
 * and shows the current values. Fades run as tasks kept in members, so a new one can stop the one
 * before. Button actions go out through callbacks that may be unset.
 */
#include "ui/UIController.h"

#include "engine/FrameLoop.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <stdexcept>

#include "common/MessageSystem.h"
#include "common/NumberFormatter.h"
#include "core/Const.h"
#include "core/Enemy.h"
#include "core/GameController.h"
#include "engine/Resources.h"
#include "engine/WidgetAlphaGroup.h"
#include "engine/WidgetButton.h"
#include "engine/WidgetImage.h"
#include "engine/WidgetLayout.h"
#include "engine/WidgetSlider.h"
#include "engine/WidgetText.h"
#include "ships/Player.h"
#include "lang/LanguageUpdater.h"
#include "ui/UIAdBonus.h"
#include "ui/UIAchievementToast.h"
#include "ui/UIAchievements.h"
#include "ui/UIDailyBonus.h"
#include "ui/UIPrompt.h"
#include "ui/UIRelicShop.h"
#include "ui/UIRelicStrip.h"
#include "ui/UIRestart.h"
#include "ui/FPSCounter.h"
#include "ui/UISettings.h"
#include "ui/UITabNotificationExclamation.h"
#include "ui/UIGameServices.h"
#include "ui/UIServicesWindows.h"
#include "ui/UIStats.h"

namespace game {

using namespace engine;

namespace {

// The curtain's fade-out: this much opacity every step, one step per 0.01 s of real time.
constexpr float FadeStep = 0.05f;
// From full opacity this makes about 20 steps, so the curtain lifts in roughly 0.2 s.
constexpr float FadeStepSeconds = 0.01f;
// The next level's notice over the warp, in game seconds: it comes up quickly, stays while the fleet
// is in the tunnel and is gone before the first enemy of the level.
constexpr float NoticeFadeInSeconds = 0.3f;
constexpr float NoticeHoldSeconds = 1.6f;
// Together with the two times above, the whole notice lasts 2.5 s of game time.
constexpr float NoticeFadeOutSeconds = 0.6f;

// The file name used in error messages, or the layout path itself when it does not resolve.
std::string LayoutSource() {
    return Resources::ResolveFile(UIController::LayoutPath).value_or(std::string(UIController::LayoutPath));
}

// Maps a widget class to the kind Require expects. The general form has no body, so requiring a
// class without a specialization below fails the build.
template <class T>
constexpr WidgetKind KindOf();
template <> constexpr WidgetKind KindOf<WidgetText>() { return WidgetKind::Text; }
template <> constexpr WidgetKind KindOf<WidgetImage>() { return WidgetKind::Image; }
template <> constexpr WidgetKind KindOf<WidgetButton>() { return WidgetKind::Button; }
template <> constexpr WidgetKind KindOf<WidgetSlider>() { return WidgetKind::Slider; }
template <> constexpr WidgetKind KindOf<WidgetAlphaGroup>() { return WidgetKind::AlphaGroup; }
// Panel doubles as "no particular kind": Require<Widget> accepts a widget of any kind.
template <> constexpr WidgetKind KindOf<Widget>() { return WidgetKind::Panel; }

}  // namespace

namespace {
// Picks out the images that draw the "RingBack" sprite, going through the tree recursively. The
// constructor calls it before the windows are inserted, so rings inside those are not turned.
void CollectCircles(engine::Widget& widget, std::vector<UICircleHUD>& circles) {
    if (auto* image = dynamic_cast<engine::WidgetImage*>(&widget); image && image->sprite == "RingBack") circles.emplace_back(image);
    for (size_t i = 0; i < widget.ChildCount(); ++i) CollectCircles(*widget.Child(i), circles);
}
}  // namespace

UIController::UIController() : UIController(WidgetLayout::Load(LayoutPath), LayoutSource()) {}

UIController::UIController(std::unique_ptr<Widget> root, const std::string& sourceName)
    : _root(std::move(root)), _source(sourceName) {
    if (!_root) throw std::runtime_error(_source + ": no widget tree");
    _panelLoading = Require<WidgetAlphaGroup>("panelLoading");
    _sliderLoading = Require<WidgetSlider>("sliderLoading");
    _hpBar = Require<Widget>("HPBar");
    _hpFill.fill = RequireRingFill("HPBar");
    _hpText = Require<WidgetText>("HPText");
    _levelFill.fill = RequireRingFill("LevelBar");
    _levelText = RequireLabel("LevelText");
    _levelNotification = RequireLabel("LevelNotification");
    _timeBar = Require<Widget>("TimeBar");
    _timeFill.fill = RequireRingFill("TimeBar");
    _timeText = Require<WidgetText>("TimeText");
    _goldText = Require<WidgetText>("GoldText");
    _relicGoldText = Require<WidgetText>("RelicGoldText");
    _preRelicGoldText = Require<WidgetText>("PreRelicGoldText");
    _diamondText = Require<WidgetText>("DiamondText");
    _bossFight = Require<WidgetButton>("BossFight");
    _leaveBossFight = Require<WidgetButton>("LeaveBossFight");
    _offlineGoldButton = Require<WidgetAlphaGroup>("OfflineGoldButton");
    // Looked up below the button, so a widget called goldText elsewhere in the tree cannot be
    // taken by mistake.
    _offlineGoldText = dynamic_cast<WidgetText*>(_offlineGoldButton->FindByName("goldText"));
    if (!_offlineGoldText) throw std::runtime_error(_source + ": " + _offlineGoldButton->Path() + ": missing its text \"goldText\"");
    _exitPanel = Require<Widget>("ExitPanel");
    _exitYes = dynamic_cast<WidgetButton*>(_exitPanel->FindByName("Yes"));
    _exitNo = dynamic_cast<WidgetButton*>(_exitPanel->FindByName("No"));
    if (!_exitYes || !_exitNo)
        throw std::runtime_error(_source + ": " + _exitPanel->Path() + ": needs the buttons \"Yes\" and \"No\"");
    _offlineIcon = Require<Widget>("offlineIcon");
    _enemyCanvas = Require<Widget>("EnemyCanvas");
    // The rectangles as laid out. FitEnemyCanvas scales from these and not from the current ones,
    // so repeated calls do not add up.
    _hpBarRect = _hpBar->rect;
    _hpTextRect = _hpText->rect;
    CollectCircles(*_root, _circles);
    _frameUpdate = engine::FrameLoop::Instance().update.Subscribe(this, &UIController::UpdateCircles);
    _totalDPSAllies = RequireLabel("TotalDPSAllies");
    _actualDPS = RequireLabel("ActualDPS");

    _buttons.push_back(_bossFight->onClick.Subscribe(this, &UIController::OnBossFightClick));
    _buttons.push_back(_leaveBossFight->onClick.Subscribe(this, &UIController::OnLeaveBossFightClick));
    _buttons.push_back(_exitYes->onClick.Subscribe(this, &UIController::OnExitYesClick));
    _buttons.push_back(_exitNo->onClick.Subscribe(this, &UIController::Exit));
    _dpsBonusButton = Require<WidgetButton>("DPSBonusButton");
    _dpsBonusTimerText = Require<WidgetText>("dpsBonusTimerText");
    _dpsBonusLabel = std::make_unique<LanguageUpdater>(_dpsBonusTimerText, EnumWords::GetDPSBonus);
    _dpsBonusLabel->Start();
    // The callback is read at the moment of the click, so it can be set after construction, and a
    // click without one does nothing.
    _buttons.push_back(_dpsBonusButton->onClick.Subscribe([this] {
        if (_dpsBonusAction) _dpsBonusAction();
    }));
    // Puts the label in its inactive wording; the updater it writes to has to exist by now.
    UpdateDPSBonusTimer(false, 0);

    // The tab pages and the ally window go under the exit question and the loading curtain.
    _tabs = std::make_unique<UITabs>(*_root, _exitPanel->Parent() == _root.get() ? _exitPanel : nullptr, _source);
    // The two record buttons go under the tab pages, which slide over them.
    std::string cornerSource;
    // Goes in before BuildAchievementWindows runs, which looks up AchievementsButton and
    // StatsButton in the tree.
    _root->InsertChild(Window::LoadLayout(CornerLayoutPath, cornerSource), &_tabs->Root());
    BuildRelicWindows(_exitPanel->Parent() == _root.get() ? _exitPanel : nullptr);
    BuildAchievementWindows(_exitPanel->Parent() == _root.get() ? _exitPanel : nullptr);
    // The settings window and its own windows, over the HUD like the others.
    _settingsWindow = UISettings::Mount(*_root, _exitPanel->Parent() == _root.get() ? _exitPanel : nullptr);
    // Toggles only when the hotkeys are hidden, so asking for them twice does not hide them again.
    _settingsWindow->onShortcuts = [this] {
        if (!_tabs->HotkeysShown()) _tabs->ToggleHotkeys();
    };
    _buttons.push_back(Require<WidgetButton>("SettingsButton")->onClick.Subscribe([this] { _settingsWindow->Show(); }));
    Widget* relicsMark = Require<Widget>("RelicsTabButton")->FindByName("Exclamation");
    if (!relicsMark) throw std::runtime_error(_source + ": RelicsTabButton: missing the badge \"Exclamation\"");
    _relicsExclamation = std::make_unique<UITabNotificationExclamation>(*relicsMark, MessageType::RelicsNotificationShow,
                                                                        MessageType::RelicsNotificationHide, relicsMark->FindByName("Mark"));
    auto fps = std::make_unique<WidgetText>("FPSCounter", "");
    fps->rect = {24, 276, 360, 48};
    fps->anchor = engine::WidgetAnchor::TopLeft;
    fps->fontSize = 34;
    fps->color = engine::Color{0.6f, 1.0f, 0.6f, 1.0f};
    // Over the windows, under the loading curtain, which stays last.
    Widget* curtain = _panelLoading->Parent() == _root.get() ? _panelLoading : nullptr;
    // InsertChild takes over ownership and gives back the same widget, so the cast to WidgetText
    // matches what was just made.
    _fpsCounter = std::make_unique<FPSCounter>(*static_cast<WidgetText*>(_root->InsertChild(std::move(fps), curtain)));
    _servicesWindows = std::make_unique<UIServicesWindows>(*_root, _exitPanel->Parent() == _root.get() ? _exitPanel : nullptr);
    // The settings' "Game services" entry opens the services window, which covers the settings like
    // their other windows.
    _settingsWindow->ServicesButton()->visible = true;
    _buttons.push_back(_settingsWindow->ServicesButton()->onClick.Subscribe([this] { _servicesWindows->Services().Show(); }));

    // Construction ends with the curtain up; it stays until the loading calls or HideLoading take
    // it away.
    StartLoading(true);
}

// Needs _tabs to exist already. Each LoadLayout call overwrites source, so a window is constructed
// with it before the next layout is loaded. Windows inserted before the same sibling stack in call
// order, the later one on top.
void UIController::BuildRelicWindows(engine::Widget* before) {
    // The market and the restart window cover the HUD up to the exit question; the prompt goes over them.
    std::string source;
    engine::Widget* shop = _root->InsertChild(Window::LoadLayout(UIRelicShop::LayoutPath, source), before);
    _relicShop = std::make_unique<UIRelicShop>(*shop, source);
    engine::Widget* restart = _root->InsertChild(Window::LoadLayout(UIRestart::LayoutPath, source), before);
    _restartWindow = std::make_unique<UIRestart>(*restart, source);
    engine::Widget* daily = _root->InsertChild(Window::LoadLayout(UIDailyBonus::LayoutPath, source), before);
    _dailyBonus = std::make_unique<UIDailyBonus>(*daily, source);
    engine::Widget* prompt = _root->InsertChild(Window::LoadLayout(UIPrompt::LayoutPath, source), before);
    _prompt = std::make_unique<UIPrompt>(*prompt, source);
    // Placed before the prompt and not before the common sibling, so the prompt stays above this
    // window although it was made first.
    engine::Widget* adBonus = _root->InsertChild(Window::LoadLayout(UIAdBonus::LayoutPath, source), prompt);
    _adBonus = std::make_unique<UIAdBonus>(*adBonus, source);
    const std::string tabsSource = engine::Resources::ResolveFile(UITabs::LayoutPath).value_or(std::string(UITabs::LayoutPath));
    // The strip lives on a tab page and refers to the shop, so both must be built before it and
    // outlive it.
    _relicStrip = std::make_unique<UIRelicStrip>(_tabs->Page(static_cast<int>(UITabs::Tabs::RelicsTab)), *_relicShop, tabsSource);
    _cameraFade = _root->FindByName("CameraFade");
    if (!_cameraFade) throw std::runtime_error(_source + ": missing the widget \"CameraFade\"");
    _cameraFade->visible = false;
}

void UIController::BuildAchievementWindows(engine::Widget* before) {
    std::string source;
    engine::Widget* achievements = _root->InsertChild(Window::LoadLayout(UIAchievements::LayoutPath, source), before);
    _achievementsWindow = std::make_unique<UIAchievements>(*achievements, source);
    engine::Widget* stats = _root->InsertChild(Window::LoadLayout(UIStats::LayoutPath, source), before);
    _statsWindow = std::make_unique<UIStats>(*stats, source);
    auto* openAchievements = Require<WidgetButton>("AchievementsButton");
    auto* openStats = Require<WidgetButton>("StatsButton");
    _buttons.push_back(openAchievements->onClick.Subscribe([this] { _achievementsWindow->Show(); }));
    _buttons.push_back(openStats->onClick.Subscribe([this] { _statsWindow->Show(); }));

    // The toasts show over the windows (a level can be reached with one open), under the exit question.
    auto container = std::make_unique<engine::Widget>(std::string(ToastContainerName));
    // Spans the whole canvas, so a toast's layout position is also its position on the canvas.
    container->rect = {0, 0, engine::Widget::CanvasWidth, engine::Widget::CanvasHeight};
    _achievementToasts = _root->InsertChild(std::move(container), before);
    _toastSource = engine::Resources::ResolveFile(UIAchievementToast::LayoutPath).value_or(std::string(UIAchievementToast::LayoutPath));
    auto text = engine::Resources::LoadText(UIAchievementToast::LayoutPath);
    if (!text) throw std::runtime_error(std::string(UIAchievementToast::LayoutPath) + ": layout not found");
    _toastLayout = std::move(*text);
    // Parses the toast layout once at start. The probe supplies the height at which the first
    // toast appears and is gone when the method returns.
    std::unique_ptr<engine::Widget> probe = WidgetLayout::Parse(_toastLayout, _toastSource);
    _toastTop = probe->rect.y;
    AchievementsController check;
    // Binds a toast to the probe with a temporary controller, so a layout its constructor refuses
    // shows up at start and not at the first achievement. It is declared last and therefore
    // destroyed before the controller and the widget it refers to.
    UIAchievementToast bound(*probe, check, _toastSource);
}

// The container owns the widget and the returned object only refers to it. Dropping a toast for
// good therefore takes two steps, as Init does. It starts hidden.
std::unique_ptr<UIAchievementToast> UIController::MakeToast(const AchievementsController& controller) {
    engine::Widget* toast = _achievementToasts->AddChild(WidgetLayout::Parse(_toastLayout, _toastSource));
    toast->visible = false;
    return std::make_unique<UIAchievementToast>(*toast, controller, _toastSource);
}

// Lists the toasts still on screen from top to bottom. The pool's own order says nothing about
// position, since finished toasts are used again anywhere in the stack.
std::vector<const UIAchievementToast*> UIController::Toasts() const {
    std::vector<const UIAchievementToast*> shown;
    for (const auto& t : _toasts)
        if (!t->Finished()) shown.push_back(t.get());
    std::sort(shown.begin(), shown.end(), [](const UIAchievementToast* a, const UIAchievementToast* b) {
        return a->Toast()->rect.y < b->Toast()->rect.y;
    });
    return shown;
}

// One pass finds the first finished toast to use again and the lowest edge of those still showing.
// With a top of 200, a height of 80 and a gap of 10, a second toast goes to 290 and a third to
// 380. Space freed higher up is not refilled while a lower toast remains; once all have finished,
// the next starts at the top again.
void UIController::ShowAchievementToast(AchievementType type) {
    GameController* gc = GameController::Instance;
    if (!gc || !_achievementToasts) return;
    UIAchievementToast* idle = nullptr;
    // Several levels reached at once stack downwards instead of hiding one another.
    float top = _toastTop;
    for (const auto& t : _toasts) {
        if (t->Finished()) {
            if (!idle) idle = t.get();
        } else {
            top = std::max(top, t->Toast()->rect.y + t->Toast()->rect.height + ToastGap);
        }
    }
    if (!idle) {
        // More levels at once than the pool holds: one more toast, kept for next time.
        _toasts.push_back(MakeToast(gc->achievementsController));
        idle = _toasts.back().get();
    }
    // The position is set before Init starts the toast.
    idle->Toast()->rect.y = top;
    idle->Init(type);
}

void UIController::AddRelic(Relic* relic) { _relicStrip->AddRelic(relic); }

void UIController::ClearRelics() { _relicStrip->ClearRelics(); }

// Tasks stop first, because they write to widgets. The objects bound to the tree go next, while
// the tree itself still exists. The relic strip is released before the shop and the tabs it refers
// to.
UIController::~UIController() {
    StopAllTasks();
    _toasts.clear();
    _relicsExclamation.reset();
    _settingsWindow.reset();
    _servicesWindows.reset();
    _statsWindow.reset();
    _achievementsWindow.reset();
    _relicStrip.reset();
    _adBonus.reset();
    _prompt.reset();
    _dailyBonus.reset();
    _restartWindow.reset();
    _relicShop.reset();
    _tabs.reset();
}

// Does nothing without a controller or when this one is already followed, so it can be called
// repeatedly. A new controller replaces the old connections and gets a fresh set of toasts.
void UIController::Init() {
    GameController* gc = GameController::Instance;
    if (!gc || gc == _followed) return;
    _followed = gc;
    _followedLists.clear();
    // The toasts read this controller's achievements.
    for (const auto& t : _toasts) _achievementToasts->DestroyChild(t->Toast());
    // The toast objects go after their widgets, because each widget is reached through its toast.
    _toasts.clear();
    for (size_t i = 0; i < ToastPoolSize; ++i) _toasts.push_back(MakeToast(gc->achievementsController));
    _followedLists.push_back(gc->GoldUpdateAction.Subscribe(this, &UIController::UpdateGold));
    _followedLists.push_back(gc->RelicGoldUpdateAction.Subscribe(this, &UIController::UpdateRelicGold));
    _followedLists.push_back(gc->PreRelicGoldUpdateAction.Subscribe(this, &UIController::UpdatePreRelicGold));
    _followedLists.push_back(gc->DiamondUpdateAction.Subscribe(this, &UIController::UpdateDiamond));
    _followedLists.push_back(gc->achievementsController.AchievementGrantedAction.Subscribe(this, &UIController::ShowAchievementToast));
    // UpdateActualDPS has two overloads, and the cast selects the one without arguments.
    _followedLists.push_back(
        gc->RefreshTimerAction.Subscribe(this, static_cast<void (UIController::*)()>(&UIController::UpdateActualDPS)));
    // The listener sits on the message bus and not on a controller, so it is attached once and
    // survives a change of controller.
    if (!_notation.Connected())
        _notation = MessageSystem::AttachListener(MessageType::NotationChange, MessageHandlerDelegate(this, &UIController::RefreshDiamond));
    // The subscriptions report later changes only, so the present values are written here by hand.
    UpdateGold(gc->Gold());
    UpdateRelicGold(gc->RelicGold());
    UpdatePreRelicGold(gc->PreRelicGold());
    UpdateAlliesDPS(_alliesDPS);
    UpdateDiamond(gc->Diamond());
    _tabs->Init();
    _relicStrip->Init();
}

// The root's own name is tried first, so the root can be asked for too. Throws for a missing
// widget or a wrong type, and so never returns null.
template <class T>
T* UIController::Require(const char* name) {
    Widget* w = _root->Name() == name ? _root.get() : _root->FindByName(name);
    if (!w) throw std::runtime_error(_source + ": " + _root->Name() + ": missing the widget \"" + name + "\"");
    T* typed = dynamic_cast<T*>(w);
    if (!typed || (KindOf<T>() != WidgetKind::Panel && w->Kind() != KindOf<T>()))
        throw std::runtime_error(_source + ": " + w->Path() + ": must be a " + std::string(Widget::KindName(KindOf<T>())));
    return typed;
}

// Takes the text from the layout as the caption. It must run before the first SetPostText, which
// would make an old value part of the caption.
UIController::PostTextLabel UIController::RequireLabel(const char* name) {
    PostTextLabel label;
    label.text = Require<WidgetText>(name);
    label.caption = label.text->Text();
    return label;
}

WidgetImage* UIController::RequireRingFill(const char* name) {
    // A ring is drawn by the image of its first child.
    Widget* ring = Require<Widget>(name);
    WidgetImage* fill = ring->ChildCount() > 0 ? dynamic_cast<WidgetImage*>(ring->Child(0)) : nullptr;
    if (!fill) throw std::runtime_error(_source + ": " + ring->Path() + ": its first child must be the fill image");
    return fill;
}

// The caption, a space, then the value.
void UIController::PostTextLabel::SetPostText(std::string_view value) {
    // Several readouts are refreshed often with the same value; those calls end here without
    // building a string.
    if (value == postText) return;
    postText.assign(value);
    const std::string after = std::string(Const::stringSpace) + postText;
    // A translated text is given only the part after the caption, so its updater keeps charge of
    // the words. Without an updater the layout's caption is used: "Level" and 12 give "Level 12".
    if (LanguageUpdater* label = LanguageUpdater::Of(text)) label->PostText(after);
    else text->SetText(caption + after);
}

// Loading curtain.

void UIController::StartLoading(bool withSlider) {
    if (_settingsWindow) _settingsWindow->CloseAll();
    // A fade still running would go on lowering the opacity that is set to full below.
    _fade.Stop();
    _panelLoading->alpha = 1;
    _panelLoading->visible = true;
    _sliderLoading->visible = withSlider;
}

void UIController::SetLoadingRange(float maximum, float value) {
    _sliderLoading->SetRange(0, maximum);
    _sliderLoading->SetValue(value);
}

// Counts in steps of one and compares for equality, so the maximum must be a whole number of steps
// from the start value. With a range of 0 to 5 starting at 0, the fifth call hides the slider and
// starts the fade.
void UIController::IncreaseLoadingProgress() {
    _sliderLoading->SetValue(_sliderLoading->Value() + 1);
    if (_sliderLoading->Value() == _sliderLoading->Max()) {
        _sliderLoading->visible = false;
        FinishLoading();
    }
}

// A fade already under way is left alone, so calling this twice does not speed it up or restart
// it.
void UIController::FinishLoading() {
    if (_fade.IsRunning()) return;
    _fade = StartTask(FadeOutLoading());
}

// Removes the curtain at once. The opacity stays where the fade left it, and StartLoading sets it
// back to full.
void UIController::HideLoading() {
    _fade.Stop();
    _panelLoading->visible = false;
}

// Waits in real time, so the curtain lifts even while the game's clock is stopped.
Task UIController::FadeOutLoading() {
    while (_panelLoading->alpha > 0) {
        _panelLoading->alpha -= FadeStep;
        co_await WaitForSecondsRealtime{FadeStepSeconds};
    }
    // Repeated subtraction can end slightly below zero, so the final value is set exactly.
    _panelLoading->alpha = 0;
    _panelLoading->visible = false;
}

// Currencies and DPS.

void UIController::UpdateGold(double gold) { _goldText->SetText(std::string(Const::gold) + NumberFormatter::Format(gold)); }

void UIController::UpdateRelicGold(double relicGold) {
    _relicGoldText->SetText(std::string(Const::relicGold) + NumberFormatter::Format(relicGold));
}

void UIController::UpdatePreRelicGold(double preRelicGold) {
    _preRelicGoldText->SetText(std::string(Const::preRelicGold) + NumberFormatter::Format(preRelicGold));
}

void UIController::UpdateDiamond(int diamond) {
    _diamondText->SetText(std::string(Const::diamond) + std::string(Const::stringSpace) + NumberFormatter::Format(diamond));
}

// _followed is compared with the live instance before it is used, because the controller it points
// to may be gone.
bool UIController::RefreshDiamond(BaseMessage*) {
    // The gold readouts hear of a new notation through their change lists; the diamonds read it here.
    if (_followed && GameController::Instance == _followed) UpdateDiamond(_followed->Diamond());
    return false;
}

// The value is kept because the actual DPS adds it to the player's share, and Init shows it again.
void UIController::UpdateAlliesDPS(double alliesDPS) {
    _alliesDPS = alliesDPS;
    _totalDPSAllies.SetPostText(NumberFormatter::Format(alliesDPS));
}

// Hands over the damage gathered since the last refresh and starts the count again at zero, so
// each hit is counted once.
void UIController::UpdateActualDPS() {
    GameController* gc = GameController::Instance;
    Player* player = gc ? gc->player : nullptr;
    if (!player) return;
    UpdateActualDPS(player->damageAcumulated);
    player->damageAcumulated = 0;
}

void UIController::UpdateActualDPS(double playerDamageSinceLastCall) {
    // A running average that halves the past on each call. With a steady 10 damage per call it
    // goes 50, 75, 87.5 and on towards 100, ten times the damage of one call, which is damage per
    // second when calls come every 0.1 s. After the last hit it halves each time instead of
    // dropping to zero.
    dpsHistory = dpsHistory * 0.5 + playerDamageSinceLastCall * 5.0;
    _actualDPS.SetPostText(NumberFormatter::Format(dpsHistory + _alliesDPS));
}

// Enemy and level.

void UIController::UpdateHP(const Enemy* enemy, bool resize) {
    if (!enemy) return;
    _hpFill.Value(static_cast<float>(enemy->hitPoints / enemy->maxHitPoints));
    // Every hit comes through here: build the text in a kept buffer so a hit allocates nothing.
    const int style = static_cast<int>(NumberFormatter::style);
    // The maximum is formatted again only when it or the number style changes. Comparing the bytes
    // lets a NaN match itself, where an ordinary comparison would find a change on every hit.
    if (style != _maxHpStyle || std::memcmp(&enemy->maxHitPoints, &_maxHpShown, sizeof(double)) != 0) {
        _maxHpText = NumberFormatter::Format(enemy->maxHitPoints);
        _maxHpShown = enemy->maxHitPoints;
        _maxHpStyle = style;
    }
    // Clearing keeps the buffer's capacity for the next hit.
    _hpBuffer.clear();
    _hpBuffer.append(NumberFormatter::Format(enemy->hitPoints));
    _hpBuffer.append(Const::stringBar);
    _hpBuffer.append(_maxHpText);
    _hpText->SetText(_hpBuffer);
}

void UIController::UpdateLevel(int level) { _levelText.SetPostText(std::to_string(level)); }

// Stops a notice that is still showing, so two tasks never fade the same text.
void UIController::NotifiyNewLevel(int level) {
    _levelNotification.SetPostText(std::to_string(level));
    _notice.Stop();
    _notice = StartTask(ShowLevelNotification());
}

// The fade-in starts from opacity 0 in its first pass, so a notice that replaces a stopped one
// begins cleanly whatever opacity was left behind.
Task UIController::ShowLevelNotification() {
    _levelNotification.text->visible = true;
    co_await FadeLevelNotification(0, 1, NoticeFadeInSeconds);
    co_await WaitForSeconds{NoticeHoldSeconds};
    co_await FadeLevelNotification(1, 0, NoticeFadeOutSeconds);
    _levelNotification.text->visible = false;
}

Task UIController::FadeLevelNotification(float from, float to, float seconds) {
    // On the game's clock, so the notice pauses with the game.
    for (float t = 0; t < seconds; t += FrameLoop::Instance().DeltaTime()) {
        // Moves in a straight line between the two values: from 0 to 1 over 0.3 s, the opacity is
        // 0.5 after 0.15 s.
        _levelNotification.text->alpha = from + (to - from) * (t / seconds);
        co_await NextFrame{};
    }
    // The loop ends without a pass at the full time, so the end value is set here.
    _levelNotification.text->alpha = to;
}

void UIController::UpdateEnemyKill(int kills, int total) {
    // A total of zero shows an empty ring instead of dividing by it; 3 kills of 10 fill 0.3.
    _levelFill.Value(total > 0 ? static_cast<float>(kills) / static_cast<float>(total) : 0.0f);
}

// Boss fight.

void UIController::EnableTimer(bool shown) {
    _timeBar->visible = shown;
    _timeText->visible = shown;
}

void UIController::EnableBossButton(bool shown) { _bossFight->visible = shown; }

void UIController::EnableLeaveBossButton(bool shown) { _leaveBossFight->visible = shown; }

void UIController::UpdateTimer(float timeRemaining, float totalTime) {
    // With 7.5 s left of 30 the ring is a quarter full.
    _timeFill.Value(timeRemaining / totalTime);
    char buffer[64];
    _timeText->SetText(FormatTwoDecimals(timeRemaining, buffer, sizeof(buffer)));
}

// Writes the number with two decimals into the caller's buffer and returns a view of it, valid
// only as long as that buffer. The size must be at least 1 for the terminator, and text that does
// not fit is cut off.
std::string_view UIController::FormatTwoDecimals(double value, char* buffer, size_t size) {
    if (!std::isfinite(value) || std::fabs(value) >= 1e15) {
        // Not a number, infinite, or too large to have a fraction worth rounding.
        int n = std::snprintf(buffer, size, "%.2f", value);
        // snprintf returns the length it wanted to write, which can exceed the buffer, so the view
        // is limited to what was stored. A negative result, an error, gives an empty view.
        return std::string_view(buffer, n < 0 ? 0 : std::min(static_cast<size_t>(n), size - 1));
    }
    // Exactly, in integers (the timer shows this every frame of a boss fight, and printing 40 digits to
    // round them was a good part of such a frame): the value is m * 2^e, so value * 100 splits into
    // whole hundredths and a fraction that decides the rounding, half away from zero.
    int exponent = 0;
    const double fraction = std::frexp(std::fabs(value), &exponent);  // in [0.5, 1), or 0
    // A double has 53 significant bits, so scaling the fraction by 2^53 gives a whole number
    // without loss. For 2.5 the fraction is 0.625 and the exponent 2, so e is -51 and the mantissa
    // is 2.5 * 2^51.
    const auto mantissa = static_cast<uint64_t>(std::ldexp(fraction, 53));
    const int e = exponent - 53;  // below 0: a value under 1e15 < 2^53 has a fraction bit
    uint64_t hundredths = 0;
    // Keeps the shift below 120, inside the 128-bit type. The product itself stays under 2^60,
    // because 100 is less than 2^7.
    if (e > -120) {
        const unsigned __int128 scaled = static_cast<unsigned __int128>(mantissa) * 100;
        const unsigned shift = static_cast<unsigned>(-e);
        // The bits the shift drops are the part below one hundredth, compared with half a
        // hundredth on the next line. For 0.125 the whole part is 12 and the rest is exactly half,
        // so the result is 13 and the text "0.13".
        const unsigned __int128 rest = scaled & ((static_cast<unsigned __int128>(1) << shift) - 1);
        hundredths = static_cast<uint64_t>(scaled >> shift) + (rest >= (static_cast<unsigned __int128>(1) << (shift - 1)) ? 1 : 0);
    }  // else far below a hundredth's half: 0
    char digits[32];  // the whole part, then two decimals, written from the end
    size_t first = sizeof(digits);
    // Writes at least three digits, so small values get their leading zeros: 7 hundredths become
    // "007" and are shown as "0.07".
    for (uint64_t rest = hundredths; first > sizeof(digits) - 3 || rest > 0; rest /= 10) digits[--first] = static_cast<char>('0' + rest % 10);
    size_t out = 0;
    auto put = [&](char c) {
        // Leaves room for the terminator and silently drops characters that no longer fit.
        if (out + 1 < size) buffer[out++] = c;
    };
    // The sign depends on the rounded value, so -0.001 shows as "0.00" without a minus.
    if (value < 0 && hundredths != 0) put('-');
    for (size_t i = first; i < sizeof(digits); ++i) {
        if (i == sizeof(digits) - 2) put('.');
        put(digits[i]);
    }
    buffer[out] = '\0';
    return std::string_view(buffer, out);
}

// Other readouts.

void UIController::UpdateOfflineGold(double offlineGold) {
    // Written as a negation so that NaN is turned away too. Amounts below 1 show nothing and leave
    // the offline gold unclaimed.
    if (!(offlineGold >= 1)) return;
    // An earlier fade is stopped before the opacity is restored, or it would go on dimming the new
    // amount.
    _offlineFade.Stop();
    _offlineGoldText->SetText(std::string(Const::gold) + NumberFormatter::Format(offlineGold));
    _offlineGoldButton->alpha = 1;
    _offlineGoldButton->visible = true;
    // Called as soon as the amount is shown, without waiting for a click on the button.
    if (GameController* gc = GameController::Instance) gc->GetOfflineGold();
    _offlineFade = StartTask(FadeOutOfflineGold());
}

// Holds the amount for 4 s and then takes about 20 steps of 0.05 s, so it is gone after roughly 5
// s of game time.
Task UIController::FadeOutOfflineGold() {
    co_await WaitForSeconds{4};
    while (_offlineGoldButton->alpha > 0) {
        co_await WaitForSeconds{0.05f};
        _offlineGoldButton->alpha -= 0.05f;
    }
    _offlineGoldButton->visible = false;
    _offlineFade = {};
}

void UIController::ShowOfflineIcon(bool shown) { _offlineIcon->visible = shown; }

void UIController::ShowEnemyCanvas(bool shown) { _enemyCanvas->visible = shown; }

// Shrinks or grows the enemy's ring as a tab page opens, with tab going from 0, closed, to 1,
// fully open. The scale moves in a straight line from 1 to TabEnemyScale: if that were 0.6, a
// half-open tab would give 0.8.
void UIController::FitEnemyCanvas(float tab) {
    tab = std::clamp(tab, 0.0f, 1.0f);
    const float scale = 1 + (TabEnemyScale - 1) * tab;
    engine::Rect bar = _hpBarRect;
    bar.width *= scale;
    bar.height *= scale;
    // Shifting by half the lost size keeps the centre in place: a bar 200 wide scaled to 160 moves
    // 20 to the right.
    bar.x += (_hpBarRect.width - bar.width) * 0.5f;
    bar.y += (_hpBarRect.height - bar.height) * 0.5f;
    _hpBar->rect = bar;
    // The fill's rectangle is relative to the bar, so it starts at zero and only follows the size.
    _hpFill.fill->rect = {0, 0, bar.width, bar.height};
    engine::Rect text = _hpTextRect;
    const float gapAbove = _hpBarRect.y - (_hpTextRect.y + _hpTextRect.height);
    // The text leaves its place above the bar and comes back below it at the same distance. Its
    // opacity is 1 at tab 0, 0.5 at 0.25, 0 at 0.5 and 0.5 again at 0.75, so the jump from one
    // side to the other happens while it is invisible.
    if (tab < 0.5f) {
        text.y = bar.y - gapAbove - text.height;
        _hpText->alpha = 1 - 2 * tab;
    } else {
        text.y = bar.y + bar.height + gapAbove;
        _hpText->alpha = 2 * tab - 1;
    }
    _hpText->rect = text;
}

// Lets the ring follow the enemy within limits around its laid-out centre: RingSway to either side
// and RingRise upwards. It does not go below that centre, as y grows downwards on the canvas.
glm::vec2 UIController::EnemyRingCentre(glm::vec2 enemyOnCanvas) const {
    const engine::Rect r = _hpBar->CanvasRect();
    const glm::vec2 laidOut(r.x + r.width * 0.5f, r.y + r.height * 0.5f);
    return {std::clamp(enemyOnCanvas.x, laidOut.x - RingSway, laidOut.x + RingSway),
            std::clamp(enemyOnCanvas.y, laidOut.y - RingRise, laidOut.y)};
}

void UIController::UpdateCircles() {
    const float dt = engine::FrameLoop::Instance().DeltaTime();
    for (UICircleHUD& circle : _circles) circle.Update(dt);
}

void UIController::UpdateDPSBonusTimer(bool active, int remainingSeconds) {
    if (active) {
        const std::string remaining = NumberFormatter::FormatTime(remainingSeconds, true, false);
        // The first call finds no value yet and must set one. After that the label is changed only
        // when the formatted time differs, so repeated calls within one second do not rewrite it.
        if (_dpsBonusLabel->Values().empty() || _dpsBonusLabel->Values()[0] != remaining) _dpsBonusLabel->SetValue(0, remaining);
    }
    _dpsBonusLabel->Word(active ? EnumWords::DPSBonusActive : EnumWords::GetDPSBonus);
}

const std::string& UIController::DPSBonusTimerText() const { return _dpsBonusTimerText->Text(); }

// Toggles the question, so the same method opens it and serves as the handler of its No button.
void UIController::Exit() { _exitPanel->visible = !_exitPanel->visible; }

void UIController::OnBossFightClick() {
    if (_bossFightAction) _bossFightAction();
}

void UIController::OnLeaveBossFightClick() {
    if (_leaveBossFightAction) _leaveBossFightAction();
}

// Leaves the exit panel open and passes the decision on; without a callback set, the click has no
// effect.
void UIController::OnExitYesClick() {
    if (_exitAction) _exitAction();
}

}  // namespace game
