#pragma once
// The game's single gateway to the game services: sign-in, cloud saved games with their cover pictures,
// achievements, and the leaderboard of the highest level reached, whose snapshot also names the other
// players the warp shows as passing ships. It decides what the game passes to the platform and in which
// order, and what it does with the answers; the platform itself (ServicesPlatform) only answers.
//
// The game reaches its own state through the hooks below, so the gateway does not own the run. The
// scene (GameScene::BuildServices) makes it after the game controller with:
//   save          = GameController::Save                  (the cloud bytes, or none)
//   startLoading / loadStart / finishLoading = GameController::StartLoading, LoadStart(bytes) and
//                   FinishLoading: the loading curtain, a load from the cloud bytes, the curtain lifted
//   level, firstPlayDate = GameController::level, stats.firstPlayDate
//   screenshot    = the window's cover render (PNG) with the zone caption; none without a window
//   playImageColor = GameScene::signInColor, the settings window's sign-in indicator
// and calls Autosave on GameController::CloudAutosaveAction (every 300 s), ReportScore on
// ChangeLevelAction, RestartLevelReportAction and ReachLevel100Action, and GrantAchievement on the
// achievements controller's GrantAchievementAction.
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "common/MessageSystem.h"
#include "core/Const.h"
#include "engine/Connection.h"
#include "services/ServicesPlatform.h"

namespace game {

struct UserData {
    int32_t socialRank = 0;  // rank among the player's friends; 0 when not from the friends list
    int32_t publicRank = 0;  // rank in the public list; 0 when not from it
    std::string name;
    bool isFriend = false;
};

// The other players by the level they reached, for the warp.
struct LeaderboardData {
    std::map<int, std::vector<UserData>> usersData;
    bool imFirst = false;
    int32_t currentRank = 0;
};

class LeaderboardDataMessage : public BaseMessage {
public:
    std::shared_ptr<LeaderboardData> leaderboardData;
};

class GameServices {
public:
    static GameServices* Instance;
    static constexpr int LeaderboardRows = 25;
    static constexpr int MaxSelectionEntries = 50;
    static constexpr size_t FriendLevelsEnough = 5;  // friends spread over this many levels: no public list
    static constexpr int CoverWidth = 1024;
    static constexpr int CoverHeight = 500;

    struct Hooks {
        std::function<std::optional<std::vector<uint8_t>>()> save;
        std::function<void()> startLoading;
        std::function<void(const std::vector<uint8_t>&)> loadStart;
        std::function<void()> finishLoading;
        std::function<int()> level;
        std::function<int64_t()> firstPlayDate;  // 64-bit form
        // The cover picture, CoverWidth x CoverHeight, as PNG bytes, with this caption on it.
        std::function<std::vector<uint8_t>(const std::string& caption)> screenshot;
        std::function<void(const Color&)> playImageColor;
    };

    // Creation: the gateway is Instance, the snapshot empty, and a sign-in starts without follow-up.
    GameServices(ServicesPlatform& platform, Hooks hooks);
    ~GameServices();
    GameServices(const GameServices&) = delete;
    GameServices& operator=(const GameServices&) = delete;

    // The settings' and HUD's buttons.
    void SignIn(std::function<void()> onSuccess = {});
    void SignOut();
    void SignInOut();
    void ShowAchievement();
    void ShowLeaderboard();
    void SaveToCloud();
    void LoadFromCloud();
    // The automatic cloud save into the slot "Autosave" (only when signed in).
    void Autosave();
    // Dropped while signed out; the result is ignored.
    void GrantAchievement(const std::string& achievementID, double progress);
    void ReportScore(const std::string& leaderboardID, int64_t score);
    void LoadLeaderboardScores();
    bool OnRequestLeaderboard(BaseMessage* message);
    void DeleteGameData(const std::string& filename);
    void SetPlayImageColor(bool success);
    std::vector<uint8_t> GetScreenshot();

    // The steps of a cloud save and load.
    void OnSavedGameSelectedForSave(bool selected, const SavedGameMetadata& game);
    void OnSavedGameSelectedForLoad(bool selected, const SavedGameMetadata& game);
    void OnSavedGameOpened(bool success, const SavedGameMetadata& game);
    void SaveGameData(const SavedGameMetadata& game);
    void SaveGame(const SavedGameMetadata& game, const std::vector<uint8_t>& bytes, int64_t playedTimeMs);
    void LoadGameData(const SavedGameMetadata& game);
    // The name of a new manual save: "Save" and the device's date-time now in its 64-bit form (a local
    // date-time, so the number is negative).
    static std::string NewSaveName();

    bool isSignIn = false;
    bool isAutosave = false;
    std::shared_ptr<LeaderboardData> leaderboardData;

private:
    // Adds the scores whose level is at least the current one, skipping the player's own.
    void AddScores(const ScoreList& scores, const std::vector<UserProfile>& users, bool friends);
    void FinishLeaderboard(const ScoreList& last);
    void LoadPublicScores();
    // One page of the level board and the profiles of its players; `then` runs only when both arrived
    // for the snapshot still wanted (load) and agree in length.
    void LoadBoardPage(LeaderboardStart start, LeaderboardCollection collection, int load,
                       std::function<void(const ScoreList&, const std::vector<UserProfile>&)> then);
    // The trusted clock's time now, or the device's without network time.
    static int64_t NowBinary();

    ServicesPlatform& _platform;
    Hooks _hooks;
    std::function<void(const SavedGameMetadata&)> _afterOpen;
    engine::Connection _requestLeaderboard;
    // Answers of an earlier gateway or a superseded snapshot load are ignored.
    std::shared_ptr<int> _alive = std::make_shared<int>(0);
    int _snapshotLoad = 0;
};

}  // namespace game
