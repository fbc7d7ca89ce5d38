#pragma once
// The game services of the desktop, standing on two folders: the profile (a display name chosen at the
// first sign-in, and whether the player signed out) lives in the game's data folder, and everything a
// player would want on another machine lives in the cloud folder (CloudFolder): the profile's record of
// scores and achievements, and the cloud saved games. The friends of the leaderboards are the profiles
// found in the cloud folder; nothing is ever sent to a network service.
//
// Every answer is given before the call returns, on the caller's (the main) thread: the files are small
// and local, so there is nothing to wait for that would be worth a thread and a hand-over.
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/Event.h"
#include "services/CloudFolder.h"
#include "services/ServicesPlatform.h"

namespace engine {
class Settings;
}

namespace game {

class DesktopServices : public ServicesPlatform {
public:
    static constexpr const char* CloudFolderKey = "CloudFolder";
    static constexpr size_t MaxProfileFileBytes = 4u << 10;

    struct Options {
        std::string dataFolder;   // the profile's file is here
        std::string cloudFolder;  // empty: DefaultCloudFolder(dataFolder)
        std::string machine;      // shown beside the saves; empty: the host's name
    };
    static std::string DefaultCloudFolder(const std::string& dataFolder);
    // The settings' CloudFolderKey when set, else the default.
    static std::string CloudFolderSetting(const engine::Settings& settings, const std::string& dataFolder);

    explicit DesktopServices(Options options);
    ~DesktopServices() override;
    DesktopServices(const DesktopServices&) = delete;
    DesktopServices& operator=(const DesktopServices&) = delete;
    // The one the running game uses (the scene's), or none.
    static DesktopServices* Instance;

    // Another cloud folder from now on: the profile's record is joined with what the new folder holds
    // for it (the better score of each board), and written there when signed in.
    void UseCloudFolder(const std::string& folder);

    // The sign-in prompt's answer: the next Authenticate signs in under this display name (the profile
    // keeps its id, so its scores stay its own). false and why when the name is refused.
    bool ChooseName(const std::string& name, std::string& error);

    // The sign-in prompt of the game's window: asked when the player signs in on a machine without a
    // profile, it answers through the callback with the chosen name, or an empty one when the player
    // gave up. Without it such a sign-in fails.
    using NamePrompt = std::function<void(std::function<void(const std::string& name)> answer)>;
    NamePrompt askName;

    // What the last operation on a saved game came to, for the console's answers.
    struct Outcome {
        std::string operation;  // "open", "read", "commit" or "delete"
        std::string fileName;
        bool ok = false;
        std::string error;
    };
    const Outcome& LastOutcome() const { return _outcome; }
    void ClearOutcome() { _outcome = {}; }

    // The game's own selection screen: shown with the listed entries, it answers through done (selected,
    // and the entry; a file name left empty for a new save). Without one nothing is ever selected.
    using SelectionScreen = std::function<void(const SelectionRequest&, const std::vector<SavedGameMetadata>&,
                                               std::function<void(bool, const SavedGameMetadata&)> done)>;
    SelectionScreen selectionScreen;
    // The game's own achievements and leaderboard screens open on these.
    engine::Event<> ShowAchievementsAction;
    engine::Event<> ShowLeaderboardAction;

    // The profile on this machine (signed in or not): what it granted and reported, for those screens.
    const std::optional<PlayerRecord>& Profile() const { return _profile; }
    const CloudFolder& Cloud() const { return _cloud; }
    const std::string& Machine() const { return _machine; }
    std::string ProfileFile() const;

    void Authenticate(std::function<void(bool success)> done) override;
    bool IsAuthenticated() const override { return _signedIn; }
    void SignOut() override;
    void ShowAchievementsUI() override;
    void ShowLeaderboardUI() override;
    void ReportProgress(const std::string& achievementId, double progress, std::function<void(bool)> done) override;
    void ReportScore(int64_t score, const std::string& leaderboardId, std::function<void(bool)> done) override;
    void LoadScores(const std::string& leaderboardId, LeaderboardStart start, int rows, LeaderboardCollection collection,
                    std::function<void(const ScoreList&)> done) override;
    void LoadUsers(const std::vector<std::string>& userIds,
                   std::function<void(const std::vector<UserProfile>&)> done) override;
    void ShowSelectSavedGameUI(const SelectionRequest& request,
                               std::function<void(bool selected, const SavedGameMetadata&)> done) override;
    void OpenSavedGame(const std::string& fileName,
                       std::function<void(bool success, const SavedGameMetadata&)> done) override;
    void ReadSavedGame(const SavedGameMetadata& game,
                       std::function<void(bool success, const std::vector<uint8_t>&)> done) override;
    void CommitSavedGame(const SavedGameMetadata& game, const SavedGameUpdate& update, const std::vector<uint8_t>& bytes,
                         std::function<void(bool success)> done) override;
    void DeleteSavedGame(const SavedGameMetadata& game) override;

private:
    // The profile file: {"id", "name", "signedIn"}; false when missing or bad (logged when bad).
    bool ReadProfileFile(std::string& id, std::string& name, bool& signedIn) const;
    bool WriteProfileFile(std::string& error) const;
    // The record as the folder has it now, with this profile's own taken from memory.
    std::vector<PlayerRecord> Players() const;
    bool WriteRecord();

    Options _options;
    CloudFolder _cloud;
    std::string _machine;
    std::optional<PlayerRecord> _profile;
    void Record(std::string operation, const std::string& fileName, bool ok, std::string error);

    std::string _chosenName;
    bool _signedIn = false;
    // The first sign-in of a run is the silent one at start: only a profile that stayed signed in
    // signs in then; a later one (the player's button) signs a signed-out profile in again.
    bool _silentDone = false;
    Outcome _outcome;
    // A name prompt answered after this platform is gone is ignored.
    std::shared_ptr<int> _alive = std::make_shared<int>(0);
};

}  // namespace game
