#pragma once
// The main screen's heads-up display: currency readouts, the enemy's health ring, the level ring and
// number, the boss timer and boss buttons, the DPS readouts, the offline indicator, the exit question
// and the loading curtain, plus the four bottom tabs with the ship panels (UITabs, mounted in the same
// tree). It owns the widget tree built from the layout "UI/HUD" and only shows what it is told: the
// game controller calls it and decides every game state itself. What the boss buttons and
// the exit question's yes button do is handed in as callbacks; only Init reaches for the game
// controller, to follow its currency and refresh callback lists.
#include <functional>
#include <glm/vec2.hpp>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/Connection.h"
#include "engine/Task.h"
#include "achievements/AchievementsController.h"
#include "engine/Widget.h"
#include "ui/RadialSlider.h"
#include "ui/UICircleHUD.h"
#include "ui/UITabs.h"

namespace engine {
class WidgetAlphaGroup;
class WidgetButton;
class WidgetImage;
class WidgetSlider;
class WidgetText;
}  // namespace engine

namespace game {

class BaseMessage;
class Enemy;
class LanguageUpdater;
class GameController;
class Relic;
class UIDailyBonus;
class UIPrompt;
class UIRelicShop;
class UIRelicStrip;
class UIRestart;
class UIAdBonus;
class UIAchievements;
class UIAchievementToast;
class UIStats;
class UISettings;
class FPSCounter;
class UITabNotificationExclamation;
class UIServicesWindows;

class UIController : public engine::TaskHost {
public:
    static constexpr std::string_view LayoutPath = "UI/HUD";
    static constexpr std::string_view CornerLayoutPath = "UI/AchievementsCorner";
    static constexpr std::string_view ToastContainerName = "Panel Achievement Toasts";
    static constexpr float ToastGap = 16;

    // Builds the HUD from "UI/HUD" and shows the loading curtain with its bar. Throws std::runtime_error
    // naming the layout file and the widget when the layout is missing, malformed or lacks a widget the
    // HUD needs (or has it with the wrong type).
    UIController();
    // The same from a tree already built (tests, or a layout given as text through WidgetLayout::Parse).
    explicit UIController(std::unique_ptr<engine::Widget> root, const std::string& sourceName = "HUD");
    ~UIController() override;

    engine::Widget& Root() { return *_root; }
    const engine::Widget& Root() const { return *_root; }

    // Loading curtain. The roster loading sets the bar's range and fills it one enemy at a time; once
    // full, the bar hides and the curtain fades out (on real time: the game is paused while loading).
    void StartLoading(bool withSlider);
    void SetLoadingRange(float maximum, float value);
    void IncreaseLoadingProgress();
    void FinishLoading();
    // Hides the curtain at once, without the fade.
    void HideLoading();

    // Once the saved game is applied: follows the game controller's gold, relic gold, pre-relic gold
    // and diamond change lists and its refresh list (the current DPS), shows the current amounts, and
    // makes the ship panels of the tabs. Nothing happens without a game controller.
    void Init();

    // The bottom tabs (see UITabs): opening one (0 player, 1 allies, 2 relics, 3 diamonds), closing
    // the open one, and everything in them.
    void SetActiveTab(int tabIndex) { _tabs->SetActiveTab(tabIndex); }
    void CloseTabs() { _tabs->CloseTabs(); }
    UITabs& Tabs() { return *_tabs; }
    const UITabs& Tabs() const { return *_tabs; }

    // The relics tab's strip of bought relics (a panel each), the relic market, the restart window and
    // the prompt, mounted under the exit question.
    void AddRelic(Relic* relic);
    void ClearRelics();
    UIRelicStrip& RelicStrip() const { return *_relicStrip; }
    UIRelicShop& RelicShop() const { return *_relicShop; }
    UIRestart& RestartWindow() const { return *_restartWindow; }
    UIPrompt& Prompt() const { return *_prompt; }
    // The reward panel of the timed and DPS bonuses.
    UIAdBonus& AdBonus() const { return *_adBonus; }
    // The achievements and statistics windows, opened by the two buttons down the right-hand side
    // ("UI/AchievementsCorner"), and the toasts of the levels reached, over the windows.
    UIAchievements& AchievementsWindow() const { return *_achievementsWindow; }
    UIStats& StatsWindow() const { return *_statsWindow; }
    // The settings window behind the HUD's gear ("SettingsButton") and the windows it opens.
    UISettings& SettingsWindow() const { return *_settingsWindow; }
    // The relics tab's exclamation mark ("Exclamation" on "RelicsTabButton").
    UITabNotificationExclamation& RelicsExclamation() const { return *_relicsExclamation; }
    // The debug overlay of the frame rate ("FPSCounter", over everything, hidden at first).
    FPSCounter& FpsCounter() const { return *_fpsCounter; }
    // The game services' own screens (the services window, leaderboard, cloud slots, sign-in).
    UIServicesWindows& ServicesWindows() const { return *_servicesWindows; }
    engine::Widget* AchievementToasts() const { return _achievementToasts; }
    // The toasts on screen, top first.
    std::vector<const UIAchievementToast*> Toasts() const;
    // Toasts built at start and used again: a level reached in play builds nothing.
    static constexpr size_t ToastPoolSize = 4;
    // A level is being granted: its toast comes in under those still showing.
    void ShowAchievementToast(AchievementType type);
    // The daily bonus panel, mounted with the relic windows.
    UIDailyBonus& DailyBonus() const { return *_dailyBonus; }
    // The restart's black veil over the 3D view ("CameraFade", the HUD's first child).
    engine::Widget* CameraFade() const { return _cameraFade; }

    // Currencies: the symbol, then the amount.
    void UpdateGold(double gold);
    void UpdateRelicGold(double relicGold);
    void UpdatePreRelicGold(double preRelicGold);
    void UpdateDiamond(int diamond);
    // Bus handler: a notation change redraws the diamonds.
    bool RefreshDiamond(BaseMessage* message);

    // DPS readouts. The current DPS runs every 0.1 s: the tap damage dealt since the last call is
    // smoothed, each call halving the weight of the past (so steady tapping settles at the tap damage
    // per second), and the allies' total DPS (the last UpdateAlliesDPS) is added. The variant without
    // arguments takes the player's accumulated damage from the game controller and clears it.
    void UpdateAlliesDPS(double alliesDPS);
    void UpdateActualDPS();
    void UpdateActualDPS(double playerDamageSinceLastCall);

    // Enemy and level. UpdateHP with no enemy does nothing; resize is left to the front end, which
    // sizes a label to its text when drawing. A total of 0 kills per level (which the game never
    // passes) empties the ring.
    void UpdateHP(const Enemy* enemy, bool resize);
    void UpdateLevel(int level);
    // The next level's notice: shows "Level N" over the warp, fading in and out on game time.
    void NotifiyNewLevel(int level);
    void UpdateEnemyKill(int kills, int total);

    // Boss fight: the timer (ring and text), the "BossFight" and "LeaveBossFight" buttons.
    void EnableTimer(bool shown);
    void EnableBossButton(bool shown);
    void EnableLeaveBossButton(bool shown);
    // The remaining time with two decimals ("29.50") and the ring at remaining / total.
    void UpdateTimer(float timeRemaining, float totalTime);

    // Offline earnings of at least 1 gold: the pop-up shows the amount, collects it at once and fades
    // out after four seconds.
    void UpdateOfflineGold(double offlineGold);
    // The indicator shown while the network time is missing.
    void ShowOfflineIcon(bool shown);
    // The enemy's health ring and hit points: hidden from a boss kill until the next enemy comes forward.
    void ShowEnemyCanvas(bool shown);
    // How small the enemy and its ring get while a tab's page is out.
    static constexpr float TabEnemyScale = 0.56f;
    // Lays the health ring out for a tab page that is `tab` of the way out (0: closed, 1: out): the
    // ring shrinks to TabEnemyScale about its centre, and its readout fades from above the ring to below
    // it, clear of the level ring when the enemy shows higher up.
    void FitEnemyCanvas(float tab);
    // Where the health ring goes for an enemy shown at this canvas point: around it, but never lower
    // than its laid-out place, nor more than RingSway to either side or RingRise above it (the tab
    // view shows the enemy about 260 higher), so while the view swings round to the next enemy the ring
    // waits above the fleet and under the level ring, and the enemy flies into it.
    glm::vec2 EnemyRingCentre(glm::vec2 enemyOnCanvas) const;
    static constexpr float RingSway = 160;
    static constexpr float RingRise = 300;
    // The DPS bonus's button: its time left (hours:minutes:seconds) while it runs, else its offer.
    void UpdateDPSBonusTimer(bool active, int remainingSeconds);
    const std::string& DPSBonusTimerText() const;
    void SetDPSBonusAction(std::function<void()> action) { _dpsBonusAction = std::move(action); }
    // Back key with no window open: shows the exit question, or hides it again.
    void Exit();

    void SetBossFightAction(std::function<void()> action) { _bossFightAction = std::move(action); }
    void SetLeaveBossFightAction(std::function<void()> action) { _leaveBossFightAction = std::move(action); }
    void SetExitAction(std::function<void()> action) { _exitAction = std::move(action); }

    // "0.00": two decimals, an exact half rounding away from zero. Writes into buffer (at least 32 bytes)
    // and returns the text, so the per-frame timer needs no allocation.
    static std::string_view FormatTwoDecimals(double value, char* buffer, size_t size);

    // Smoothed tap damage per second (see UpdateActualDPS).
    double dpsHistory = 0;

private:
    // A caption with a number put after it: the localized label the layout bound to the text, or, in a
    // layout read without a language table, the layout's own text.
    struct PostTextLabel {
        engine::WidgetText* text = nullptr;
        std::string caption;
        std::string postText;
        void SetPostText(std::string_view value);
    };

    template <class T>
    T* Require(const char* name);
    PostTextLabel RequireLabel(const char* name);
    engine::WidgetImage* RequireRingFill(const char* name);
    engine::Task FadeOutLoading();
    engine::Task ShowLevelNotification();
    engine::Task FadeLevelNotification(float from, float to, float seconds);
    void OnBossFightClick();
    void OnLeaveBossFightClick();
    void OnExitYesClick();

    std::unique_ptr<engine::Widget> _root;
    std::string _hpBuffer;
    // The enemy's full hit points as last shown, and in which notation: every hit shows them again,
    // and they change only with the enemy.
    double _maxHpShown = 0;
    int _maxHpStyle = -1;
    std::string _maxHpText;
    // The decorative rings behind the health, level and timer rings, each turning on its own.
    std::vector<UICircleHUD> _circles;
    void UpdateCircles();
    engine::Widget* _enemyCanvas = nullptr;
    engine::Rect _hpBarRect, _hpTextRect;  // as laid out, with the tabs closed
    std::string _source;

    engine::WidgetAlphaGroup* _panelLoading;
    engine::WidgetSlider* _sliderLoading;
    engine::Widget* _hpBar;
    RadialSlider _hpFill;
    engine::WidgetText* _hpText;
    RadialSlider _levelFill;
    PostTextLabel _levelText;
    PostTextLabel _levelNotification;
    engine::Widget* _timeBar;
    RadialSlider _timeFill;
    engine::WidgetText* _timeText;
    engine::WidgetText* _goldText;
    engine::WidgetText* _relicGoldText;
    engine::WidgetText* _preRelicGoldText;
    engine::WidgetText* _diamondText;
    engine::WidgetButton* _bossFight;
    engine::WidgetButton* _leaveBossFight;
    engine::WidgetAlphaGroup* _offlineGoldButton;  // the offline-earnings pop-up
    engine::WidgetText* _offlineGoldText;
    engine::TaskHandle _offlineFade;
    engine::Task FadeOutOfflineGold();
    engine::Widget* _exitPanel;
    engine::WidgetButton* _exitYes;
    engine::WidgetButton* _exitNo;
    engine::Widget* _offlineIcon;
    PostTextLabel _totalDPSAllies;
    PostTextLabel _actualDPS;

    std::unique_ptr<UITabs> _tabs;
    void BuildRelicWindows(engine::Widget* before);
    std::unique_ptr<UIRelicShop> _relicShop;
    std::unique_ptr<UIRestart> _restartWindow;
    std::unique_ptr<UIPrompt> _prompt;
    std::unique_ptr<UIAdBonus> _adBonus;
    engine::WidgetButton* _dpsBonusButton = nullptr;
    engine::WidgetText* _dpsBonusTimerText = nullptr;
    std::unique_ptr<LanguageUpdater> _dpsBonusLabel;
    std::function<void()> _dpsBonusAction;
    std::unique_ptr<UIDailyBonus> _dailyBonus;
    std::unique_ptr<UIRelicStrip> _relicStrip;
    void BuildAchievementWindows(engine::Widget* before);
    std::unique_ptr<UIAchievements> _achievementsWindow;
    std::unique_ptr<UIStats> _statsWindow;
    std::unique_ptr<UISettings> _settingsWindow;
    std::unique_ptr<UITabNotificationExclamation> _relicsExclamation;
    std::unique_ptr<FPSCounter> _fpsCounter;
    std::unique_ptr<UIServicesWindows> _servicesWindows;
    engine::Widget* _achievementToasts = nullptr;
    std::string _toastSource;
    std::string _toastLayout;
    std::vector<std::unique_ptr<UIAchievementToast>> _toasts;  // the pool, shown or idle
    float _toastTop = 0;                                          // the first toast's place, from its layout
    std::unique_ptr<UIAchievementToast> MakeToast(const AchievementsController& controller);
    engine::Widget* _cameraFade = nullptr;
    engine::TaskHandle _fade;
    engine::TaskHandle _notice;
    double _alliesDPS = 0;
    GameController* _followed = nullptr;  // whose callback lists Init subscribed to
    std::function<void()> _bossFightAction;
    std::function<void()> _leaveBossFightAction;
    std::function<void()> _exitAction;
    // Last, so they end first: the frame loop's update, the HUD's buttons, the followed controller's
    // lists, the bus's notation changes.
    engine::Connection _frameUpdate;
    std::vector<engine::Connection> _buttons;
    std::vector<engine::Connection> _followedLists;
    engine::Connection _notation;
};

}  // namespace game
