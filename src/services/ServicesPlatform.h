#pragma once
// What the game asks of a game-services platform, operation by operation, and the answers it relies on.
// GameServices is the only caller; each platform supplies an implementation (the desktop's is
// DesktopServices). Answers come through the callbacks, always on the main thread: a platform that has to
// wait hands them over there, one that has no reason to wait may answer before the call returns.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace game {

// What the saved-game selection screen shows of a slot, and what a commit updates.
struct SavedGameMetadata {
    std::string fileName;    // the slot; empty for "a new save" picked on the selection screen
    std::string conflictOf;  // for a copy a sync tool left beside a slot: that slot; else empty
    int32_t level = 0;
    int64_t playedTimeMs = 0;
    std::string description;
    int64_t savedAt = 0;      // date-time of the commit, 64-bit form
    std::string machine;      // the machine that wrote it
    std::string profile;      // the display name of the profile that wrote it
    bool hasCover = false;
    bool metadataRead = false;  // false when the slot's metadata was missing or refused
};

// The changes a commit makes besides the bytes.
struct SavedGameUpdate {
    int64_t playedTimeMs = 0;
    std::string description;
    int32_t level = 0;
    std::vector<uint8_t> coverPng;  // empty: no cover picture
};

struct ScoreEntry {
    std::string userId;
    int64_t value = 0;
    int32_t rank = 0;  // 0 when the user has no score on the board
};

struct ScoreList {
    std::vector<ScoreEntry> scores;
    ScoreEntry player;  // the local user's own: id and rank
};

struct UserProfile {
    std::string userId;
    std::string displayName;
};

enum class LeaderboardStart { TopScores, PlayerCentered };
enum class LeaderboardCollection { Public, Social };

struct SelectionRequest {
    std::string title;
    int maxEntries = 0;
    bool allowCreate = false;
    bool allowDelete = false;
};

class ServicesPlatform {
public:
    virtual ~ServicesPlatform();

    virtual void Authenticate(std::function<void(bool success)> done) = 0;
    virtual bool IsAuthenticated() const = 0;
    virtual void SignOut() = 0;
    virtual void ShowAchievementsUI() = 0;
    virtual void ShowLeaderboardUI() = 0;
    // progress from 0 to 100.
    virtual void ReportProgress(const std::string& achievementId, double progress, std::function<void(bool)> done) = 0;
    virtual void ReportScore(int64_t score, const std::string& leaderboardId, std::function<void(bool)> done) = 0;
    virtual void LoadScores(const std::string& leaderboardId, LeaderboardStart start, int rows,
                            LeaderboardCollection collection, std::function<void(const ScoreList&)> done) = 0;
    // The profiles in the order of the ids (an id that is not found is left out).
    virtual void LoadUsers(const std::vector<std::string>& userIds,
                           std::function<void(const std::vector<UserProfile>&)> done) = 0;
    virtual void ShowSelectSavedGameUI(const SelectionRequest& request,
                                       std::function<void(bool selected, const SavedGameMetadata&)> done) = 0;
    virtual void OpenSavedGame(const std::string& fileName,
                               std::function<void(bool success, const SavedGameMetadata&)> done) = 0;
    virtual void ReadSavedGame(const SavedGameMetadata& game,
                               std::function<void(bool success, const std::vector<uint8_t>&)> done) = 0;
    virtual void CommitSavedGame(const SavedGameMetadata& game, const SavedGameUpdate& update,
                                 const std::vector<uint8_t>& bytes, std::function<void(bool success)> done) = 0;
    virtual void DeleteSavedGame(const SavedGameMetadata& game) = 0;
};

}  // namespace game
