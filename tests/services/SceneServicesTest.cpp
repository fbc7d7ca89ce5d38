// The game services as the scene wires them: what the running game reports, and when it does not.
#include <gtest/gtest.h>

#include "ServicesTestSupport.h"
#include "core/CustomDateTime.h"
#include "core/GameController.h"
#include "services/CloudFolderSetting.h"
#include "services/DesktopServices.h"
#include "services/GameServices.h"
#include "services/ServiceIds.h"
#include "support/GameFixture.h"
#include "support/SntpResponder.h"

namespace {

using services_test::TempFolder;

const std::string TopLevel(game::ServiceIds::leaderboard_top_level);
const std::string Reach100(game::ServiceIds::leaderboard_reach_to_level_100);

// Runs the whole game on private save and cloud folders, so profiles and records start empty for
// each test.
class SceneServicesTest : public testing_support::GameFixture {
protected:
    void SetUp() override {
        // Both folders are set before StartGame, which builds the services that use them.
        game::GameController::saveFolder = (folder.Path() / "data").string();
        game::cloudfolder::commandLineFolder = (folder.Path() / "cloud").string();
        StartGame(4);
        ASSERT_NE(scene.services, nullptr);
        ASSERT_NE(scene.desktopServices, nullptr);
    }
    void TearDown() override {
        // The game goes down while its folders are still set; the statics are then cleared so that
        // the next test doesn't inherit them.
        GameFixture::TearDown();
        game::GameController::saveFolder.clear();
        game::cloudfolder::commandLineFolder.clear();
    }
    // Choosing a name creates the profile that the start-up sign-in lacked, so signing in again
    // succeeds.
    void SignIn() {
        std::string error;
        ASSERT_TRUE(scene.desktopServices->ChooseName("Ana", error)) << error;
        scene.services->SignIn();
        ASSERT_TRUE(scene.services->isSignIn);
    }
    // The profile's best on a board as its record in the cloud folder has it; -1 when none.
    int64_t Recorded(const std::string& board) {
        // Dereferences the profile, so call it only after SignIn(); the profile outlasts
        // SignOut().
        const auto record = scene.desktopServices->Cloud().ReadPlayer(scene.desktopServices->Profile()->id);
        if (!record) return -1;
        const auto it = record->scores.find(board);
        return it == record->scores.end() ? -1 : it->second;
    }

    // Deleted with the fixture object, which is after TearDown has ended the game.
    TempFolder folder;
};

TEST_F(SceneServicesTest, LevelsRestartsAndAchievementsAreRecordedOnlyWhileSignedIn) {
    EXPECT_FALSE(scene.services->isSignIn);  // no profile yet: the silent start-up sign-in fails
    EXPECT_EQ(scene.signInColor.r, game::Const::noColor.r);
    SignIn();
    EXPECT_EQ(scene.signInColor.g, game::Const::yesColor.g);

    // ChangeLevel moves on from the level set here, so 41 is recorded as 42.
    gc->level = 41;
    gc->ChangeLevel();
    EXPECT_EQ(Recorded(TopLevel), 42);
    gc->achievementsController.GrantAchievementAction.Invoke("starwake.achievement.taps.1", 100);
    EXPECT_EQ(scene.desktopServices->Profile()->achievements.at("starwake.achievement.taps.1"), 100);

    // A restart reports the level the run reached, before the run resets.
    Seconds(2);
    // Set directly, without ChangeLevel, so only the restart can bring 150 to the board.
    gc->level = 150;
    gc->RestartGame(0);
    Seconds(5);
    EXPECT_EQ(gc->level, 1);
    EXPECT_EQ(Recorded(TopLevel), 150);

    scene.services->SignOut();
    // Would reach 301 and beat 150, so an unchanged board shows that nothing was reported.
    gc->level = 300;
    gc->ChangeLevel();
    gc->achievementsController.GrantAchievementAction.Invoke("starwake.achievement.taps.2", 100);
    EXPECT_EQ(Recorded(TopLevel), 150);
    EXPECT_EQ(scene.desktopServices->Profile()->achievements.count("starwake.achievement.taps.2"), 0u);
}

TEST_F(SceneServicesTest, ReachingLevel100ReportsTheTimeSinceARestartMadeWithNetworkTime) {
    game::test::SntpResponder timeServer;
    game::CustomDateTime::SetServer(timeServer.Server());
    // Network time arrives while frames run: wait at most 45 * 30 = 1350 frames, leaving as soon
    // as it is there.
    for (int i = 0; i < 45 * 30 && !game::CustomDateTime::IsAvailable(); ++i) Frames(1);
    ASSERT_TRUE(game::CustomDateTime::IsAvailable());
    SignIn();

    struct Case {
        const char* what;
        int from;
        bool online;
        double hoursAgo;   // of the restart
        int64_t expected;  // the board's best afterwards (lower is better)
    };
    const int64_t hour = 3'600'000;
    // The order matters, as all cases share one board. The first must leave it empty, the second
    // sets 3,600,000 ms. The third's quarter hour (900,000 ms) would beat that if going from 100
    // to 101 were reported; the fourth's 7,200,000 ms is reported but is worse.
    const Case cases[] = {
        {"a restart without network time races nothing", 99, false, 0.5, -1},
        {"level 100 an hour after the restart", 99, true, 1, hour},
        {"past level 100 nothing more", 100, true, 0.25, hour},
        {"a later run that is slower keeps the best", 99, true, 2, hour},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        gc->stats.lastRestartIsOnline = c.online;
        // The restart is dated back from network time, the clock the run is measured against.
        gc->stats.lastRestartDate = (game::CustomDateTime::Now() - engine::TimeSpan::FromHours(c.hoursAgo)).ToBinary();
        gc->level = c.from;
        gc->ChangeLevel();
        const int64_t recorded = Recorded(Reach100);
        // An empty board is matched exactly; a time gets a second's tolerance, because the clock
        // runs on between dating the restart and reaching the level.
        if (c.expected < 0) EXPECT_EQ(recorded, -1);
        else EXPECT_NEAR(static_cast<double>(recorded), static_cast<double>(c.expected), 1000.0);
    }
}

}  // namespace
