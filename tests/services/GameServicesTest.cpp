/*
 * Tests the gateway GameServices over two kinds of platform: ScriptedPlatform, which answers from
 * fields a test fills in, and DesktopServices, which works on folders under a temporary path.
 * Building a GameServices already tries to sign in, and on success loads the leaderboard, so a
 * test prepares names, scores and profiles before that line. The loaded snapshot is in
 * leaderboardData at once, but reaches a SnapshotListener only when EndFrame runs a frame. The
 * desktop tests go further and let several platforms share one cloud folder, so that what one
 * profile writes is read back by another or by a later run.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <nlohmann/json.hpp>

#include "ServicesTestSupport.h"
#include "common/MessageSystem.h"
#include "engine/FrameLoop.h"
#include "engine/Settings.h"
#include "services/CloudFolderSetting.h"
#include "services/DesktopServices.h"
#include "services/GameServices.h"
#include "services/ServiceIds.h"
#include "support/Files.h"

namespace {

namespace fs = std::filesystem;
using game::DesktopServices;
using game::GameServices;
using game::LeaderboardData;
using game::SavedGameMetadata;
using game::ScoreList;
using game::UserData;
using services_test::LogCapture;
using services_test::TempFolder;

// Held as a std::string because it serves both as a board name in calls and as the key of the
// scores maps.
const std::string TopLevel(game::ServiceIds::leaderboard_top_level);

// A platform whose leaderboards are scripted, for the gateway's own decisions.
class ScriptedPlatform : public game::ServicesPlatform {
public:
    // The answer the next sign-in will get, while the field below is the state that results. A
    // test can flip this one between two attempts without signing anybody in.
    bool authenticates = true;
    bool authenticated = false;
    ScoreList friends, publicList;
    // Display names by user id. LoadUsers looks them up with at(), which throws for an unknown id,
    // so each id that will be asked for has to be entered before the scores are loaded.
    std::map<std::string, std::string> names;
    // Makes LoadUsers return one profile fewer than it was asked for, so that profiles and scores
    // no longer pair up.
    bool dropOneProfile = false;
    // Reports counts achievements and scores together; publicLoads counts only requests for the
    // public list, which is how a test sees whether the gateway needed it.
    int publicLoads = 0, leaderboardScreens = 0, reports = 0;

    void Authenticate(std::function<void(bool)> done) override {
        // The state changes before the callback runs, so a callback that asks IsAuthenticated gets
        // the new answer. The callbacks here run inside the call itself, which is why tests need
        // no waiting.
        authenticated = authenticates;
        done(authenticates);
    }
    bool IsAuthenticated() const override { return authenticated; }
    void SignOut() override { authenticated = false; }
    void ShowAchievementsUI() override {}
    void ShowLeaderboardUI() override { ++leaderboardScreens; }
    void ReportProgress(const std::string&, double, std::function<void(bool)> done) override { ++reports, done(true); }
    void ReportScore(int64_t, const std::string&, std::function<void(bool)> done) override { ++reports, done(true); }
    // Board, start and row count are ignored: the collection alone picks the list, and the whole
    // list is returned however many rows were asked for.
    void LoadScores(const std::string&, game::LeaderboardStart, int, game::LeaderboardCollection collection,
                    std::function<void(const ScoreList&)> done) override {
        if (collection == game::LeaderboardCollection::Public) ++publicLoads;
        done(collection == game::LeaderboardCollection::Social ? friends : publicList);
    }
    void LoadUsers(const std::vector<std::string>& ids, std::function<void(const std::vector<game::UserProfile>&)> done) override {
        std::vector<game::UserProfile> users;
        for (const std::string& id : ids) users.push_back({id, names.at(id)});
        if (dropOneProfile && !users.empty()) users.pop_back();
        done(users);
    }
    // Saved games are not scripted: the calls below that take a callback report failure at once,
    // so a gateway on this platform can neither save to the cloud nor load from it.
    void ShowSelectSavedGameUI(const game::SelectionRequest&, std::function<void(bool, const SavedGameMetadata&)> done) override {
        done(false, {});
    }
    void OpenSavedGame(const std::string&, std::function<void(bool, const SavedGameMetadata&)> done) override { done(false, {}); }
    void ReadSavedGame(const SavedGameMetadata&, std::function<void(bool, const std::vector<uint8_t>&)> done) override {
        done(false, {});
    }
    void CommitSavedGame(const SavedGameMetadata&, const game::SavedGameUpdate&, const std::vector<uint8_t>&,
                         std::function<void(bool)> done) override {
        done(false);
    }
    void DeleteSavedGame(const SavedGameMetadata&) override {}

    // Users "u<value>-<n>" named "P<value>-<n>" with the given levels, ranked in order; the player is "me".
    static ScoreList Board(const std::vector<int64_t>& levels, std::map<std::string, std::string>& names, int ownRank) {
        ScoreList list;
        for (size_t i = 0; i < levels.size(); ++i) {
            // The index keeps equal levels apart: levels 30 and 30 at positions 4 and 5 give
            // "u30-4" and "u30-5", with ranks 5 and 6. Without it both would share one id and one
            // name.
            const std::string id = "u" + std::to_string(levels[i]) + "-" + std::to_string(i);
            names[id] = "P" + std::to_string(levels[i]) + "-" + std::to_string(i);
            list.scores.push_back({id, levels[i], static_cast<int32_t>(i + 1)});
        }
        // The player appears only here and not among the scores, so Board makes no entry for "me"
        // in names.
        list.player = {"me", 0, ownRank};
        return list;
    }
};

// Receives the snapshot the gateway sends, once the frame ends.
class SnapshotListener {
public:
    // Registers its own address with the message system, so a listener has to stay where it was
    // built; the connection is kept as a member for as long as the listener lives.
    SnapshotListener() { _connection = game::MessageSystem::AttachListener(game::MessageType::UsersData, {this, &SnapshotListener::On}); }
    bool On(game::BaseMessage* message) {
        // The cast gives null for a message of another class sent under the same type, and such a
        // message is passed over.
        auto* m = dynamic_cast<game::LeaderboardDataMessage*>(message);
        if (m) received.push_back(m->leaderboardData);
        return false;
    }
    // Shared pointers keep each snapshot alive and let a test check that the listener got the very
    // object the gateway holds, not an equal copy.
    std::vector<std::shared_ptr<LeaderboardData>> received;

private:
    engine::Connection _connection;
};

// Runs a single frame, in which the queued messages are delivered. Checks on a listener belong
// after this call; before it the listener has received nothing.
void EndFrame() { engine::FrameLoop::Instance().RunFrame(1.0 / 45.0); }

// Lists the levels in the order the snapshot holds them, which the tests expect to be ascending.
std::vector<int> Levels(const LeaderboardData& data) {
    std::vector<int> levels;
    for (const auto& [level, users] : data.usersData) levels.push_back(level);
    return levels;
}

// Levels below the player's own are left out, and the public list is fetched only when the
// friends' remaining levels number fewer than five. The two friends at 30 count as one level.
TEST(GameServicesTest, FriendsSpreadOverFiveLevelsSpareThePublicList) {
    struct Case {
        int level;
        std::vector<int> expectedLevels;
        int expectedPublicLoads;
    };
    // Friends at 30, 30, 31, 40, 45 and 50: at level 31 they cover four levels, at 30 five.
    for (const Case& c : {Case{31, {31, 40, 45, 50}, 1}, Case{30, {30, 31, 40, 45, 50}, 0}}) {
        ScriptedPlatform platform;
        platform.friends = ScriptedPlatform::Board({50, 45, 40, 31, 30, 30}, platform.names, 7);
        // The public board is empty on purpose: loading it adds no level, so publicLoads is the
        // only trace that it was asked for.
        platform.publicList = ScriptedPlatform::Board({}, platform.names, 7);
        SnapshotListener listener;
        int level = c.level;
        GameServices services(platform, {.level = [&] { return level; }});
        EndFrame();
        ASSERT_EQ(listener.received.size(), 1u) << "level " << c.level;
        EXPECT_EQ(Levels(*listener.received[0]), c.expectedLevels) << "level " << c.level;
        EXPECT_EQ(platform.publicLoads, c.expectedPublicLoads) << "level " << c.level;
        EXPECT_EQ(listener.received[0], services.leaderboardData);
        if (c.level == 30) {
            const std::vector<UserData>& thirty = listener.received[0]->usersData.at(30);
            ASSERT_EQ(thirty.size(), 2u);
            // The two friends at 30 stand last among the six, at positions 4 and 5 of the board,
            // hence ranks 5 and 6. Both are kept under the one level.
            EXPECT_EQ(thirty[0].socialRank, 5);
            EXPECT_EQ(thirty[1].socialRank, 6);
            EXPECT_TRUE(thirty[0].isFriend);
        }
    }
}

TEST(GameServicesTest, APublicEntryJoinsTheFriendOfTheSameNameAndTheOwnScoreNeverShows) {
    ScriptedPlatform platform;
    platform.names = {{"me", "Me"}, {"f1", "Ana"}, {"p1", "Zoe"}, {"p2", "Ana"}, {"low", "Lee"}};
    // The player's own 90 is above level 20, so the level rule would let it through. It has to be
    // dropped because it belongs to "me".
    platform.friends.scores = {{"me", 90, 1}, {"f1", 60, 2}};
    platform.friends.player = {"me", 90, 1};
    // Ana again in the public list (ranked 4 there), a stranger at the same level, one below the player's level.
    platform.publicList.scores = {{"me", 90, 3}, {"p2", 60, 4}, {"p1", 60, 5}, {"low", 10, 9}};
    platform.publicList.player = {"me", 90, 3};
    SnapshotListener listener;
    GameServices services(platform, {.level = [] { return 20; }});
    EndFrame();
    ASSERT_EQ(listener.received.size(), 1u);
    const LeaderboardData& data = *listener.received[0];
    // Of 90, 60 and 10 only 60 remains: 90 is the player's own and 10 lies below level 20.
    EXPECT_EQ(Levels(data), std::vector<int>{60});
    const std::vector<UserData>& sixty = data.usersData.at(60);
    ASSERT_EQ(sixty.size(), 2u);
    EXPECT_EQ(sixty[0].name, "Ana");
    EXPECT_TRUE(sixty[0].isFriend);
    // Ana's ranks come from two entries with different ids, f1 in the friends' list and p2 in the
    // public one. They are joined by the name alone, so she takes one row instead of two.
    EXPECT_EQ(sixty[0].socialRank, 2);
    EXPECT_EQ(sixty[0].publicRank, 4);
    EXPECT_EQ(sixty[1].name, "Zoe");
    EXPECT_FALSE(sixty[1].isFriend);
    // A social rank of 0 marks somebody who is not in the friends' list.
    EXPECT_EQ(sixty[1].socialRank, 0);
    EXPECT_EQ(sixty[1].publicRank, 5);
    // The ranks come from the list loaded last: the public one.
    EXPECT_EQ(data.currentRank, 3);
    EXPECT_FALSE(data.imFirst);
}

TEST(GameServicesTest, ProfilesThatDoNotMatchTheScoresSendNothing) {
    ScriptedPlatform platform;
    platform.friends = ScriptedPlatform::Board({50, 40}, platform.names, 3);
    // Two scores but one profile: pairing them by position could put a name on the wrong score, so
    // the gateway has to give up the whole load.
    platform.dropOneProfile = true;
    SnapshotListener listener;
    GameServices services(platform, {.level = [] { return 1; }});
    EndFrame();
    EXPECT_TRUE(listener.received.empty());
    // The snapshot object exists even when nothing was loaded, so it can be read without a null
    // check; it just has no levels.
    EXPECT_TRUE(services.leaderboardData->usersData.empty());
}

TEST(GameServicesTest, TheLeaderboardButtonSignsInFirstAndOpensOnlyOnSuccess) {
    ScriptedPlatform platform;
    platform.authenticates = false;
    std::vector<bool> colours;
    // Each colour is reduced to whether green outweighs red, which is true for the signed-in
    // colour and false for the other.
    GameServices services(platform, {.playImageColor = [&](const game::Color& c) { colours.push_back(c.g > c.r); }});
    EXPECT_FALSE(services.isSignIn);
    services.ShowLeaderboard();
    EXPECT_EQ(platform.leaderboardScreens, 0);
    // Reports while signed out are dropped.
    services.ReportScore(TopLevel, 5);
    services.GrantAchievement("starwake.achievement.taps.1", 100);
    EXPECT_EQ(platform.reports, 0);
    platform.authenticates = true;
    services.ShowLeaderboard();
    EXPECT_EQ(platform.leaderboardScreens, 1);
    EXPECT_TRUE(services.isSignIn);
    // One entry for each attempt: the constructor's fails, the first button press fails, and the
    // second succeeds after the platform changes its answer.
    EXPECT_EQ(colours, (std::vector<bool>{false, false, true}));
    // Signed in, the warp's request reloads the snapshot; signed out it is no longer heard.
    auto before = services.leaderboardData;
    // With true as the last argument the message is handled before the call returns, so the check
    // below needs no EndFrame.
    game::MessageSystem::SendMessage(game::MessageType::RequestLeaderboard, nullptr, true);
    EXPECT_NE(services.leaderboardData, before);
    services.SignOut();
    before = services.leaderboardData;
    game::MessageSystem::SendMessage(game::MessageType::RequestLeaderboard, nullptr, true);
    EXPECT_EQ(services.leaderboardData, before);
    EXPECT_EQ(colours.back(), false);
}

TEST(GameServicesTest, ANewManualSaveIsNamedSaveAndANegativeNumber) {
    const std::string name = GameServices::NewSaveName();
    // Has to come first: a shorter name would put begin() + 5 out of range, and all_of is true for
    // an empty range, so "Save-" with no digits would pass.
    ASSERT_GT(name.size(), 5u);
    EXPECT_EQ(name.substr(0, 5), "Save-");
    EXPECT_TRUE(std::all_of(name.begin() + 5, name.end(), [](char c) { return c >= '0' && c <= '9'; })) << name;
    EXPECT_TRUE(game::CloudFolder::IsSlotName(name));
}

// Two machines' data folders and the one cloud folder a sync tool keeps in step between them.
struct TwoMachines {
    TempFolder temp;
    // Built from temp, so it must stay declared after it: members are initialised in the order of
    // their declaration.
    fs::path cloud = temp.Path() / "shared";
    // Each folder name gives a data folder of its own, while the cloud folder is the same for all.
    // Calling again with the same arguments after the first platform is gone acts as the next run
    // of the game on that machine.
    DesktopServices Machine(const std::string& folder, const std::string& machine) {
        return DesktopServices({(temp.Path() / folder).string(), cloud.string(), machine});
    }
};

void SignInAs(DesktopServices& desktop, const std::string& name) {
    std::string error;
    // ASSERT_TRUE leaves only this helper when it fails; the calling test is marked as failed but
    // runs on with nobody signed in.
    ASSERT_TRUE(desktop.ChooseName(name, error)) << error;
}

TEST(GameServicesTest, TwoProfilesSharingACloudFolderMeetOnTheLeaderboard) {
    TwoMachines machines;
    DesktopServices ana = machines.Machine("ana", "machine-a");
    DesktopServices boris = machines.Machine("boris", "machine-b");
    SignInAs(ana, "Ana");
    SignInAs(boris, "Борис");
    int anaLevel = 40, borisLevel = 35;
    GameServices anaServices(ana, {.level = [&] { return anaLevel; }});
    anaServices.ReportScore(TopLevel, 40);
    anaServices.ReportScore(TopLevel, 12);  // a board keeps the best
    {
        GameServices borisServices(boris, {.level = [&] { return borisLevel; }});
        ASSERT_TRUE(borisServices.isSignIn);
        borisServices.ReportScore(TopLevel, 35);
        borisServices.LoadLeaderboardScores();
        const LeaderboardData& seen = *borisServices.leaderboardData;
        // Boris is at 35, so Ana's 40 shows. His own 35 would pass the level rule too, but is
        // dropped as his own score.
        ASSERT_EQ(Levels(seen), std::vector<int>{40});
        const UserData& friendAna = seen.usersData.at(40).at(0);
        EXPECT_EQ(friendAna.name, "Ana");
        EXPECT_TRUE(friendAna.isFriend);
        EXPECT_EQ(friendAna.socialRank, 1);
        EXPECT_EQ(friendAna.publicRank, 1);
        EXPECT_EQ(seen.currentRank, 2);
        EXPECT_FALSE(seen.imFirst);
    }
    // Ana, ahead, sees Boris only once she is back at a level he reached.
    anaServices.LoadLeaderboardScores();
    // Ana's level is 40 and Boris has 35, so he falls below the limit and the snapshot is empty,
    // though the ranks are still filled in. At level 30 his 35 is back within it.
    EXPECT_TRUE(anaServices.leaderboardData->usersData.empty());
    EXPECT_TRUE(anaServices.leaderboardData->imFirst);
    anaLevel = 30;
    anaServices.LoadLeaderboardScores();
    ASSERT_EQ(Levels(*anaServices.leaderboardData), std::vector<int>{35});
    EXPECT_EQ(anaServices.leaderboardData->usersData.at(35).at(0).name, "Борис");
    EndFrame();  // the snapshots' messages go out; nobody listens here
}

TEST(GameServicesTest, TheFolderBoardRanksEveryProfileAndCentresOnThePlayer) {
    TwoMachines machines;
    game::CloudFolder cloud(machines.cloud.string());
    std::string error;
    // 40 others at 200, 198, ..., 124, the last two tied at 124.
    for (int i = 0; i < 40; ++i) {
        // Sixteen hex digits and the closing zero: i = 0 gives "0000000000000001".
        char id[17];
        std::snprintf(id, sizeof id, "%016x", i + 1);
        const int64_t value = 200 - 2 * std::min(i, 38);
        // Written straight into the cloud folder, so forty profiles exist without forty platforms
        // and sign-ins.
        ASSERT_TRUE(cloud.WritePlayer({id, "P" + std::to_string(i), {{TopLevel, value}}, {}}, error)) << error;
    }
    DesktopServices me = machines.Machine("me", "machine-m");
    SignInAs(me, "Me");
    GameServices services(me, {.level = [] { return 1; }});
    // The values above 151 run from 200 down to 152, that is i = 0 to 24, which puts the player at
    // rank 26.
    services.ReportScore(TopLevel, 151);  // 25 profiles are ahead
    const std::string own = me.Profile()->id;

    ScoreList top, centred;
    me.LoadScores(TopLevel, game::LeaderboardStart::TopScores, 25, game::LeaderboardCollection::Social,
                  [&](const ScoreList& l) { top = l; });
    me.LoadScores(TopLevel, game::LeaderboardStart::PlayerCentered, 25, game::LeaderboardCollection::Public,
                  [&](const ScoreList& l) { centred = l; });
    ASSERT_EQ(top.scores.size(), 25u);
    EXPECT_EQ(top.scores.front().value, 200);
    EXPECT_EQ(top.scores.back().rank, 25);
    EXPECT_EQ(top.player.userId, own);
    // The 25 rows end just before the player, whose own entry is still returned beside them.
    EXPECT_EQ(top.player.rank, 26);
    ASSERT_EQ(centred.scores.size(), 25u);
    // Twelve rows on either side of rank 26: the first is 26 - 12 = 14, the player sits at index
    // 12 and the last is 26 + 12 = 38.
    EXPECT_EQ(centred.scores.front().rank, 14);
    EXPECT_EQ(centred.scores[12].userId, own);
    EXPECT_EQ(centred.scores.back().rank, 38);

    ScoreList bottom;
    me.LoadScores(TopLevel, game::LeaderboardStart::TopScores, 50, game::LeaderboardCollection::Social,
                  [&](const ScoreList& l) { bottom = l; });
    // Fifty rows were asked for, but only the forty others and the player exist.
    ASSERT_EQ(bottom.scores.size(), 41u);
    // Equal levels share a rank; the next rank counts both.
    EXPECT_EQ(bottom.scores[39].rank, 40);
    EXPECT_EQ(bottom.scores[40].rank, 40);
    EXPECT_EQ(bottom.scores[38].rank, 39);
}

TEST(GameServicesTest, ACloudSaveMadeOnOneMachineLoadsOnTheOther) {
    TwoMachines machines;
    DesktopServices ana = machines.Machine("ana", "machine-a");
    DesktopServices boris = machines.Machine("boris", "machine-b");
    SignInAs(ana, "Ana");
    SignInAs(boris, "Boris");
    game::SaveData record;
    record.level = 23;
    record.gold = 1234.5;
    const std::vector<uint8_t> bytes = services_test::EnvelopeBytes(record);
    // The eight-byte PNG signature followed by plain text: it is kept as a cover, though it is no
    // picture that could be drawn.
    const std::string png = std::string("\x89PNG\r\n\x1a\n", 8) + "cover";
    std::string coverCaption;
    GameServices anaServices(ana, {.save = [&] { return std::optional(bytes); },
                                   .level = [] { return 23; },
                                   .screenshot = [&](const std::string& caption) {
                                       coverCaption = caption;
                                       return std::vector<uint8_t>(png.begin(), png.end());
                                   }});
    ana.selectionScreen = [](const game::SelectionRequest& request, const std::vector<SavedGameMetadata>&, auto done) {
        // A failed assertion leaves only this lambda, without calling done, so the save would then
        // never be made.
        ASSERT_TRUE(request.allowCreate);
        done(true, SavedGameMetadata{});  // "a new save"
    };
    anaServices.SaveToCloud();
    // The caption handed to the screenshot hook is built from the level hook's 23.
    EXPECT_NE(coverCaption.find("23"), std::string::npos);

    std::vector<std::string> order;
    std::vector<uint8_t> loaded;
    GameServices borisServices(boris, {.startLoading = [&] { order.push_back("start"); },
                                       .loadStart = [&](const std::vector<uint8_t>& b) { order.push_back("load"), loaded = b; },
                                       .finishLoading = [&] { order.push_back("finish"); }});
    std::vector<SavedGameMetadata> offered;
    boris.selectionScreen = [&](const game::SelectionRequest& request, const std::vector<SavedGameMetadata>& entries, auto done) {
        EXPECT_FALSE(request.allowCreate);
        // Copied so that the entries can be checked after the selection screen has returned.
        offered = entries;
        if (entries.empty()) done(false, SavedGameMetadata{});
        else done(true, entries[0]);
    };
    borisServices.LoadFromCloud();
    ASSERT_EQ(offered.size(), 1u);
    EXPECT_EQ(offered[0].fileName.substr(0, 5), "Save-");
    // Level, machine and profile describe the one who saved, not the one who is loading: Boris
    // reads Ana's details on his own machine.
    EXPECT_EQ(offered[0].level, 23);
    EXPECT_EQ(offered[0].machine, "machine-a");
    EXPECT_EQ(offered[0].profile, "Ana");
    EXPECT_TRUE(offered[0].hasCover);
    EXPECT_EQ(order, (std::vector<std::string>{"start", "load", "finish"}));
    EXPECT_EQ(loaded, bytes);
    game::SaveData decoded;
    std::string error;
    ASSERT_TRUE(game::savefile::DecodeEnvelope(game::savefile::GetString(loaded), services_test::PassPhrase, {}, decoded, error)) << error;
    EXPECT_EQ(decoded.level, 23);
    EXPECT_EQ(decoded.gold, 1234.5);

    // The automatic save writes its own slot; a slot whose save was damaged by hand ends the load
    // without one, with a message.
    anaServices.Autosave();
    const fs::path autosave = machines.cloud / "saves" / "Autosave.save";
    ASSERT_TRUE(fs::exists(autosave));
    // Only the first 31 bytes are kept, so the slot is still there but its contents can no longer
    // be read as a save.
    testing_support::WriteFile(autosave, testing_support::ReadFile(autosave).substr(0, 31));
    order.clear();
    // Set up before the load, since the message is logged during it.
    LogCapture log;
    borisServices.OnSavedGameSelectedForLoad(true, SavedGameMetadata{.fileName = "Autosave"});
    // The bytes never reach loadStart, yet finishLoading still runs, so whatever startLoading
    // began is ended on failure as well.
    EXPECT_EQ(order, (std::vector<std::string>{"start", "finish"}));
    EXPECT_TRUE(log.Mentions({"Autosave"}));
}

TEST(GameServicesTest, TheProfileRemembersItsNameItsSignOutAndWhatItWasGranted) {
    TwoMachines machines;
    std::string id;
    {
        DesktopServices ana = machines.Machine("ana", "machine-a");
        EXPECT_FALSE(ana.Profile().has_value());
        GameServices services(ana, {});
        EXPECT_FALSE(services.isSignIn);  // nobody has chosen a name yet
        std::string error;
        EXPECT_FALSE(ana.ChooseName("Ana\tB", error));
        EXPECT_FALSE(ana.ChooseName(" Ana", error));
        SignInAs(ana, "Ana");
        // The constructor's attempt came before there was a name, so signing in has to be asked
        // for again.
        services.SignIn();
        ASSERT_TRUE(services.isSignIn);
        services.GrantAchievement("starwake.achievement.taps.1", 40);
        services.GrantAchievement("starwake.achievement.taps.1", 100);
        services.ReportScore(TopLevel, 9);
        id = ana.Profile()->id;
    }
    {
        // The next run signs in by itself and finds what was recorded, in memory and in the cloud folder.
        DesktopServices ana = machines.Machine("ana", "machine-a");
        GameServices services(ana, {});
        ASSERT_TRUE(services.isSignIn);
        EXPECT_EQ(ana.Profile()->id, id);
        EXPECT_EQ(ana.Profile()->achievements.at("starwake.achievement.taps.1"), 100);
        EXPECT_EQ(ana.Profile()->scores.at(TopLevel), 9);
        const auto file = nlohmann::json::parse(testing_support::ReadFile(machines.cloud / "players" / (id + ".json")));
        EXPECT_EQ(file["name"], "Ana");
        EXPECT_EQ(file["scores"][TopLevel], 9);
        services.SignOut();
    }
    {
        DesktopServices ana = machines.Machine("ana", "machine-a");
        GameServices services(ana, {});
        EXPECT_FALSE(services.isSignIn);  // signing out sticks
        SignInAs(ana, "Ana Maria");
        services.SignIn();
        EXPECT_TRUE(services.isSignIn);
        EXPECT_EQ(ana.Profile()->id, id);  // a new name, the same profile and its scores
        EXPECT_EQ(ana.Profile()->scores.at(TopLevel), 9);
    }
}

TEST(GameServicesTest, ASignInWithoutAProfileAsksTheWindowForANameButNeverAtStartUp) {
    TwoMachines machines;
    DesktopServices ana = machines.Machine("ana", "machine-a");
    int asked = 0;
    std::function<void(const std::string&)> answer;
    // Keeps the reply instead of answering, as a window would while the player types; the test
    // decides when the answer comes.
    ana.askName = [&](std::function<void(const std::string&)> reply) { ++asked, answer = std::move(reply); };
    GameServices services(ana, {});
    EXPECT_EQ(asked, 0);  // the start-up sign-in is silent
    EXPECT_FALSE(services.isSignIn);

    // The player gives up, then types what cannot be a name: no sign-in, no profile.
    for (const char* given : {"", "Ana\x07", " Ana"}) {
        SCOPED_TRACE(given);
        services.SignIn();
        ASSERT_TRUE(answer);
        // Empties answer before calling it, so the assertion in the next round passes only if the
        // gateway has asked anew.
        std::exchange(answer, nullptr)(given);
        EXPECT_FALSE(services.isSignIn);
        EXPECT_FALSE(ana.Profile().has_value());
    }
    services.SignIn();
    std::exchange(answer, nullptr)("Ana");
    ASSERT_TRUE(services.isSignIn);
    EXPECT_EQ(ana.Profile()->name, "Ana");
    // Three refused answers and the accepted one; the start-up attempt added nothing.
    EXPECT_EQ(asked, 4);

    // With a profile the button signs in again without asking, and an answer that comes after the
    // platform is gone changes nothing.
    services.SignOut();
    services.SignIn();
    EXPECT_TRUE(services.isSignIn);
    EXPECT_EQ(asked, 4);
    std::function<void(const std::string&)> late;
    {
        DesktopServices boris = machines.Machine("boris", "machine-b");
        boris.askName = [&](std::function<void(const std::string&)> reply) { late = std::move(reply); };
        boris.Authenticate({});  // the silent one
        boris.Authenticate([](bool) { ADD_FAILURE() << "answered after the platform was gone"; });
    }
    // The reply outlives the platform it came from. Calling it must neither touch the destroyed
    // object nor run the sign-in callback, which would record a failure.
    ASSERT_TRUE(late);
    late("Boris");
}

TEST(GameServicesTest, TheCloudFolderSettingIsCheckedKeptAndMovesTheRunningProfile) {
    TwoMachines machines;
    DesktopServices ana = machines.Machine("ana", "machine-a");
    SignInAs(ana, "Ana");
    GameServices services(ana, {});
    services.ReportScore(TopLevel, 20);
    // ApplyCloudFolder finds the running profile through this pointer. It points at a local
    // object, so it is reset before the test ends.
    DesktopServices::Instance = &ana;
    // The settings are shared by the whole process, so the old value is put back at the end for
    // the tests that follow.
    const std::string kept = engine::Settings::Shared().GetString(DesktopServices::CloudFolderKey);

    const fs::path file = machines.temp.Path() / "a-file";
    testing_support::WriteFile(file, "x");
    // A relative path, a path that is a file and a path with a line break. Each is refused with a
    // reason, and the profile stays in the folder it had.
    for (const std::string bad : {std::string("relative/cloud"), file.string(), (machines.temp.Path() / "a\nb").string()}) {
        SCOPED_TRACE(bad);
        std::string error;
        EXPECT_FALSE(game::cloudfolder::ApplyCloudFolder(bad, error));
        EXPECT_FALSE(error.empty());
        EXPECT_EQ(ana.Cloud().Root(), machines.cloud.string());
    }

    // The new folder already holds a better score of this profile (written on another machine): the
    // record joins both and is written there.
    const fs::path other = machines.temp.Path() / "other";
    std::string error;
    ASSERT_TRUE(game::CloudFolder(other.string()).WritePlayer({ana.Profile()->id, "Ana", {{TopLevel, 31}}, {}}, error)) << error;
    ASSERT_TRUE(game::cloudfolder::ApplyCloudFolder(other.string(), error)) << error;
    EXPECT_EQ(engine::Settings::Shared().GetString(DesktopServices::CloudFolderKey), other.string());
    EXPECT_EQ(ana.Cloud().Root(), other.string());
    // The profile brings 20 and the new folder holds 31, so joining them keeps 31. The later
    // report of 25 is lower and changes nothing.
    EXPECT_EQ(ana.Profile()->scores.at(TopLevel), 31);
    services.ReportScore(TopLevel, 25);
    EXPECT_EQ(game::CloudFolder(other.string()).ReadPlayer(ana.Profile()->id)->scores.at(TopLevel), 31);

    // --cloud-dir rules the run: the key is kept for the next one, the folder stays.
    game::cloudfolder::commandLineFolder = machines.cloud.string();
    std::string note;
    EXPECT_TRUE(game::cloudfolder::ApplyCloudFolder("", error, &note));
    EXPECT_NE(note.find("--cloud-dir"), std::string::npos);
    // The root is neither moved to the command line's folder nor reset; only the stored key was
    // changed.
    EXPECT_EQ(ana.Cloud().Root(), other.string());
    // This is global to the process too: left set, it would keep later changes of the folder from
    // taking effect.
    game::cloudfolder::commandLineFolder.clear();

    DesktopServices::Instance = nullptr;
    engine::Settings::Shared().SetString(DesktopServices::CloudFolderKey, kept);
}

}  // namespace
