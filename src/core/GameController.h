#pragma once
// The single owner of a run: the currencies, the level and kill count, the current enemy and the stage
// (ordinary, waiting for the boss, timed boss fight). It is the one place where damage meets an enemy and
// where a destroyed enemy turns into rewards and progress.
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "achievements/AchievementsController.h"
#include "core/Container.h"
#include "core/EnemyPool.h"
#include "core/EnemyList.h"
#include "core/SaveData.h"
#include "core/Stats.h"
#include "engine/DateTime.h"
#include "engine/Event.h"
#include "engine/Node.h"
#include "engine/Task.h"
#include "ships/AlliesController.h"

namespace game {

class Ally;
class BonusDPSController;
class Enemy;
class Player;
class Relic;
class RelicController;
class UIController;
class UIInfoController;
class WarpFXController;
class SaveStore;
class SaveWriter;
class TimedBonusController;
class TutorialObjects;
class Window;

enum class GameState : int32_t { starting = 0, loading = 1, running = 2 };

class GameController : public engine::Component {
public:
    static GameController* Instance;

    GameController();
    ~GameController() override;  // waits for a save being written

    // Life cycle: creation (before anything else of the scene starts), then start (all objects exist).
    void Awake();
    void Start();
    // The per-frame work: the pending action of another thread, the boss timer.
    void Update();
    void OnDestroy() override;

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

    // Combat and stages. Shoot is the single entry of damage; the kill handler turns a destroyed enemy
    // into rewards and the next enemy, or the warp after a boss.
    void Shoot(double damage, bool isPlayer, bool isCritical);
    void StartBossStage();
    void StartPreBossStage();
    void EnemyDestroyAction();
    void ChangeLevel();
    void MoveToNextEnemy();
    void UpdateActiveEnemy();
    // The enemy in the current place, and that place's node (null before the first place exists).
    Enemy* enemy() const;
    engine::Node* EnemyContainer() const;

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

    // Start-up, pause and frame rate.
    // Resets the run and loads a game: from the cloud bytes when given, else from the file.
    void LoadStart(const std::vector<uint8_t>* data = nullptr);
    void LoadStart(const std::vector<uint8_t>& data) { LoadStart(&data); }
    // Game time stops behind the loading curtain around a cloud load, and runs again after it.
    void StartLoading();
    void FinishLoading();
    void GameReset(bool restarting);
    engine::Task StartRefresh();

    // The restart (prestige). Relic gold from the level reached: 0 below level 20, else the whole part
    // of log10(level / 10) × level / 2 (an integer division inside the logarithm).
    int GetRelicGoldFromStage() const;
    static int RelicGoldFromStage(int level);
    // Starts the restart: the sequence to black, the run reset, the payout, the fade back in.
    void RestartGame(double relicGoldToAdd);
    bool Restarting() const { return _restart.IsRunning(); }
    // Just before the fleet leaves: the open tab closes and the enemies go.
    void PrepareRestart();
    // Destroys every place's enemy; a boss fight that was on ends with them.
    void RemoveEnemies();
    // The ally panels after a restart: every bought ally's and the first one still to buy.
    void RestartAlliesUI();
    // The market's purchase: the relic controller buys, and the HUD lists the new relic.
    bool BuyRelic(Relic* relic);
    // Fired with the level a run reached when it is restarted, before the reset: the game services
    // report it to the top-level leaderboard from here.
    engine::Event<int> RestartLevelReportAction;
    // Level 100 reached on a run restarted with network time: the milliseconds it took, for the
    // level-100 leaderboard.
    engine::Event<int64_t> ReachLevel100Action;
    // Every 300 s of real time while running: the game services' automatic cloud save.
    engine::Event<> CloudAutosaveAction;
    static constexpr float CloudAutosaveSeconds = 300;

    // The back key's history of open windows: a window opened over another hides it until it closes.
    void AddWindowToHistory(Window* window);
    void RemoveWindowFromHistory();
    // The back key: closes the top window; false when none is open.
    bool CloseTopWindow();
    std::vector<Window*> backButtonHistory;
    // Hands an action from another thread to the next frame (one slot; a newer action replaces it).
    static void ExecuteMainThread(std::function<void()> action);
    void Pause();
    void Resume();
    void ChangeFPS(int fps);

    // The bonuses: the timed bonus's schedule (fromTutorial != 0 also makes one at once), one bonus now,
    // the DPS bonus's offer.
    void StartTimedBonuses(int fromTutorial);
    void GenerateTimedBonus();
    void GetDPSBonus();
    // Local notifications for the time away, each behind its setting (GameControllerAlarms.cpp).
    void SetAlarms();
    static bool PowerUpNotification();
    static void PowerUpNotification(bool on);
    static bool BonusDPSNotification();
    static void BonusDPSNotification(bool on);
    static bool OfflineGoldNotification();
    static void OfflineGoldNotification(bool on);
    static bool DailyBonusNotification();
    static void DailyBonusNotification(bool on);
    // The first-run tutorial is over (part -1).
    bool TutorialFinished() const;

    // Callback lists: the displays of the currencies, the panels' refresh tick, the stage changes.
    engine::Event<double> GoldUpdateAction;
    engine::Event<double> RelicGoldUpdateAction;
    engine::Event<double> PreRelicGoldUpdateAction;
    engine::Event<int> DiamondUpdateAction;
    engine::Event<> RefreshTimerAction;  // every 0.1 s of game time
    engine::Event<> PreBossStageAction;
    engine::Event<> ChangeLevelAction;
    // Fired for every enemy made from its template, once it stands in its place (the scene sizes its look).
    engine::Event<Enemy&> EnemyCreatedAction;
    // Fired once the roster is loaded and the first game is running (the console waits for it).
    engine::Event<> LoadedAction;

    // The run's progress.
    GameState state = GameState::starting;
    int level = 1;
    int enemiesKilled = 0;     // kills in this level
    int enemiesPerLevel = 10;
    Stats stats;               // lifetime counters (kept across restarts)
    int tutorialPart = 0;      // the step of the first-run tutorial reached
    bool noAds = false;        // the player bought the removal of advertisements

    // The stage: ordinary enemies, the timed boss fight, or waiting for the boss to be called again.
    bool damageEnabled = true;  // off between a kill and the next enemy's arrival, and while loading
    bool timedStage = false;    // the boss fight is on
    float timeRemaining = 0;    // seconds left of the boss fight
    float totalTime = 0;        // length of the boss fight, seconds
    bool preBossStage = false;  // the boss was lost or left; ordinary enemies until it is called
    bool warping = false;       // from a boss kill until the warp hands over to ChangeLevel

    // Reward multipliers, set by power-ups and relics.
    float goldMultiplier = 1;
    float powerUpGoldMultiplier = 1;
    float relicGoldStageMultiplier = 1;
    float relicGoldFromPRGMultiplier = 1;

    // Enemy places and the roster.
    std::vector<Container> enemyContainers;  // the places the camera travels between
    int enemyContainerIndex = 0;             // the current place
    int enemyContainerNext = 1;              // the place the next enemy is prepared in
    std::vector<int> directions;             // place directions (0 to 7) not yet drawn from the bag
    engine::Node* uiEnemyCanvas = nullptr;   // follows the current place: the enemy's health ring hangs on it
    std::vector<EnemyList> enemyList;        // the roster: extra-gold ships, then one list per zone
    std::vector<std::string> enemyZone;      // this level's templates: the boss first
    EnemyPool enemyPool;                     // the ships of every template, made at load and reused
    // Checks one enemy template of the roster before play, throwing what is wrong with it; the scene
    // sets the content check's (which also reads the ship's look). Unset, the template must load and
    // have its Enemy component.
    std::function<void(const std::string& path)> enemyTemplateCheck;

    // The ships and sub-controllers.
    std::vector<Ally*> allies;  // the scene's allied ships, in configuration order
    Player* player = nullptr;
    AlliesController alliesController;
    AchievementsController achievementsController{this};
    std::unique_ptr<RelicController> relicController;  // made at start, once the power-ups exist
    std::unique_ptr<BonusDPSController> bonusDPSController;      // made with the controller
    std::unique_ptr<TimedBonusController> timedBonusController;  // made at start
    engine::Node* cameraPivot = nullptr;  // what the timed bonuses fly in (the scene's view)
    UIController* uiController = nullptr;
    UIInfoController* uiInfoController = nullptr;
    WarpFXController* warpController = nullptr;
    // The first-run tutorial; each load starts it at the saved part (none in scenes without a HUD).
    TutorialObjects* tutorialObjects = nullptr;

    // Playing and saving.
    bool playing = false;        // the refresh loop runs while this is set
    bool canSave = false;        // saving is allowed once the loaded game runs
    engine::DateTime startPlay;  // device time when this session began
    // Hours since the last save or load (what the next save adds to stats.totalHoursPlayed).
    double GetHoursPlayed() const;

    // Saving and loading (GameControllerSave.cpp). The folder of save.json and its backups; empty (the
    // tests' scenes) means nothing is read or written.
    static std::string saveFolder;
    static constexpr std::string_view defaultPassPhrase = "Wake7-Nebula";
    std::string passPhrase{defaultPassPhrase};  // settings "SavePassPhrase"
    SaveData loadData;                          // the record loaded at start, kept up to date by saves

    // Collects the run, writes it (on the save writer's thread) and returns the cloud bytes; nothing
    // unless saving is allowed and the game is running.
    std::optional<std::vector<uint8_t>> Save();
    // Save, then waits for the file: the path, bytes written or why nothing was written.
    struct SaveOutcome {
        bool saved = false;
        std::string path;
        size_t bytes = 0;
        std::string error;
    };
    SaveOutcome SaveNow();
    // Applies a saved game from the cloud bytes, else from the file (or its newest readable backup);
    // a new game when neither reads.
    void Load(const std::vector<uint8_t>* loadDataByte);
    // The last Load applied the cloud bytes it was given (false: it fell back to the file).
    bool loadedFromCloud = false;
    // The current save as one line of text, or why there is none.
    bool ExportSave(std::string& line, std::string& error);
    // Checks a line made by ExportSave, writes it as the save (the current one becomes a backup) and
    // loads it. false and a sentence for the player when it is refused; nothing changes then.
    bool ImportSave(const std::string& line, std::string& error);
    // The same without a running game, on the save of a data folder (the command line's export and import).
    static bool ExportSaveFile(const std::string& folder, std::string& line, std::string& error);
    static bool ImportSaveFile(const std::string& folder, const std::string& line, std::string& error);
    // Reads the three cipher settings into the cipher; the pass phrase (a bad number keeps the built-in).
    static std::string ReadCipherSettings();
    SaveStore* saveStore() const { return _saveStore.get(); }
    // What the last load had to say to the player (a save kept aside, a backup used); emptied by the reader.
    std::vector<std::string> TakeSaveNotices();
    static std::vector<uint8_t> GetBytes(const std::string& text);
    static std::string GetString(const std::vector<uint8_t>& bytes);
    engine::Task Autosave();
    engine::Task CloudAutosave();
    void SaveDailyBonusDate(int streak);
    // The window was minimised or hidden (true) or shown again; quitting.
    void OnApplicationPause(bool paused);
    void OnApplicationQuit();

    // Offline earnings and the first dates of a game.
    void SetInitialDates(bool newGame);
    void UpdateInitialDates();
    void CalculateOfflineGold();
    void GetOfflineGold();

private:
    // Amounts stay finite: an amount past the largest double (a debug "set" of 1e308 twice, a sum that
    // overflows, a saved value) is held at the largest one, so no total turns into infinity and then
    // into nonsense; NaN is 0.
    static double Finite(double value);
    engine::Task Invulnerability(float seconds);
    engine::Task RestartTask(double relicGoldToAdd);
    void OnRosterLoaded();
    void UseRoster(std::vector<EnemyList> roster);
    // Makes the enemy of this template in the place; false with the reason when the template fails.
    bool TryCreateEnemy(Container& container, const std::string& path, bool boss, bool extraGold, std::string& error);
    // Another ship to stand in for one whose template failed: another zone's boss for a boss, else an
    // ordinary ship of the zone, then of the roster; empty when every one has failed.
    std::string StandIn(bool boss) const;

    // Currencies, behind the accessors above.
    double _gold = 0;
    double _offlineGold = 0;
    double _relicGold = 0;
    double _preRelicGold = 0;
    int _diamond = 0;
    double _DPSBonus = 1;

    engine::TaskHandle _invulnerability;
    engine::TaskHandle _refresh;
    engine::TaskHandle _restart;
    int _distinctOrdinary = 0;  // ordinary templates in the roster (a zone cannot hold more)
    size_t _longestPath = 0;    // of the roster's templates: the room every zone slot keeps
    // Templates that failed while playing: never made again in this run.
    std::vector<std::string> _failedTemplates;
    // Saving: the file and its backups, the thread that writes them, the autosave loop.
    std::unique_ptr<SaveStore> _saveStore;
    std::unique_ptr<SaveWriter> _saveWriter;
    engine::TaskHandle _autosave;
    engine::TaskHandle _cloudAutosave;
    std::vector<std::string> _saveNotices;
    // Applies a parsed record (load steps after the envelope) and starts a new game without one.
    void ApplySave(const SaveData& data);
    void StartNewGame();
    void StartSaving();

    // The class-wide enemy list and the network clock's list outlive the controller.
    engine::Connection _enemyDestroyed;
    engine::Connection _networkTime;
    engine::Connection _offlineOnTime;   // offline earnings once network time arrives
    engine::Connection _initialDatesOnTime;
    engine::Connection _offlineNotice;  // takes the offline notice away once network time arrives
};

}  // namespace game
