/*
 * Provides sign-in, scores, achievements and saved games on a desktop machine with local files in
 * place of an online service. The profile file in the data folder says who plays here, while the
 * cloud folder holds what the players share. Authenticate joins the two into the in-memory profile
 * and sets the signed-in flag that most other requests test first. Reports change that profile and
 * then write the whole record out; saved games go straight to the cloud folder, and the last
 * outcome is remembered. Most callbacks run before the call returns, but the name window and the
 * selection screen may answer later.
 */
#include "services/DesktopServices.h"

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <nlohmann/json.hpp>

#include "engine/Crypto.h"
#include "engine/DurableFile.h"
#include "engine/Log.h"
#include "engine/Settings.h"
#include "engine/TimeSource.h"
#include "services/PlayerName.h"
#include "services/ServiceIds.h"

namespace game {

namespace fs = std::filesystem;
using nlohmann::json;

namespace {

std::string HostName() {
    // The buffer starts as zeros and the last byte is withheld from the call, so the name ends
    // with a zero even when it was cut to fit.
    char name[256] = {};
    if (::gethostname(name, sizeof name - 1) != 0) return {};
    return name;
}

std::string NewProfileId() {
    std::string id;
    // Eight random bytes at two digits each give the 16 characters that IsProfileId demands. The
    // format pads and uses lowercase, so byte 10 becomes "0a".
    for (uint8_t byte : engine::crypto::RandomBytes(8)) {
        char hex[3];
        std::snprintf(hex, sizeof hex, "%02x", byte);
        id += hex;
    }
    return id;
}

}  // namespace

std::string DesktopServices::DefaultCloudFolder(const std::string& dataFolder) {
    return (fs::path(dataFolder) / "cloud").string();
}

std::string DesktopServices::CloudFolderSetting(const engine::Settings& settings, const std::string& dataFolder) {
    const std::string chosen = settings.GetString(CloudFolderKey);
    return chosen.empty() ? DefaultCloudFolder(dataFolder) : chosen;
}

DesktopServices* DesktopServices::Instance = nullptr;

DesktopServices::~DesktopServices() {
    // The pointer is cleared only when it refers to this object, so destroying another instance
    // leaves the current one reachable.
    if (Instance == this) Instance = nullptr;
}

// Holds one outcome only; each new operation replaces the one before.
void DesktopServices::Record(std::string operation, const std::string& fileName, bool ok, std::string error) {
    _outcome = Outcome{std::move(operation), fileName, ok, std::move(error)};
}

// Moves to another folder without losing results: whatever the profile's record there holds is
// merged into memory, and the merged record is written back. The display name in memory is kept.
// Folders are compared as text, so the same path returns at once.
void DesktopServices::UseCloudFolder(const std::string& folder) {
    if (folder == _cloud.Root()) return;
    _cloud = CloudFolder(folder);
    if (!_profile) return;
    if (std::optional<PlayerRecord> there = _cloud.ReadPlayer(_profile->id)) {
        for (const auto& [board, score] : there->scores) {
            // A board missing from memory is added; otherwise the better value stays. With 500 in
            // memory and 700 in the folder, the result is 700 normally and 500 on a board where
            // lower is better.
            auto [it, added] = _profile->scores.try_emplace(board, score);
            if (!added) it->second = ServiceIds::LowerIsBetter(board) ? std::min(it->second, score) : std::max(it->second, score);
        }
        for (const auto& [achievement, progress] : there->achievements) {
            // A missing achievement is created with progress 0, so the larger value is then the
            // folder's own.
            double& kept = _profile->achievements[achievement];
            kept = std::max(kept, progress);
        }
    }
    // While signed out nothing is written, and the merged values wait in memory for a later write.
    if (_signedIn) WriteRecord();
}

DesktopServices::DesktopServices(Options options)
    : _options(std::move(options)),
      _cloud(_options.cloudFolder.empty() ? DefaultCloudFolder(_options.dataFolder) : _options.cloudFolder) {
    _machine = _options.machine.empty() ? HostName() : _options.machine;
    if (!playername::Problem(_machine, playername::MaxMachineCharacters).empty()) _machine = "desktop";
    std::string id, name;
    bool signedIn = false;
    // The id and name come from the local profile file, the results from the shared folder; a
    // missing or bad shared record starts with none. The stored sign-in flag is not acted on here,
    // since Authenticate reads the file again and decides.
    if (ReadProfileFile(id, name, signedIn)) {
        PlayerRecord record = _cloud.ReadPlayer(id).value_or(PlayerRecord{});
        record.id = id;
        record.name = name;
        _profile = std::move(record);
    }
}

std::string DesktopServices::ProfileFile() const { return (fs::path(_options.dataFolder) / "profile.json").string(); }

// A missing file returns false silently, because that is normal on a new machine; a damaged one
// also returns false but is logged. The three outputs are set together, after every check has
// passed.
bool DesktopServices::ReadProfileFile(std::string& id, std::string& name, bool& signedIn) const {
    const std::string file = ProfileFile();
    std::error_code ec;
    if (!fs::exists(fs::symlink_status(file, ec))) return false;
    std::string text, why;
    bool notRegular = false;
    if (engine::durable::ReadRegularFile(file, MaxProfileFileBytes, "a profile", text, why, notRegular)) {
        const json doc = json::parse(text, nullptr, false);
        // Each contains test must come before its lookup, because reading a missing key from a
        // constant JSON object is undefined. Text that failed to parse is not an object either, so
        // it ends here too.
        if (doc.is_object() && doc.contains("id") && doc["id"].is_string() &&
            CloudFolder::IsProfileId(doc["id"].get<std::string>()) && doc.contains("name") && doc["name"].is_string() &&
            playername::NameProblem(doc["name"].get<std::string>()).empty() && doc.contains("signedIn") &&
            doc["signedIn"].is_boolean()) {
            id = doc["id"].get<std::string>();
            name = doc["name"].get<std::string>();
            signedIn = doc["signedIn"].get<bool>();
            return true;
        }
        why = "it is not a profile";
    }
    engine::Log::Warning("Game services: the profile " + file + " is not used: " + why);
    return false;
}

// Needs a profile in memory. It stores the current value of _signedIn, so callers must set that
// flag before calling.
bool DesktopServices::WriteProfileFile(std::string& error) const {
    const json doc = {{"id", _profile->id}, {"name", _profile->name}, {"signedIn", _signedIn}};
    return engine::durable::WriteAtomically(ProfileFile(), doc.dump(1), error);
}

bool DesktopServices::ChooseName(const std::string& name, std::string& error) {
    if (std::string problem = playername::NameProblem(name); !problem.empty()) {
        error = "that name cannot be used: " + problem;
        return false;
    }
    // Only remembered here; the next Authenticate call uses the name and clears it.
    _chosenName = name;
    return true;
}

bool DesktopServices::WriteRecord() {
    std::string error;
    if (_cloud.WritePlayer(*_profile, error)) return true;
    engine::Log::Warning("Game services: " + error);
    return false;
}

// Works in two stages, told apart by _silentDone. The first call without a chosen name signs in
// only if the stored flag says so; later calls count as the player's own request, so they may also
// sign in a signed-out profile or ask for a name.
void DesktopServices::Authenticate(std::function<void(bool)> done) {
    // A chosen name signs in (a new profile, or this machine's under its new name); without one, the
    // profile signs in again unless the player signed out.
    std::string id, name;
    bool signedIn = false;
    const bool stored = ReadProfileFile(id, name, signedIn);
    bool success = false;
    if (!_chosenName.empty()) {
        if (!stored) {
            id = NewProfileId();
            // The old record is dropped along with its id, so results held in memory do not pass
            // to the new profile.
            _profile = PlayerRecord{};
        }
        // The shared record is preferred, then the one in memory if it has the same id, then an
        // empty one. Changing the name therefore keeps the scores.
        PlayerRecord record = _cloud.ReadPlayer(id).value_or(_profile && _profile->id == id ? *_profile : PlayerRecord{});
        record.id = id;
        record.name = _chosenName;
        _profile = std::move(record);
        // Set before the write because the profile file stores this flag. If the write fails, the
        // assignment near the end of the method turns it off again.
        _signedIn = true;
        std::string error;
        success = WriteProfileFile(error);
        if (!success) engine::Log::Warning("Game services: cannot keep the profile: " + error);
        // A failure here is logged but does not undo the sign-in, which depends only on the local
        // profile file.
        if (success) WriteRecord();
        _chosenName.clear();
    } else if (stored && _profile && _profile->id == id && (signedIn || _silentDone)) {
        success = true;
        // The stored flag is false after a sign-out. The player has now asked to sign in, so the
        // file is updated and the next start can sign in silently.
        if (!signedIn) {
            _signedIn = true;
            std::string error;
            success = WriteProfileFile(error);
            if (!success) engine::Log::Warning("Game services: cannot keep the sign-in: " + error);
        }
    } else if (!stored && _silentDone && askName) {
        // No profile on this machine yet: the window asks for the name, and the sign-in goes on with it.
        std::weak_ptr<int> alive = _alive;
        askName([this, alive, done = std::move(done)](const std::string& name) {
            if (alive.expired()) return;
            std::string error;
            if (name.empty()) {
                engine::Log::Info("Game services: no name was chosen; not signed in");
            } else if (ChooseName(name, error)) {
                // The chosen name is now set, so this second call takes the first branch and
                // cannot open the window again.
                Authenticate(done);
                return;
            } else {
                engine::Log::Warning("Game services: " + error);
            }
            if (done) done(false);
        });
        // Leaves without reporting, because done has been moved into the callback and will be
        // called from there.
        return;
    }
    // Set after a failure too, so the next attempt counts as the player's request.
    _silentDone = true;
    _signedIn = success;
    if (done) done(success);
}

// The flag is cleared before the write so that the file records the sign-out. The profile stays in
// memory, ready for a later sign-in.
void DesktopServices::SignOut() {
    if (!_signedIn) return;
    _signedIn = false;
    std::string error;
    if (_profile && !WriteProfileFile(error)) engine::Log::Warning("Game services: cannot keep the sign-out: " + error);
}

void DesktopServices::ShowAchievementsUI() { ShowAchievementsAction.Invoke(); }
void DesktopServices::ShowLeaderboardUI() { ShowLeaderboardAction.Invoke(); }

void DesktopServices::ReportProgress(const std::string& achievementId, double progress, std::function<void(bool)> done) {
    bool ok = false;
    // Comparing progress with itself is false only for NaN, which clamp and max could not put in
    // order. _signedIn is turned on only where a profile exists, so the profile is used without
    // another test.
    if (_signedIn && ServiceIds::IsIdentifier(achievementId) && progress == progress) {
        double& kept = _profile->achievements[achievementId];
        // Progress never goes back: with 40 kept, a report of 25 leaves 40 and a report of 130
        // gives 100. The new value stays in memory if the write fails, and the next successful
        // write carries it.
        kept = std::max(kept, std::clamp(progress, 0.0, 100.0));
        ok = WriteRecord();
    }
    if (done) done(ok);
}

void DesktopServices::ReportScore(int64_t score, const std::string& leaderboardId, std::function<void(bool)> done) {
    bool ok = false;
    if (_signedIn && ServiceIds::IsIdentifier(leaderboardId)) {
        // A board keeps each player's best.
        auto [it, added] = _profile->scores.try_emplace(leaderboardId, score);
        // On a board where lower is better, 120 replaces 150; on the others 150 stays. A score
        // that is no improvement still rewrites the record, and the callback reports whether that
        // write worked.
        if (!added) it->second = ServiceIds::LowerIsBetter(leaderboardId) ? std::min(it->second, score) : std::max(it->second, score);
        ok = WriteRecord();
    }
    if (done) done(ok);
}

std::vector<PlayerRecord> DesktopServices::Players() const {
    std::vector<PlayerRecord> players = _cloud.ReadPlayers();
    if (_profile) {
        // The folder's copy of the own record may be behind the one in memory, so it is replaced
        // rather than listed twice.
        std::erase_if(players, [&](const PlayerRecord& p) { return p.id == _profile->id; });
        players.push_back(*_profile);
    }
    return players;
}

// Ranks everyone who has a score on the board, then cuts out the requested rows. Values 900, 900
// and 700 get ranks 1, 1 and 3. When signed out, the callback still runs, with an empty list.
void DesktopServices::LoadScores(const std::string& leaderboardId, LeaderboardStart start, int rows,
                                 LeaderboardCollection /*collection*/, std::function<void(const ScoreList&)> done) {
    // Friends and the public list are the same people here: the profiles in the folder.
    ScoreList list;
    if (_signedIn) {
        std::vector<ScoreEntry> all;
        for (const PlayerRecord& p : Players())
            if (auto it = p.scores.find(leaderboardId); it != p.scores.end()) all.push_back({p.id, it->second, 0});
        const bool lower = ServiceIds::LowerIsBetter(leaderboardId);
        const auto better = [lower](int64_t a, int64_t b) { return lower ? a < b : a > b; };
        // Ties are ordered by user id, so equal scores keep the same places from one call to the
        // next.
        std::stable_sort(all.begin(), all.end(), [&](const ScoreEntry& a, const ScoreEntry& b) {
            if (a.value != b.value) return better(a.value, b.value);
            return a.userId < b.userId;
        });
        // Equal scores share a rank, the next one counts them all.
        for (size_t i = 0; i < all.size(); ++i)
            all[i].rank = i > 0 && all[i].value == all[i - 1].value ? all[i - 1].rank : static_cast<int32_t>(i + 1);
        // Set before the search, so a player without a score here still appears with an id.
        list.player.userId = _profile->id;
        size_t own = all.size();
        for (size_t i = 0; i < all.size(); ++i)
            if (all[i].userId == _profile->id) {
                own = i;
                list.player = all[i];
            }
        const size_t count = static_cast<size_t>(std::max(rows, 0));
        // Centring puts half the rows before the player and keeps the window inside the list. With
        // 10 entries, 5 rows and the player at index 7, the start is 7 - 2 = 5, and 10 - 5 = 5 is
        // also the latest start that fills all rows. A player near the top starts at 0.
        size_t first = 0;
        if (start == LeaderboardStart::PlayerCentered && own < all.size() && all.size() > count)
            first = std::min(own > count / 2 ? own - count / 2 : 0, all.size() - count);
        for (size_t i = first; i < all.size() && i < first + count; ++i) list.scores.push_back(all[i]);
    }
    if (done) done(list);
}

void DesktopServices::LoadUsers(const std::vector<std::string>& userIds,
                                std::function<void(const std::vector<UserProfile>&)> done) {
    std::vector<UserProfile> profiles;
    // Reads the whole folder, so it is done once before the loops. The result follows the order of
    // userIds; unknown ids are left out, so it can be shorter than the request.
    const std::vector<PlayerRecord> players = Players();
    for (const std::string& id : userIds)
        for (const PlayerRecord& p : players)
            if (p.id == id) profiles.push_back({p.id, p.name});
    if (done) done(profiles);
}

void DesktopServices::ShowSelectSavedGameUI(const SelectionRequest& request,
                                            std::function<void(bool, const SavedGameMetadata&)> done) {
    if (!_signedIn || !selectionScreen) {
        if (done) done(false, {});
        return;
    }
    std::vector<SavedGameMetadata> entries = _cloud.ListSavedGames();
    // A negative limit means no limit. The list is cut after sorting, so the entries that stay are
    // the first by slot name.
    if (request.maxEntries >= 0 && entries.size() > static_cast<size_t>(request.maxEntries))
        entries.resize(static_cast<size_t>(request.maxEntries));
    // The request and entries are captured by copy because the screen may answer after this call
    // has returned.
    selectionScreen(request, entries, [request, entries, done](bool selected, const SavedGameMetadata& game) {
        // The screen may only pick what it was shown, or a new save where that is allowed.
        const bool known = std::any_of(entries.begin(), entries.end(),
                                       [&](const SavedGameMetadata& e) { return e.fileName == game.fileName; });
        const bool ok = selected && (known || (game.fileName.empty() && request.allowCreate));
        if (done) done(ok, ok ? game : SavedGameMetadata{});
    });
}

void DesktopServices::OpenSavedGame(const std::string& fileName, std::function<void(bool, const SavedGameMetadata&)> done) {
    std::optional<SavedGameMetadata> game;
    if (_signedIn) {
        game = _cloud.FindSavedGame(fileName);
        // Opening a slot that does not exist yet makes it (written by the commit).
        if (!game && CloudFolder::IsSlotName(fileName)) {
            std::error_code ec;
            // FindSavedGame also returns nothing for a damaged save. If something already has that
            // file name, the slot is not offered as new, since the commit that follows would
            // overwrite it.
            const bool taken = fs::exists(fs::symlink_status(fs::path(_cloud.SavesFolder()) / (fileName + ".save"), ec));
            if (!taken) game = SavedGameMetadata{.fileName = fileName};
        }
    }
    const std::string why = !_signedIn ? "not signed in" : "there is no such saved game, or it is damaged";
    if (!game) engine::Log::Warning("Game services: cannot open the saved game \"" + fileName + "\": " + why);
    Record("open", fileName, game.has_value(), game ? std::string() : why);
    if (done) done(game.has_value(), game.value_or(SavedGameMetadata{}));
}

void DesktopServices::ReadSavedGame(const SavedGameMetadata& game,
                                    std::function<void(bool, const std::vector<uint8_t>&)> done) {
    std::vector<uint8_t> bytes;
    std::string error;
    // The comma expression sets the error text and yields false, so the cloud folder is not
    // touched while signed out.
    const bool ok = _signedIn ? _cloud.ReadSavedGame(game.fileName, bytes, error) : (error = "not signed in", false);
    Record("read", game.fileName, ok, ok ? std::string() : error);
    if (!ok) engine::Log::Warning("Game services: cannot read the saved game \"" + game.fileName + "\": " + error);
    if (done) done(ok, bytes);
}

void DesktopServices::CommitSavedGame(const SavedGameMetadata& game, const SavedGameUpdate& update,
                                      const std::vector<uint8_t>& bytes, std::function<void(bool)> done) {
    bool ok = false;
    std::string error = "not signed in";
    if (_signedIn) {
        // The copy keeps the opened game's file name; the details come from the update, and the
        // time, machine and profile are stamped here.
        SavedGameMetadata m = game;
        m.level = update.level;
        // ReadMetadata refuses a negative time together with all the other details, so it is
        // raised to 0 before writing.
        m.playedTimeMs = std::max<int64_t>(update.playedTimeMs, 0);
        m.description = update.description;
        m.savedAt = engine::TimeSource::LocalNow().ToBinary();
        m.machine = _machine;
        m.profile = _profile->name;
        // A description that ReadMetadata would refuse is replaced, so one unusable text does not
        // cost the save its level, time and machine.
        if (!playername::Problem(m.description, playername::MaxDescriptionCharacters).empty()) m.description = "-";
        // A copy a sync tool left is the player's to sort out: never written over.
        if (!game.conflictOf.empty()) error = "\"" + game.fileName + "\" is a conflict copy";
        else ok = _cloud.WriteSavedGame(m, bytes, update.coverPng, error);
    }
    Record("commit", game.fileName, ok, ok ? std::string() : error);
    if (!ok) engine::Log::Warning("Game services: the saved game \"" + game.fileName + "\" was not written: " + error);
    if (done) done(ok);
}

void DesktopServices::DeleteSavedGame(const SavedGameMetadata& game) {
    std::string error = "not signed in";
    // The test stops at a missing sign-in and leaves the first error text in place; otherwise
    // DeleteSavedGame supplies its own. There is no callback, so the recorded outcome and the log
    // carry the result.
    const bool ok = _signedIn && _cloud.DeleteSavedGame(game.fileName, error);
    Record("delete", game.fileName, ok, ok ? std::string() : error);
    if (!ok) engine::Log::Warning("Game services: the saved game \"" + game.fileName + "\" was not deleted: " + error);
}

}  // namespace game
