/*
 * Runs the course of play: start-up and loading, the enemy-to-enemy loop, boss fights, level
 * changes and the restart that begins a new run with more relic gold. Awake and Start set up the
 * controllers and the roster, then OnRosterLoaded restores the save and lets time run. A kill
 * drives the loop from there: it pays out, then either moves to the next container or, after a
 * boss, leads through the warp into ChangeLevel. The current and next indexes into enemyContainers
 * are shared by these steps, as an ordinary enemy's successor is made while it is still being
 * fought. damageEnabled keeps shots out between enemies and during a restart.
 */
#include "core/GameController.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <limits>
#include <cmath>
#include <stdexcept>

#include "bonuses/BonusDPSController.h"
#include "bonuses/TimedBonusController.h"
#include "common/MessageSystem.h"
#include "common/NumberFormatter.h"
#include "common/TemplateList.h"
#include "core/Const.h"
#include "core/CustomDateTime.h"
#include "core/Enemy.h"
#include "core/EnemyRoster.h"
#include "core/JsonHelper.h"
#include "engine/RecordJson.h"
#include "core/PendingAction.h"
#include "core/SaveStore.h"
#include "core/SaveWriter.h"
#include "engine/FrameLoop.h"
#include "engine/Label3D.h"
#include "engine/Log.h"
#include "engine/NodeTemplate.h"
#include "engine/Random.h"
#include "engine/Resources.h"
#include "engine/Settings.h"
#include "engine/Stopwatch.h"
#include "presentation/CameraControl.h"
#include "powerups/PowerUp.h"
#include "presentation/WarpFXController.h"
#include "relics/RelicController.h"
#include "ships/GameConfigSerializer.h"
#include "ships/Player.h"
#include "ui/UIController.h"
#include "ui/UIInfoController.h"
#include "ui/TutorialObjects.h"
#include "ui/UIPrompt.h"
#include "ui/UITabs.h"
#include "ui/Window.h"

namespace game {

// Set in Awake and cleared in OnDestroy, so it is null before the controller wakes and after it
// goes.
GameController* GameController::Instance = nullptr;

GameController::GameController() = default;
GameController::~GameController() = default;

namespace {

// One move of the course from an enemy to the next. The sideways step is multiplied by
// Const::enemyPositionAngle when used, while the vertical offset is added to the position as it
// stands.
struct DirectionStep {
    int direction;
    int vertical;
};

// Index drawn from the bag -> sideways step and vertical offset of the next place.
constexpr DirectionStep DirectionTable[8] = {{-1, +20}, {0, +20}, {+1, +20}, {+1, 0},
                                             {+1, -20}, {0, -20}, {-1, -20}, {-1, 0}};

}  // namespace

// ---------------------------------------------------------------------------------------------------
// Currencies

double GameController::Finite(double value) {
    // NaN must be caught before the clamp, which would pass it through because every comparison
    // with it is false. An infinity is clamped to the largest finite double of its sign.
    if (std::isnan(value)) return 0;
    return std::clamp(value, -std::numeric_limits<double>::max(), std::numeric_limits<double>::max());
}

// Only a rise counts toward the lifetime total: going from 100 to 130 adds 30 to stats.gold, while
// spending down to 50 adds nothing. The total must be worked out before _gold is overwritten,
// since it needs the old balance.
void GameController::Gold(double value) {
    value = Finite(value);
    if (value > _gold) {
        stats.gold = Finite(stats.gold + (value - _gold));
        achievementsController.CheckAchievement(stats.gold, AchievementType::totalGold);
    }
    _gold = value;
    GoldUpdateAction.Invoke(value);
}

// Follows the same rule as Gold: the lifetime total grows by the rise alone, so spending relic
// gold never lowers it.
void GameController::RelicGold(double value) {
    value = Finite(value);
    if (value > _relicGold) {
        stats.relicGold = Finite(stats.relicGold + (value - _relicGold));
        achievementsController.CheckAchievement(stats.relicGold, AchievementType::totalRelicGold);
    }
    _relicGold = value;
    RelicGoldUpdateAction.Invoke(value);
}

void GameController::PreRelicGold(double value) {
    value = Finite(value);
    _preRelicGold = value;
    PreRelicGoldUpdateAction.Invoke(value);
}

void GameController::Diamond(int value) {
    _diamond = value;
    DiamondUpdateAction.Invoke(value);
}

void GameController::OfflineGold(double value) {
    value = Finite(value);
    _offlineGold = value;
    if (uiController) uiController->UpdateOfflineGold(value);
}

// The bonus is stored before both recalculations, so that they can read the new value.
void GameController::DPSBonus(double value) {
    _DPSBonus = value;
    alliesController.RecalculateDamage();
    if (player) player->RecalculateDamage(true);
}

// Null when there are no containers or when the current one is vacant, as it is after
// RemoveEnemies, so callers must check the result.
Enemy* GameController::enemy() const {
    if (enemyContainers.empty()) return nullptr;
    return enemyContainers[static_cast<size_t>(enemyContainerIndex)].enemy;
}

engine::Node* GameController::EnemyContainer() const {
    if (enemyContainers.empty()) return nullptr;
    return enemyContainers[static_cast<size_t>(enemyContainerIndex)].container;
}

// ---------------------------------------------------------------------------------------------------
// Life cycle

void GameController::Awake() {
    engine::Log::Info("GameController created");
    ChangeFPS(45);
    // LoadStart compares this state with running to tell the first load from a reload over a game
    // in progress.
    state = GameState::starting;
    CustomDateTime::Init();
    // A varying seed for the draws made before the first zone. GenerateEnemyZone seeds the
    // generator again from the level and the restart count.
    engine::Random::InitState(CustomDateTime::NowLocal().Millisecond());
    canSave = false;
    GameConfigSerializer::Load();
    Instance = this;
    _relicGold = 0;
    noAds = false;
    bonusDPSController = std::make_unique<BonusDPSController>(*this);
    _enemyDestroyed = Enemy::OnDestroy.Subscribe(this, &GameController::EnemyDestroyAction);
    enemyZone.clear();
    enemyPool.SetHolder(node->CreateChild("Enemy Pool"));
    // The stored setting is an outside number, so it is clamped before the cast: -1 becomes 0, and
    // a value past the last style becomes the last one.
    NumberFormatter::style = static_cast<NumberFormatter::Style>(
        std::clamp(engine::Settings::Shared().GetInt("Notation", 0), 0, NumberFormatter::StyleCount - 1));
}

// The pointer is cleared only if it still names this controller, so that destroying an older one
// does not unhook its successor.
void GameController::OnDestroy() {
    if (Instance == this) Instance = nullptr;
}

void GameController::Start() {
    // Time stands still until OnRosterLoaded sets the scale back to 1, after the saved game is in
    // place.
    engine::FrameLoop::Instance().SetTimeScale(0);
    alliesController.AddAllies(allies);
    relicController = std::make_unique<RelicController>();
    timedBonusController = std::make_unique<TimedBonusController>(node, cameraPivot);
    // The first offer is drawn now, before the first level's draws, so it follows the creation seed and
    // reading it later changes no draw of the run.
    relicController->GetRelicsToBuy();
    // Read here so that a missing or unusable roster throws before the loading task begins.
    // LoadEnemyList finds the roster filled and does not read it again.
    LoadRoster();
    node->StartTask(LoadEnemyList([this] { OnRosterLoaded(); }));
}

void GameController::OnRosterLoaded() {
    LoadStart();
    if (uiController) {
        uiController->Init();
        // The offline indicator shows until network time arrives.
        uiController->ShowOfflineIcon(!CustomDateTime::IsAvailable());
        if (!CustomDateTime::IsAvailable())
            _networkTime = CustomDateTime::OnGetTime.Subscribe([this] {
                if (uiController) uiController->ShowOfflineIcon(false);
            });
    }
    playing = true;
    _refresh = node->StartTask(StartRefresh());
    engine::FrameLoop::Instance().SetTimeScale(1);
    // Saving is allowed only now that LoadStart has applied the stored game. Any earlier and the
    // blank starting values could be written over it.
    canSave = true;
    // Without network time the offline gold and the daily bonus wait: the player is told so once.
    if (uiController && !CustomDateTime::IsAvailable()) {
        uiController->Prompt().ShowInfo("Warning", "OfflineStartDescription", {}, true);
        // The answer is often only a moment late: the notice goes by itself once the time is known.
        _offlineNotice = CustomDateTime::OnGetTime.Subscribe([this] {
            if (!uiController) return;
            UIPrompt& prompt = uiController->Prompt();
            // The player may have closed the notice, or another prompt may have taken its place.
            // The word is compared so that a different question is not answered yes on the
            // player's behalf.
            if (prompt.IsShown() && prompt.descriptionText.Word() == "OfflineStartDescription") prompt.Yes();
        });
    }
    LoadedAction.Invoke();
}

void GameController::Update() {
    // Actions queued through ExecuteMainThread run here, ahead of the countdown, so the timer
    // check sees whatever they changed.
    PendingAction::RunPending();
    if (timedStage) {
        timeRemaining -= engine::FrameLoop::Instance().DeltaTime();
        if (timeRemaining > 0) {
            if (uiController) uiController->UpdateTimer(timeRemaining, totalTime);
        } else {
            // Reached once for each lost fight: StartPreBossStage clears timedStage, and the enemy
            // it brings up is not a boss, so the flag stays down.
            StartPreBossStage();
        }
    }
}

void GameController::ExecuteMainThread(std::function<void()> action) { PendingAction::Store(std::move(action)); }

void GameController::StartLoading() {
    engine::FrameLoop::Instance().SetTimeScale(0);
    if (uiController) uiController->StartLoading(false);
}

void GameController::FinishLoading() {
    if (uiController) uiController->FinishLoading();
    engine::FrameLoop::Instance().SetTimeScale(1);
}

void GameController::Pause() { engine::FrameLoop::Instance().SetTimeScale(0); }
void GameController::Resume() { engine::FrameLoop::Instance().SetTimeScale(1); }
void GameController::ChangeFPS(int fps) { engine::FrameLoop::Instance().SetTargetFrameRate(fps); }

void GameController::StartTimedBonuses(int fromTutorial) {
    if (timedBonusController) timedBonusController->Activate(fromTutorial != 0);
}

void GameController::GenerateTimedBonus() {
    if (timedBonusController) timedBonusController->GenerateBonus();
}

void GameController::GetDPSBonus() {
    if (bonusDPSController) bonusDPSController->Activate();
}

// The part number -1 marks a finished tutorial. Any other number is the part to resume at.
bool GameController::TutorialFinished() const { return tutorialPart == -1; }

// Sends the refresh event about ten times a second for timers that need no per-frame update, and
// ends by itself at the first wake-up after playing turns false.
engine::Task GameController::StartRefresh() {
    while (playing) {
        RefreshTimerAction.Invoke();
        co_await engine::WaitForSeconds{0.1f};
    }
}

// Used for the first load and for a reload. The reset must precede Load, which fills in the saved
// values over the defaults, and the zone must follow it, because its seed comes from the loaded
// level and restart count.
void GameController::LoadStart(const std::vector<uint8_t>* data) {
    MessageSystem::SendMessage(MessageType::Restart, nullptr, true);
    GameReset(state == GameState::running);
    state = GameState::loading;
    Load(data);
    if (warpController) warpController->LoadSkyboxs(level);
    if (uiController) {
        uiController->UpdateLevel(level);
        uiController->UpdateEnemyKill(enemiesKilled, enemiesPerLevel);
    }
    GenerateEnemyZone();
    // The saved kill count picks the enemy, so a game stored with a full count and no pre-boss
    // stage resumes at the boss. It must exist before RelocateEnemyContainer, which looks at the
    // current enemy to decide whether to make the next one.
    CreateEnemy(enemyContainers[static_cast<size_t>(enemyContainerIndex)], enemiesKilled);
    UpdateActiveEnemy();
    RelocateEnemyContainer();
    if (timedBonusController) timedBonusController->Deactivate();
    // The tutorial starts again at the saved part; the timed bonuses fly once it is over, and during
    // its parts 3 to 5 (a scene without the tutorial follows the same rule).
    if (tutorialObjects) tutorialObjects->Init();
    else if (tutorialPart < 0 || (tutorialPart >= 3 && tutorialPart <= 5)) StartTimedBonuses(0);
    state = GameState::running;
    // One autosave loop per controller: a reload restarts it rather than adding another.
    _autosave.Stop();
    _autosave = node->StartTask(Autosave());
    _cloudAutosave.Stop();
    _cloudAutosave = node->StartTask(CloudAutosave());
}

// Puts the run back to level 1 with no enemies and all multipliers at 1. Gold and pre-relic gold
// are written straight to their fields, so their update events do not fire here, and relic gold is
// left alone because it outlives a run.
void GameController::GameReset(bool restarting) {
    // Stopped first, so that a timer left from the old run cannot switch damage on in the middle
    // of what follows.
    _invulnerability.Stop();
    RemoveEnemies();
    level = 1;
    if (uiController) uiController->UpdateLevel(1);
    enemiesKilled = 0;
    enemiesPerLevel = Const::enemiesPerLevel;
    if (uiController) uiController->UpdateEnemyKill(0, enemiesPerLevel);
    timedStage = false;
    preBossStage = false;
    warping = false;
    damageEnabled = true;
    _gold = 0;
    _preRelicGold = 0;
    OfflineGold(0);
    goldMultiplier = 1;
    powerUpGoldMultiplier = 1;
    relicGoldStageMultiplier = 1;
    relicGoldFromPRGMultiplier = 1;
    if (player) player->Restart();
    Enemy::extraGoldChance = Const::enemyExtraGoldChance;
    Enemy::extraGoldMultiplier = 1;
    PowerUp::ResetAll(restarting);
    alliesController.Restart();
    if (restarting) RestartAlliesUI();
}

void GameController::RemoveEnemies() {
    for (auto& c : enemyContainers) {
        if (c.enemy) {
            // Destroying the node pays no reward. The pointer is cleared at once so that enemy()
            // does not hand out a ship that is on its way out.
            engine::Node::Destroy(c.enemy->node);
            c.enemy = nullptr;
        }
    }
    // A boss fight that was on must not time out on a boss that is gone.
    timedStage = false;
    if (uiController) uiController->EnableTimer(false);
}

void GameController::RestartAlliesUI() {
    if (uiController) uiController->Tabs().ShowShipPanels();
}

// The part of a restart that clears the view. With a warp controller it is handed over as a
// callback, otherwise RestartTask calls it directly.
void GameController::PrepareRestart() {
    if (uiController) {
        uiController->CloseTabs();
        uiController->ShowEnemyCanvas(false);
    }
    RemoveEnemies();
    if (uiEnemyCanvas) uiEnemyCanvas->SetActive(false);
}

int GameController::RelicGoldFromStage(int level) {
    // Below 10 the integer division gives 0, whose logarithm is minus infinity, and from 10 to 19
    // it gives 1, whose logarithm is 0. Both cases are answered here with 0.
    if (level < 20) return 0;
    // The division drops the last digit before the logarithm, and the cast drops the fraction.
    // Level 57 gives log10(5) * 57 * 0.5 = 19.9, so 19; level 20 gives 3 and level 100 gives 50.
    return static_cast<int>(std::log10(static_cast<double>(level / 10)) * level * 0.5);
}

int GameController::GetRelicGoldFromStage() const { return RelicGoldFromStage(level); }

void GameController::RestartGame(double relicGoldToAdd) {
    if (_restart.IsRunning()) return;  // one restart at a time: the window closes as it starts
    _restart = node->StartTask(RestartTask(relicGoldToAdd));
}

engine::Task GameController::RestartTask(double relicGoldToAdd) {
    // To black: damage off, the fleet settles, the ships stop shooting, the enemies go.
    if (warpController) {
        co_await warpController->Restart(1, [this] { PrepareRestart(); });
    } else {
        damageEnabled = false;
        PreBossStageAction.Invoke();
        PrepareRestart();
    }
    // The last kill may have left a timer running during the fade. It is stopped and damage set
    // off again, so the ships stay harmless while the run is rebuilt.
    _invulnerability.Stop();
    damageEnabled = false;

    // Counted before the new zone is drawn, because the count is part of its seed: the new run
    // then meets other zones than the last one did.
    ++stats.restarts;
    loadData.lastDPS = 0;  // a new run has earned nothing yet while away
    if (CustomDateTime::IsAvailable()) {
        stats.lastRestartDate = CustomDateTime::Now().ToBinary();
        stats.lastRestartIsOnline = true;
    } else {
        stats.lastRestartDate = 0;  // the earliest date-time: this run cannot race to level 100
        stats.lastRestartIsOnline = false;
    }
    achievementsController.CheckAchievement(stats.restarts, AchievementType::restarts);
    // Must come before GameReset, which sets the level back to 1, so that listeners get the level
    // the run ended on.
    RestartLevelReportAction.Invoke(level);

    GameReset(true);
    damageEnabled = false;  // until the view is back
    if (relicController) relicController->Restart();
    // GameReset has already zeroed the field. Going through the setter fires the update event, so
    // listeners learn of it, and adds nothing to the lifetime total.
    Gold(0);
    // Goes through the setter so that the reward also counts toward the lifetime relic gold and
    // its achievement.
    RelicGold(RelicGold() + relicGoldToAdd);
    MessageSystem::SendMessage(MessageType::Restart, nullptr, true);
    MessageSystem::SendMessage(MessageType::RelicsNotificationShow, nullptr, true);
    if (uiInfoController) uiInfoController->ShowRelics(relicGoldToAdd);
    PreRelicGold(0);
    MessageSystem::SendMessage(MessageType::RequestLeaderboard, nullptr, true);
    if (relicController) relicController->AvailableRefreshes(relicController->AvailableRefreshes() + 1);

    GenerateEnemyZone();
    CreateEnemy(enemyContainers[static_cast<size_t>(enemyContainerIndex)], 0);
    UpdateActiveEnemy();
    RelocateEnemyContainer();

    if (warpController) co_await warpController->FadeInFromRestart(1);
    damageEnabled = true;
}

// The relic is shown only after the purchase has gone through. False means that there is no relic
// controller or that it refused.
bool GameController::BuyRelic(Relic* relic) {
    if (!relicController || !relicController->Buy(relic)) return false;
    if (uiController) uiController->AddRelic(relic);
    return true;
}

// The history is a stack in which the newest window hides the one below it. Windows must leave in
// reverse order, since RemoveWindowFromHistory pops the top whichever window asked.
void GameController::AddWindowToHistory(Window* window) {
    if (!backButtonHistory.empty()) backButtonHistory.back()->Root().visible = false;
    backButtonHistory.push_back(window);
}

void GameController::RemoveWindowFromHistory() {
    if (backButtonHistory.empty()) return;
    backButtonHistory.pop_back();
    if (!backButtonHistory.empty()) backButtonHistory.back()->Root().visible = true;
}

// Does not pop the entry itself, since that is the work of RemoveWindowFromHistory. The result
// tells the caller whether there was a window to close.
bool GameController::CloseTopWindow() {
    if (backButtonHistory.empty()) return false;
    backButtonHistory.back()->Close();
    return true;
}

// ---------------------------------------------------------------------------------------------------
// Combat

void GameController::Shoot(double damage, bool isPlayer, bool isCritical) {
    Enemy* target = enemy();
    if (!target || !damageEnabled) return;
    target->ReceiveShot(damage);
    // The enemy is looked up again instead of reusing target, because a killing shot can lead to
    // EnemyDestroyAction and move the current index on.
    if (uiController) uiController->UpdateHP(enemy(), false);
    if (isPlayer && uiInfoController) uiInfoController->ShowDamage(damage, isCritical);
}

// Handles the end of the current enemy. Everything read through e comes before the move or warp at
// the bottom, since MoveToNextEnemy clears the container's pointer.
void GameController::EnemyDestroyAction() {
    Enemy* e = enemy();
    if (!e) return;
    // Shots are ignored from here until the Invulnerability task started for the next enemy runs
    // out, so one enemy cannot be paid for twice.
    damageEnabled = false;
    const double g = e->goldReward * static_cast<double>(goldMultiplier) * static_cast<double>(powerUpGoldMultiplier);
    Gold(Gold() + g);
    if (uiInfoController) {
        // Extra-gold labels are drawn larger, and more so with a higher multiplier: 1 gives 1.1 *
        // 1.3 = 1.43, and 10 gives 2 * 1.3 = 2.6.
        const float scale = e->isExtraGold ? (Enemy::extraGoldMultiplier / 10.0f + 1.0f) * 1.3f : 1.0f;
        uiInfoController->ShowGold(g, scale);
    }
    if (e->preRelicGoldReward > 0) {
        PreRelicGold(PreRelicGold() + e->preRelicGoldReward);
        if (uiInfoController) uiInfoController->ShowPreRelicGold(e->preRelicGoldReward);
    }
    ++enemiesKilled;
    ++stats.enemyKills;
    achievementsController.CheckAchievement(stats.enemyKills, AchievementType::enemiesKilled);
    if (e->isExtraGold) {
        ++stats.extraGoldKills;
        achievementsController.CheckAchievement(stats.extraGoldKills, AchievementType::extraGoldKilled);
    }
    if (uiController) uiController->UpdateEnemyKill(enemiesKilled, enemiesPerLevel);

    if (e->isBoss) {
        if (uiEnemyCanvas) uiEnemyCanvas->SetActive(false);
        // Cleared before the warp, or Update would go on counting down and could send a player who
        // has won back to the pre-boss stage.
        timedStage = false;
        warping = true;
        if (uiController) {
            uiController->EnableLeaveBossButton(false);
            uiController->EnableTimer(false);  // the fight is won: no stale countdown through the warp
            uiController->ShowEnemyCanvas(false);
            // The level is raised only in ChangeLevel, at the warp's callback, so the texts shown
            // until then have to add 1 themselves.
            uiController->NotifiyNewLevel(level + 1);
        }
        // The zone label that flies in during the warp names the level ahead.
        if (warpController && warpController->zoneText) warpController->zoneText->text = "Level " + std::to_string(level + 1);
        if (warpController) warpController->Warp([this] { ChangeLevel(); }, level + 1);
        else ChangeLevel();
    } else {
        MoveToNextEnemy();
    }
}

void GameController::MoveToNextEnemy() {
    // True on every 16th lifetime kill, such as 16, 32 and 48. It must run before the positions
    // below are read, because it shifts the places and the camera together.
    if ((stats.enemyKills & 15u) == 0) ResetPosition();
    const size_t count = enemyContainers.size();
    enemyContainers[static_cast<size_t>(enemyContainerIndex)].enemy = nullptr;
    // The indexes go round the containers. With two of them, moving from 0 to 1 makes 0 the next
    // again, so the place just left is reused for the coming enemy.
    enemyContainerIndex = static_cast<int>((static_cast<size_t>(enemyContainerIndex) + 1) % count);
    enemyContainerNext = static_cast<int>((static_cast<size_t>(enemyContainerIndex) + 1) % count);

    Container& current = enemyContainers[static_cast<size_t>(enemyContainerIndex)];
    const Container& next = enemyContainers[static_cast<size_t>(enemyContainerNext)];
    if (CameraControl* camera = CameraControl::Instance) {
        const glm::vec3 look = current.container->WorldPosition();
        // The camera ends at the fight distance in front of the container, along its own forward,
        // while looking at the container itself.
        const glm::vec3 destination = look + static_cast<float>(Const::playerDistanceToEnemy) * current.container->Forward();
        // The next container has not been relocated yet, so with two containers its direction is
        // still that of the previous move. A step of 1 followed by one of -1 gives a difference of
        // 2. RelocateEnemyContainer overwrites that value and must stay below.
        camera->StartTransition(look, destination, next.direction - current.direction);
    }
    UpdateActiveEnemy();
    RelocateEnemyContainer();

    // An earlier timer still running would end too soon for this enemy, so it is stopped and the
    // full time starts afresh.
    _invulnerability.Stop();
    _invulnerability = node->StartTask(Invulnerability(Const::enemyInitialInvulnerability));
}

engine::Task GameController::Invulnerability(float seconds) {
    co_await engine::WaitForSeconds{seconds};
    damageEnabled = true;
    _invulnerability = {};
}

// Brings the canvas, buttons and timer in line with whichever container is now current. Call it
// after the index has moved and the enemy is in place, since the boss state is read from that
// enemy.
void GameController::UpdateActiveEnemy() {
    const Container& current = enemyContainers[static_cast<size_t>(enemyContainerIndex)];
    if (uiEnemyCanvas) {
        uiEnemyCanvas->SetWorldPosition(current.container->WorldPosition());
        uiEnemyCanvas->SetWorldRotation(current.container->WorldRotation());
        // The tilt is relative, but the line above sets the rotation anew each time, so it does
        // not add up from enemy to enemy.
        uiEnemyCanvas->SetLocalEulerAngles(uiEnemyCanvas->LocalEulerAngles() + glm::vec3(-22, 0, 0));
        uiEnemyCanvas->SetActive(true);
    }
    if (uiController) {
        uiController->ShowEnemyCanvas(true);
        uiController->UpdateHP(enemy(), true);
    }
    timedStage = enemy() && enemy()->isBoss;
    if (uiController) {
        uiController->EnableTimer(timedStage);
        uiController->EnableBossButton(preBossStage);
        uiController->EnableLeaveBossButton(timedStage);
    }
    // Each boss starts with the full time. Both values are set because the timer display takes the
    // remaining time and the total.
    if (timedStage) timeRemaining = totalTime = Const::bossTimeDefeat;
}

void GameController::ChangeLevel() {
    warping = false;
    // Raised first, because the zone's seed and the new enemy's strength setup both take the new
    // level.
    ++level;
    enemiesKilled = 0;
    ChangeLevelAction.Invoke();
    if (uiController) {
        uiController->UpdateLevel(level);
        uiController->UpdateEnemyKill(0, enemiesPerLevel);
    }
    GenerateEnemyZone();
    // No successor is made while a boss is current, so the next container is still vacant. The new
    // level's first enemy goes there, and MoveToNextEnemy below makes it current.
    CreateEnemy(enemyContainers[static_cast<size_t>(enemyContainerNext)], 0);
    ++stats.bossKills;
    achievementsController.CheckAchievement(stats.bossKills, AchievementType::bossesKilled);
    // The leaderboards (the game services drop them while signed out).
    if (level == 100 && stats.lastRestartIsOnline && CustomDateTime::IsAvailable()) {
        // Measured only when both ends of the run have network time. The start is the date
        // RestartTask stored, and the result is passed on in milliseconds.
        const double ms = (CustomDateTime::Now() - engine::DateTime::FromBinary(stats.lastRestartDate)).TotalMilliseconds();
        ReachLevel100Action.Invoke(static_cast<int64_t>(ms));
    }
    if (level > stats.topLevel) {
        stats.topLevel = level;
        achievementsController.CheckAchievement(stats.topLevel, AchievementType::topLevel);
    }
    MoveToNextEnemy();
}

// Leaves a boss fight without winning it. Ordinary enemies then follow without end until
// StartBossStage calls the boss back.
void GameController::StartPreBossStage() {
    timedStage = false;
    damageEnabled = false;
    if (uiController) uiController->EnableTimer(false);
    Container& current = enemyContainers[static_cast<size_t>(enemyContainerIndex)];
    if (current.enemy) {
        engine::Node::Destroy(current.enemy->node);  // no rewards, no kill handler
    }
    // Must be set before CreateEnemy, which otherwise picks the boss whenever the kill count
    // equals enemiesPerLevel.
    preBossStage = true;
    // The upper bound is exclusive, so 1 to 6 is added, which varies the enemy that comes next.
    // With a zone of 10, a count of 10 raised by 3 gives 13 % 9 + 1, slot 5.
    enemiesKilled += engine::Random::Range(1, 7);
    PreBossStageAction.Invoke();
    CreateEnemy(enemyContainers[static_cast<size_t>(enemyContainerNext)], enemiesKilled);
    MoveToNextEnemy();
}

// Swaps the enemy waiting in the next container for the boss. The current fight goes on, and the
// boss is met once that enemy falls. Outside the pre-boss stage the call does nothing.
void GameController::StartBossStage() {
    if (!preBossStage) return;
    Container& next = enemyContainers[static_cast<size_t>(enemyContainerNext)];
    if (next.enemy) {
        engine::Node::Destroy(next.enemy->node);
        next.enemy = nullptr;
    }
    enemiesKilled = enemiesPerLevel;
    // Cleared before CreateEnemy, which makes no boss while the flag is set.
    preBossStage = false;
    CreateEnemy(next, enemiesKilled);
}

// ---------------------------------------------------------------------------------------------------
// Roster and zones

void GameController::LoadRoster() {
    auto text = TemplateList::Load<TextAsset>("Config/EnemyList");
    if (!text) throw std::runtime_error("The enemy roster \"Config/EnemyList\" is missing (was the game built?)");
    std::vector<EnemyList> roster;
    try {
        roster = JsonHelper::FromJson<EnemyList>(text->text);
    } catch (const std::exception& e) {
        throw std::runtime_error(std::string("Config/EnemyList: ") + e.what());
    }
    // Every template is checked before play, so that none can stop the run at its enemy: a broken one
    // is left out (and named in the log), and the game plays on without it while the rest can fill a zone.
    const auto check = enemyTemplateCheck ? enemyTemplateCheck
                                          : [](const std::string& path) { EnemyRoster::LoadEnemyTemplate(path); };
    const std::vector<std::string> removed = EnemyRoster::RemoveRejected(roster, check);
    for (const std::string& entry : removed) engine::Log::Error("Enemy roster: " + entry);
    try {
        EnemyRoster::ValidateRoster(roster, Const::enemiesPerLevel);
    } catch (const std::exception& e) {
        // With nothing removed the roster itself is at fault, and the original error says enough.
        // Otherwise the message also names the templates that were left out, since their loss may
        // be the cause.
        if (removed.empty()) throw;
        std::string message = std::string(e.what()) + " once the broken enemy templates are left out:";
        for (const std::string& entry : removed) message += " " + entry + ".";
        throw std::runtime_error(message);
    }
    UseRoster(std::move(roster));
}

// Takes over a roster and works out the two figures that zone building needs. List 0 holds the
// extra-gold enemies; in each later list entry 0 is the boss and the rest are ordinary, which is
// why both loops start at 1.
void GameController::UseRoster(std::vector<EnemyList> roster) {
    enemyList = std::move(roster);
    std::vector<std::string> ordinary;
    for (size_t i = 1; i < enemyList.size(); ++i)
        for (size_t j = 1; j < enemyList[i].list.size(); ++j) ordinary.push_back(enemyList[i].list[j]);
    std::sort(ordinary.begin(), ordinary.end());
    _longestPath = 0;
    for (const auto& list : enemyList)
        for (const auto& path : list.list) _longestPath = std::max(_longestPath, path.size());
    // Sorting has brought equal paths together, so unique can count them: a, a, b gives 2. An
    // enemy found in several lists counts once, as it can fill only one slot of a zone.
    _distinctOrdinary = static_cast<int>(std::unique(ordinary.begin(), ordinary.end()) - ordinary.begin());
}

engine::Task GameController::LoadEnemyList(std::function<void()> onComplete) {
    if (enemyList.empty()) LoadRoster();

    int total = 0;
    for (const auto& list : enemyList) total += static_cast<int>(list.list.size());
    if (uiController) uiController->SetLoadingRange(2.0f * total, static_cast<float>(total));

    engine::Stopwatch watch;
    watch.Start();
    // These references into enemyList stay alive across the wait below, so UseRoster must not
    // replace the roster until this task has finished.
    for (const auto& list : enemyList) {
        for (const auto& path : list.list) {
            if (!TemplateList::Load<engine::NodeTemplate>(path))
                throw std::runtime_error("Config/EnemyList: no enemy template at \"" + path + "\"");
            // Shown for a moment so its model is built now, then kept for the fights.
            enemyPool.Prepare(path);
            if (uiController) uiController->IncreaseLoadingProgress();
            // The whole roster takes a few tens of milliseconds: loading it in one go (a long first frame)
            // starts the game sooner than spreading it over dozens of frames, each paying for a draw.
            if (watch.ElapsedTicks() > 1000000) {  // 100 ms
                co_await engine::EndOfFrame{};
                // Restarted after the wait, so that the time spent drawing the frame is not
                // charged to the next batch.
                watch.Restart();
            }
        }
    }
    watch.Stop();
    onComplete();
}

void GameController::GenerateEnemyZone() {
    // Checked up front because the drawing loop below would never end with too few different
    // enemies. A zone of 10 needs one boss and 9 distinct ordinary ones.
    if (enemiesPerLevel - 1 > _distinctOrdinary)
        throw std::runtime_error("The enemy roster cannot fill a zone of " + std::to_string(enemiesPerLevel) +
                                 " enemies: its zone lists hold only " + std::to_string(_distinctOrdinary) +
                                 " different ordinary enemies");
    // The same level and restart count give the same zone, so a reload meets the same enemies.
    // Level 3 after one restart uses seed 3 * 2 = 6.
    engine::Random::InitState(level * (stats.restarts + 1));
    // The slots keep their strings from level to level, each with room for the roster's longest path,
    // so that a warp builds none.
    enemyZone.resize(static_cast<size_t>(enemiesPerLevel));
    for (std::string& slot : enemyZone) slot.reserve(_longestPath);
    const int lists = static_cast<int>(enemyList.size());
    // Starting at 1 passes over the extra-gold list. The upper bound is exclusive, so the last
    // list can still be drawn.
    const int bossList = engine::Random::Range(1, lists);
    enemyZone[0].assign(enemyList[static_cast<size_t>(bossList)].list[0]);
    for (size_t filled = 1; filled < enemyZone.size();) {
        const auto& list = enemyList[static_cast<size_t>(engine::Random::Range(1, lists))].list;
        const std::string& path = list[static_cast<size_t>(engine::Random::Range(1, static_cast<int>(list.size())))];
        const auto end = enemyZone.begin() + static_cast<std::ptrdiff_t>(filled);
        // The slot number advances only for a path not yet in the zone. A duplicate leaves it
        // where it is, and the loop draws again.
        if (std::find(enemyZone.begin(), end, path) == end) enemyZone[filled++].assign(path);
    }
}

// Fills a container with the enemy that belongs to a kill count. It is a boss exactly when the
// count equals enemiesPerLevel outside the pre-boss stage, since counts beyond that occur there
// too.
void GameController::CreateEnemy(Container& container, int kills) {
    const bool boss = kills == enemiesPerLevel && !preBossStage;
    // Slot 0 is kept for the boss, and ordinary enemies go round the others. In a zone of 10,
    // count 0 takes slot 1, count 8 takes slot 9, and count 9 wraps to slot 1.
    const std::string* path = boss ? &enemyZone[0]
                                   : &enemyZone[static_cast<size_t>(kills % (static_cast<int>(enemyZone.size()) - 1)) + 1];
    bool extraGold = false;
    if (!boss && engine::Random::Value() <= Enemy::extraGoldChance) {
        // Draws one of entries 1 to 4 of the extra-gold list, so that list must hold at least five
        // entries.
        path = &enemyList[0].list[static_cast<size_t>(engine::Random::Range(1, 5))];
        extraGold = true;
    }
    // The roster was checked before play, but should a template still fail here, another ship takes its
    // place and the run goes on; the broken one is named in the log and not tried again.
    auto failed = [&](const std::string& p) {
        return std::find(_failedTemplates.begin(), _failedTemplates.end(), p) != _failedTemplates.end();
    };
    std::string error;
    std::string standIn;
    // A path that has failed before is skipped without another attempt. Each pass either succeeds,
    // adds a path to the failed list or moves to one not on it, so the loop ends with an enemy or
    // with the exception below.
    while (failed(*path) || !TryCreateEnemy(container, *path, boss, extraGold, error)) {
        // Copied first: the path may be the roster's own, which the next lines may replace.
        const std::string tried = *path;
        if (!failed(tried)) {
            _failedTemplates.push_back(tried);
            const std::string file = engine::Resources::ResolveFile(tried).value_or(tried);
            engine::Log::Error("Enemy " + file + ": " + error + "; left out of the game, another enemy takes its place");
            // Out of the roster too, when what remains can still fill a zone, so that no zone draws it.
            std::vector<EnemyList> roster = enemyList;
            // RemoveRejected takes a throw from its check as a rejection, so throwing here is how
            // a failed path is dropped.
            EnemyRoster::RemoveRejected(roster, [&](const std::string& p) {
                if (failed(p)) throw std::runtime_error("failed");
            });
            // The trimmed copy replaces the roster only if it passes. When it is too small,
            // enemyList stays as it was and the failed list alone keeps the broken templates out.
            try {
                EnemyRoster::ValidateRoster(roster, enemiesPerLevel);
                UseRoster(std::move(roster));
            } catch (const std::exception&) {
            }
        }
        standIn = StandIn(boss);
        path = &standIn;
        extraGold = false;
        if (standIn.empty()) throw std::runtime_error("No enemy can be made: no template can stand in for " + tried);
    }
}

bool GameController::TryCreateEnemy(Container& container, const std::string& path, bool boss, bool extraGold,
                                    std::string& error) {
    Enemy* e = nullptr;
    try {
        // From the template's pool: a ship made at load, or a new one should the pool run short.
        e = enemyPool.Take(path);
        engine::Node* ship = e->node;
        // Set before Init and the created event, so that code they call already finds the enemy in
        // its container. The handler below takes it back on failure.
        container.enemy = e;
        e->Init(level, boss, extraGold);
        ship->SetParent(container.container);
        ship->SetLocalPosition(glm::vec3(0));
        ship->SetLocalRotation(glm::quat(1, 0, 0, 0));
        // Still inside the try block, so an exception from a listener also counts as a failure of
        // this template.
        EnemyCreatedAction.Invoke(*e);
        return true;
    } catch (const std::exception& ex) {
        error = ex.what();
        if (e) {
            if (container.enemy == e) container.enemy = nullptr;
            engine::Node::Destroy(e->node);  // back to its pool at the end of the frame
        }
        return false;
    }
}

// Finds a replacement of the same kind that has not failed. A boss is sought among the first
// entries of the zone lists; an ordinary enemy comes from the current zone first, then from the
// whole roster. An empty string means that none is left.
std::string GameController::StandIn(bool boss) const {
    auto usable = [&](const std::string& path) {
        return std::find(_failedTemplates.begin(), _failedTemplates.end(), path) == _failedTemplates.end();
    };
    if (boss) {
        for (size_t i = 1; i < enemyList.size(); ++i)
            if (!enemyList[i].list.empty() && usable(enemyList[i].list[0])) return enemyList[i].list[0];
        return {};
    }
    for (size_t i = 1; i < enemyZone.size(); ++i)
        if (usable(enemyZone[i])) return enemyZone[i];
    for (size_t i = 1; i < enemyList.size(); ++i)
        for (size_t j = 1; j < enemyList[i].list.size(); ++j)
            if (usable(enemyList[i].list[j])) return enemyList[i].list[j];
    return {};
}

void GameController::RelocateEnemyContainer() {
    // The bag is refilled only when empty, so the eight directions are each used once, in random
    // order, before one comes round again.
    if (directions.empty()) directions = {0, 1, 2, 3, 4, 5, 6, 7};
    const int at = engine::Random::Range(0, static_cast<int>(directions.size()));
    const int index = directions[static_cast<size_t>(at)];
    directions.erase(directions.begin() + at);
    const DirectionStep step = DirectionTable[index];

    Container& current = enemyContainers[static_cast<size_t>(enemyContainerIndex)];
    Container& next = enemyContainers[static_cast<size_t>(enemyContainerNext)];
    next.direction = step.direction;
    const glm::vec3 here = current.container->WorldPosition();
    // The course always runs forward in z, while the step varies the other axes. Index 2 is {+1,
    // +20}: x grows by enemyPositionAngle, y by 20 and z by nextEnemyDistance.
    next.container->SetWorldPosition(here + glm::vec3(static_cast<float>(step.direction * Const::enemyPositionAngle),
                                                      static_cast<float>(step.vertical),
                                                      static_cast<float>(Const::nextEnemyDistance)));
    // Turned toward the current place, from which the player will arrive. MoveToNextEnemy relies
    // on this facing when it sets the camera's destination.
    next.container->LookAt(here, glm::vec3(0, 1, 0));
    // The count is one ahead because this enemy appears after the current one falls: with 10 per
    // level, 9 kills prepare the boss. Behind a boss nothing is made, as ChangeLevel or
    // StartPreBossStage chooses what follows.
    if (current.enemy && !current.enemy->isBoss) CreateEnemy(next, enemiesKilled + 1);
}

// Moves the places back by the player's position, which keeps coordinates small on a course that
// only goes forward, since floats lose precision far from the origin. The distances between the
// places do not change.
void GameController::ResetPosition() {
    const glm::vec3 shift = (player && player->node) ? player->node->WorldPosition() : glm::vec3(0);
    for (size_t i = 0; i < enemyContainers.size() && i < 2; ++i) {
        engine::Node* place = enemyContainers[i].container;
        place->SetWorldPosition(place->WorldPosition() - shift);
    }
    if (CameraControl* camera = CameraControl::Instance) camera->ResetPosition();
}

// Builds the roster file from a resource directory. The text goes to a temporary file first, so a
// failed write leaves the previous roster untouched.
void GameController::CreateEnemyList(const std::string& resourceDir, const std::string& outputFile) {
    const std::vector<EnemyList> roster = EnemyRoster::BuildEnemyList(resourceDir);
    std::filesystem::create_directories(std::filesystem::path(outputFile).parent_path());
    const std::string temporary = outputFile + ".tmp";
    {
        std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
        out << JsonHelper::ToJson(roster, true);
        // Flushing brings a write error to light before the rename. The enclosing block then
        // closes the stream, so the file is complete when it takes its final name.
        if (!out.flush()) throw std::runtime_error("Cannot write " + temporary);
    }
    std::filesystem::rename(temporary, outputFile);
}

}  // namespace game
