#pragma once
// The single owner of a run: the currencies, the level and kill count, the current enemy and the stage
// (ordinary, waiting for the boss, timed boss fight). It is the one place where damage meets an enemy and
// where a destroyed enemy turns into rewards and progress.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "achievements/AchievementsController.h"
#include "core/Container.h"
#include "core/EnemyList.h"
#include "core/Stats.h"
#include "engine/DateTime.h"
#include "engine/Event.h"
#include "engine/Node.h"
#include "engine/Task.h"
#include "ships/AlliesController.h"

namespace game {

class Ally;
class Enemy;
class Player;
class UIController;
class UIInfoController;
class WarpFXController;

enum class GameState : int32_t { starting = 0, loading = 1, running = 2 };

class GameController : public engine::Component {
public:
    static GameController* Instance;

    GameState state = GameState::starting;
    std::vector<Container> enemyContainers;
    int enemyContainerIndex = 0;
    int enemyContainerNext = 1;
    engine::Node* uiEnemyCanvas = nullptr;
    // The scene's allied ships, in configuration order.
    std::vector<Ally*> allies;
    Player* player = nullptr;
    bool damageEnabled = true;
    int level = 1;
    int enemiesKilled = 0;
    int enemiesPerLevel = 10;
    engine::Event<double> GoldUpdateAction;
    engine::Event<double> RelicGoldUpdateAction;
    engine::Event<double> PreRelicGoldUpdateAction;
    engine::Event<int> DiamondUpdateAction;
    engine::Event<> RefreshTimerAction;
    engine::Event<> PreBossStageAction;
    engine::Event<> ChangeLevelAction;
    Stats stats;
    bool noAds = false;
    int tutorialPart = 0;
    float goldMultiplier = 1;
    float powerUpGoldMultiplier = 1;
    float relicGoldStageMultiplier = 1;
    float relicGoldFromPRGMultiplier = 1;
    bool timedStage = false;
    float timeRemaining = 0;
    float totalTime = 0;
    bool preBossStage = false;
    UIController* uiController = nullptr;
    UIInfoController* uiInfoController = nullptr;
    WarpFXController* warpController = nullptr;
    AlliesController alliesController;
    AchievementsController achievementsController;
    bool playing = false;
    engine::DateTime startPlay;
    std::vector<EnemyList> enemyList;
    std::vector<std::string> enemyZone;
    bool canSave = false;
    std::vector<int> directions;
    // True from a boss kill until the warp hands over to ChangeLevel.
    bool warping = false;

    // Currency accessors: the setters keep the lifetime statistics and notify the displays.
    double Gold() const { return _gold; }
    void Gold(double value);
    double RelicGold() const { return _relicGold; }
    void RelicGold(double value);
    double PreRelicGold() const { return _preRelicGold; }
    void PreRelicGold(double value);
    int Diamond() const { return _diamond; }
    void Diamond(int value);
    double OfflineGold() const { return _offlineGold; }
    void OfflineGold(double value);
    double DPSBonus() const { return _DPSBonus; }
    void DPSBonus(double value);

    Enemy* enemy() const;
    engine::Node* EnemyContainer() const;

    // Life cycle: creation (before anything else of the scene starts), then start (all objects exist).
    void Awake();
    void Start();
    // The per-frame work: the pending action of another thread, the boss timer.
    void Update();

    void Shoot(double damage, bool isPlayer, bool isCritical);
    void StartBossStage();
    void StartPreBossStage();
    void EnemyDestroyAction();
    void ChangeLevel();
    void MoveToNextEnemy();
    void UpdateActiveEnemy();

    // Roster and zones.
    // Reads and checks the roster; throws with a clear message when it is missing or cannot fill a zone.
    void LoadRoster();
    engine::Task LoadEnemyList(std::function<void()> onComplete);
    void GenerateEnemyZone();
    void CreateEnemy(Container& container, int kills);
    void RelocateEnemyContainer();
    void ResetPosition();
    // Development tool: writes the roster resource from the enemy template folders.
    static void CreateEnemyList(const std::string& resourceDir, const std::string& outputFile);

    // Start-up.
    void LoadStart();
    void GameReset(bool restarting);
    engine::Task StartRefresh();
    static void ExecuteMainThread(std::function<void()> action);
    void Pause();
    void Resume();
    void ChangeFPS(int fps);

    // Fired for every enemy made from its template, once it stands in its place (the scene sizes its look).
    engine::Event<Enemy&> EnemyCreatedAction;

    // Checks one enemy template of the roster before play, throwing what is wrong with it; the scene
    // sets the content check's (which also reads the ship's look). Unset, the template must load and
    // have its Enemy component.
    std::function<void(const std::string& path)> enemyTemplateCheck;

    // Fired once the roster is loaded and the first game is running (the console waits for it).
    engine::Event<> LoadedAction;

    // The class-wide enemy list outlives the controller; unsubscribe when destroyed.
    void OnDestroy() override;

private:
    engine::Task Invulnerability(float seconds);
    void OnRosterLoaded();
    void UseRoster(std::vector<EnemyList> roster);
    // Makes the enemy of this template in the place; false with the reason when the template fails.
    bool TryCreateEnemy(Container& container, const std::string& path, bool boss, bool extraGold, std::string& error);
    // Another ship to stand in for one whose template failed: another zone's boss for a boss, else an
    // ordinary ship of the zone, then of the roster; empty when every one has failed.
    std::string StandIn(bool boss) const;

    double _gold = 0;
    double _offlineGold = 0;
    double _relicGold = 0;
    double _preRelicGold = 0;
    int _diamond = 0;
    double _DPSBonus = 1;
    engine::TaskHandle _invulnerability;
    engine::TaskHandle _refresh;
    int _distinctOrdinary = 0;
    // Templates that failed while playing: never made again in this run.
    std::vector<std::string> _failedTemplates;
};

}  // namespace game
