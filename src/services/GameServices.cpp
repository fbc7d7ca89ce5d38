/*
 * Turns the game's requests for sign-in, cloud saves, achievements and leaderboards into chains of
 * platform callbacks. A save or load goes from choosing a slot, through opening it, to writing or
 * reading its bytes, with _afterOpen holding the step that an opened slot leads to. A leaderboard
 * snapshot is gathered from the friends' page and, when that covers too few levels, a public page,
 * then sent out as a message. The platform may answer before its call returns or later, so state
 * an answer needs is set before the call, and callbacks that touch the gateway first check that
 * _alive still exists.
 */
#include "services/GameServices.h"

#include <algorithm>
#include <cstdio>
#include <stdexcept>

#include "core/CustomDateTime.h"
#include "engine/DateTime.h"
#include "engine/Log.h"
#include "engine/TimeSource.h"
#include "lang/EnumWords.h"
#include "lang/LanguageSet.h"
#include "services/ServiceIds.h"

namespace game {

GameServices* GameServices::Instance = nullptr;

namespace {

engine::DateTime TrustedNow() { return CustomDateTime::IsAvailable() ? CustomDateTime::Now() : CustomDateTime::NowLocal(); }

// The full form, such as "2031-04-05 06:07:09", takes 19 characters and the terminator, so it fits
// the buffer; snprintf would cut anything longer.
std::string DateText(const engine::DateTime& t) {
    char text[32];
    std::snprintf(text, sizeof text, "%04d-%02d-%02d %02d:%02d:%02d", t.Year(), t.Month(), t.Day(), t.Hour(), t.Minute(),
                  t.Second());
    return text;
}

}  // namespace

GameServices::GameServices(ServicesPlatform& platform, Hooks hooks)
    : leaderboardData(std::make_shared<LeaderboardData>()), _platform(platform), _hooks(std::move(hooks)) {
    Instance = this;
    // Comes last because the platform may answer inside this call: the callback then runs during
    // construction and already uses the hooks, the snapshot and _alive.
    SignIn();
}

GameServices::~GameServices() {
    // A gateway made before this one is destroyed has already taken over Instance, and must keep
    // it.
    if (Instance == this) Instance = nullptr;
}

int64_t GameServices::NowBinary() { return TrustedNow().ToBinary(); }

std::string GameServices::NewSaveName() { return "Save" + std::to_string(engine::TimeSource::LocalNow().ToBinary()); }

void GameServices::SetPlayImageColor(bool success) {
    if (_hooks.playImageColor) _hooks.playImageColor(success ? Const::yesColor : Const::noColor);
}

// A failed sign-in drops onSuccess. On success isSignIn is already true when onSuccess runs, so a
// follow-up that calls SaveToCloud or LoadFromCloud again goes straight on instead of signing in
// once more.
void GameServices::SignIn(std::function<void()> onSuccess) {
    std::weak_ptr<int> alive = _alive;
    _platform.Authenticate([this, alive, onSuccess = std::move(onSuccess)](bool success) {
        if (alive.expired()) return;
        isSignIn = success;
        engine::Log::Info(std::string("Authenticate ") + (success ? "True" : "False"));
        SetPlayImageColor(success);
        if (!success) return;
        _requestLeaderboard = MessageSystem::AttachListener(MessageType::RequestLeaderboard,
                                                            MessageHandlerDelegate(this, &GameServices::OnRequestLeaderboard));
        LoadLeaderboardScores();
        if (onSuccess) onSuccess();
    });
}

void GameServices::SignOut() {
    _platform.SignOut();
    isSignIn = false;
    SetPlayImageColor(false);
    _requestLeaderboard = {};
}

void GameServices::SignInOut() {
    if (isSignIn) SignOut();
    else SignIn();
}

void GameServices::ShowAchievement() {
    if (isSignIn) _platform.ShowAchievementsUI();
    else SignIn([this] { _platform.ShowAchievementsUI(); });
}

void GameServices::ShowLeaderboard() {
    if (isSignIn) _platform.ShowLeaderboardUI();
    else SignIn([this] { _platform.ShowLeaderboardUI(); });
}

void GameServices::SaveToCloud() {
    if (!isSignIn) {
        SignIn([this] { SaveToCloud(); });
        return;
    }
    SelectionRequest request{LanguageSet::GetText(EnumWords::CloudSave), MaxSelectionEntries, true, false};
    std::weak_ptr<int> alive = _alive;
    _platform.ShowSelectSavedGameUI(request, [this, alive](bool selected, const SavedGameMetadata& game) {
        if (!alive.expired()) OnSavedGameSelectedForSave(selected, game);
    });
}

void GameServices::LoadFromCloud() {
    if (!isSignIn) {
        SignIn([this] { LoadFromCloud(); });
        return;
    }
    SelectionRequest request{LanguageSet::GetText(EnumWords::CloudLoad), MaxSelectionEntries, false, true};
    std::weak_ptr<int> alive = _alive;
    _platform.ShowSelectSavedGameUI(request, [this, alive](bool selected, const SavedGameMetadata& game) {
        if (!alive.expired()) OnSavedGameSelectedForLoad(selected, game);
    });
}

void GameServices::OnSavedGameSelectedForSave(bool selected, const SavedGameMetadata& game) {
    engine::Log::Info(std::string("OnSavedGameSelected  ") + (selected ? "Success" : "Failure"));
    if (!selected) return;
    isAutosave = false;
    const std::string fileName = game.fileName.empty() ? NewSaveName() : game.fileName;
    // Set before OpenSavedGame, whose answer may come within the call. Capturing this without a
    // check is enough here, since the step runs only through OnSavedGameOpened, after the open
    // callback has checked _alive.
    _afterOpen = [this](const SavedGameMetadata& opened) { SaveGameData(opened); };
    std::weak_ptr<int> alive = _alive;
    _platform.OpenSavedGame(fileName, [this, alive](bool success, const SavedGameMetadata& opened) {
        if (!alive.expired()) OnSavedGameOpened(success, opened);
    });
}

void GameServices::OnSavedGameSelectedForLoad(bool selected, const SavedGameMetadata& game) {
    engine::Log::Info(std::string("OnSavedGameSelected  ") + (selected ? "Success" : "Failure"));
    if (!selected) return;
    // From here on finishLoading has to be reached on failure as well as success: a failed open
    // calls it in the callback below, a successful one leaves it to LoadGameData.
    if (_hooks.startLoading) _hooks.startLoading();
    _afterOpen = [this](const SavedGameMetadata& opened) { LoadGameData(opened); };
    std::weak_ptr<int> alive = _alive;
    _platform.OpenSavedGame(game.fileName, [this, alive](bool success, const SavedGameMetadata& opened) {
        if (alive.expired()) return;
        OnSavedGameOpened(success, opened);
        // A load that cannot open its save lifts the curtain on the game as it was.
        if (!success && _hooks.finishLoading) _hooks.finishLoading();
    });
}

void GameServices::OnSavedGameOpened(bool success, const SavedGameMetadata& game) {
    engine::Log::Info(std::string("OnSavedGameOpened  ") + (success ? "Success" : "Failure"));
    if (success && _afterOpen) _afterOpen(game);
}

// Unlike SaveToCloud, this neither prompts for a sign-in nor shows the selection screen.
// isAutosave stays set until a manual save clears it, and SaveGame reads it to choose the
// description.
void GameServices::Autosave() {
    if (!isSignIn) return;
    isAutosave = true;
    _afterOpen = [this](const SavedGameMetadata& opened) { SaveGameData(opened); };
    std::weak_ptr<int> alive = _alive;
    _platform.OpenSavedGame("Autosave", [this, alive](bool success, const SavedGameMetadata& opened) {
        if (!alive.expired()) OnSavedGameOpened(success, opened);
    });
}

void GameServices::SaveGameData(const SavedGameMetadata& game) {
    int64_t playedMs = 0;
    try {
        const int64_t first = _hooks.firstPlayDate ? _hooks.firstPlayDate() : 0;
        playedMs = static_cast<int64_t>((TrustedNow() - engine::DateTime::FromBinary(first)).TotalMilliseconds());
    } catch (const std::exception&) {
        playedMs = 0;  // a first date the clock cannot read: the save matters more than its played time
    }
    std::optional<std::vector<uint8_t>> bytes = _hooks.save ? _hooks.save() : std::nullopt;
    // No value means there is nothing to save, and the opened slot is left unwritten; an empty
    // vector is still a value and would be committed.
    if (!bytes) return;
    SaveGame(game, *bytes, playedMs);
}

void GameServices::SaveGame(const SavedGameMetadata& game, const std::vector<uint8_t>& bytes, int64_t playedTimeMs) {
    SavedGameUpdate update;
    update.playedTimeMs = playedTimeMs;
    // The date follows the label with nothing added between them, so any separator has to be part
    // of the language text.
    update.description = LanguageSet::GetText(isAutosave ? EnumWords::Autosave : EnumWords::SavedAt) + DateText(TrustedNow());
    update.level = _hooks.level ? _hooks.level() : 0;
    update.coverPng = GetScreenshot();
    // The callback captures nothing of the gateway, so it can run after the gateway is gone
    // without an _alive check.
    _platform.CommitSavedGame(game, update, bytes, [](bool success) {
        engine::Log::Info(std::string("OnSavedGameWritten ") + (success ? "Success" : "Failure"));
    });
}

std::vector<uint8_t> GameServices::GetScreenshot() {
    const int level = _hooks.level ? _hooks.level() : 0;
    const std::string caption = LanguageSet::GetText(EnumWords::Zone) + std::to_string(level);
    return _hooks.screenshot ? _hooks.screenshot(caption) : std::vector<uint8_t>{};
}

void GameServices::LoadGameData(const SavedGameMetadata& game) {
    std::weak_ptr<int> alive = _alive;
    _platform.ReadSavedGame(game, [this, alive](bool success, const std::vector<uint8_t>& bytes) {
        if (alive.expired()) return;
        if (success && _hooks.loadStart) _hooks.loadStart(bytes);
        // Runs after a failed read too, otherwise the loading begun in OnSavedGameSelectedForLoad
        // would not be ended. On success it follows loadStart, so the new state is handed over
        // first.
        if (_hooks.finishLoading) _hooks.finishLoading();
    });
}

void GameServices::GrantAchievement(const std::string& achievementID, double progress) {
    // Asks the platform itself rather than isSignIn, which only mirrors the last answer seen by
    // this gateway.
    if (!_platform.IsAuthenticated()) return;
    _platform.ReportProgress(achievementID, progress, [](bool) {});
}

void GameServices::ReportScore(const std::string& leaderboardID, int64_t score) {
    if (!_platform.IsAuthenticated()) return;
    _platform.ReportScore(score, leaderboardID, [](bool) {});
}

bool GameServices::OnRequestLeaderboard(BaseMessage*) {
    engine::Log::Info("Leaderboard Request Data");
    if (isSignIn) LoadLeaderboardScores();
    return false;
}

// Merges one page into the snapshot; users[i] must belong to scores[i], and LoadBoardPage checks
// that the lengths agree. With the current level 10, a friend Ann at score 12 and social rank 3 is
// stored under 12 as {3, 0, Ann, true}. If the public page then lists her there at rank 40, only
// publicRank changes, giving {3, 40, Ann, true}. A score of 9 is skipped, a score of 10 is kept.
void GameServices::AddScores(const ScoreList& scores, const std::vector<UserProfile>& users, bool friends) {
    const int level = _hooks.level ? _hooks.level() : 1;
    for (size_t i = 0; i < scores.scores.size(); ++i) {
        const ScoreEntry& score = scores.scores[i];
        if (score.userId == scores.player.userId || score.value < level) continue;
        const std::string& name = users[i].displayName;
        // Levels past what an int holds are not levels the game reaches.
        if (score.value > INT32_MAX) continue;
        // Indexing creates the level's list when it is missing, so this must stay after the skips
        // above: an empty list would count as a covered level in LoadLeaderboardScores.
        std::vector<UserData>& list = leaderboardData->usersData[static_cast<int>(score.value)];
        // UserData holds no user id, so entries are matched by display name within one level.
        const auto same = std::find_if(list.begin(), list.end(), [&](const UserData& u) { return u.name == name; });
        if (friends) {
            if (same == list.end()) list.push_back({score.rank, 0, name, true});
        } else if (same != list.end()) {
            same->publicRank = score.rank;
        } else {
            list.push_back({0, score.rank, name, false});
        }
    }
}

void GameServices::LoadLeaderboardScores() {
    // A new object rather than a cleared one, because receivers of an earlier message may still
    // hold the previous snapshot.
    leaderboardData = std::make_shared<LeaderboardData>();
    engine::Log::Info("Leaderboard Get Data");
    // Raising _snapshotLoad retires loads still under way: if load 1 is pending when load 2
    // starts, answers carrying 1 no longer match and are dropped.
    LoadBoardPage(LeaderboardStart::TopScores, LeaderboardCollection::Social, ++_snapshotLoad,
                  [this](const ScoreList& scores, const std::vector<UserProfile>& users) {
                      AddScores(scores, users, true);
                      // Counts distinct levels, not friends: twenty friends on one level count as
                      // 1 and still bring in the public page, while friends on five levels finish
                      // the snapshot at once.
                      if (leaderboardData->usersData.size() < FriendLevelsEnough) LoadPublicScores();
                      else FinishLeaderboard(scores);
                  });
}

void GameServices::LoadPublicScores() {
    // Passes the current number without raising it, since this page belongs to the same snapshot
    // as the friends' page.
    LoadBoardPage(LeaderboardStart::PlayerCentered, LeaderboardCollection::Public, _snapshotLoad,
                  [this](const ScoreList& scores, const std::vector<UserProfile>& users) {
                      AddScores(scores, users, false);
                      FinishLeaderboard(scores);
                  });
}

void GameServices::LoadBoardPage(LeaderboardStart start, LeaderboardCollection collection, int load,
                                 std::function<void(const ScoreList&, const std::vector<UserProfile>&)> then) {
    const std::string board(ServiceIds::leaderboard_top_level);
    std::weak_ptr<int> alive = _alive;
    _platform.LoadScores(board, start, LeaderboardRows, collection, [this, alive, load, then](const ScoreList& scores) {
        if (alive.expired() || load != _snapshotLoad) return;
        std::vector<std::string> ids;
        for (const ScoreEntry& s : scores.scores) ids.push_back(s.userId);
        // The scores are captured by value because the reference is only good for the outer
        // callback, while the profiles may arrive later. The number is checked again for the same
        // reason: a newer load may have started in between.
        _platform.LoadUsers(ids, [this, alive, load, scores, then](const std::vector<UserProfile>& users) {
            if (alive.expired() || load != _snapshotLoad) return;
            // A mismatch ends this load without a message, since AddScores pairs the two lists by
            // index.
            if (users.size() != scores.scores.size()) return;
            then(scores, users);
        });
    });
}

// The player's rank comes from the last page loaded: the friends' page when it was enough,
// otherwise the public one. Ranks 1 and 4 give imFirst true and false. The message shares the
// snapshot instead of copying it, so the ranks are filled in before sending.
void GameServices::FinishLeaderboard(const ScoreList& last) {
    leaderboardData->imFirst = last.player.rank == 1;
    leaderboardData->currentRank = last.player.rank;
    auto message = std::make_shared<LeaderboardDataMessage>();
    message->leaderboardData = leaderboardData;
    MessageSystem::SendMessage(MessageType::UsersData, message, false);
}

// Deleting takes the metadata that opening yields, so the slot is opened first, and a failed open
// deletes nothing. _afterOpen is left alone because this callback does not pass through
// OnSavedGameOpened.
void GameServices::DeleteGameData(const std::string& filename) {
    std::weak_ptr<int> alive = _alive;
    _platform.OpenSavedGame(filename, [this, alive](bool success, const SavedGameMetadata& game) {
        if (success && !alive.expired()) _platform.DeleteSavedGame(game);
    });
}

}  // namespace game
