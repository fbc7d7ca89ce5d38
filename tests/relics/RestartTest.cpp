// The restart: the relic gold it pays (from the level reached, the bosses' pre-relic gold and the ship
// levels), the window that offers it, and the sequence that resets the run.
#include <gtest/gtest.h>

#include "core/Const.h"
#include "core/Enemy.h"
#include "core/GameController.h"
#include "engine/WidgetButton.h"
#include "engine/WidgetText.h"
#include "presentation/WarpFXController.h"
#include "relics/RelicController.h"
#include "ships/Ally.h"
#include "ships/Player.h"
#include "support/GameFixture.h"
#include "ui/UIController.h"
#include "ui/UIInfoController.h"
#include "ui/UIPrompt.h"
#include "ui/UIRelicShop.h"
#include "ui/UIRestart.h"
#include "ui/UITabs.h"

using namespace game;

TEST(RestartArithmeticTest, RelicGoldFromTheLevelReached) {
    // Level 20 is the first that pays: 19 still gives nothing. From there the pay grows faster
    // than the level, with 50 at level 100 and 1000 at level 1000.
    const std::pair<int, int> cases[] = {{1, 0}, {19, 0}, {20, 3}, {29, 4}, {50, 17}, {100, 50}, {250, 174}, {1000, 1000}};
    for (auto [level, relicGold] : cases) EXPECT_EQ(GameController::RelicGoldFromStage(level), relicGold) << "level " << level;
}

TEST(RestartArithmeticTest, TheWindowAddsTheThreeParts) {
    // Ship levels pay one relic gold for each full 200, so 399 give 1 and 400 give 2. The expected
    // boss part is written with 1.2f widened to double, because that float is not exactly 1.2 and
    // the comparison allows only a few units in the last place.
    const struct {
        const char* what;
        double preRelicGold;
        float prgMultiplier;
        int stage;
        float stageMultiplier;
        int shipLevels;
        double boss, stageGold, levels, total;
    } cases[] = {
        {"level 19, nothing from bosses, 199 ship levels", 0, 1, GameController::RelicGoldFromStage(19), 1, 199, 0, 0, 0, 0},
        {"400 ship levels", 0, 1, 0, 1, 400, 0, 0, 2, 2},
        {"399 ship levels", 0, 1, 0, 1, 399, 0, 0, 1, 1},
        {"level 50 with the stage share raised by half: 25.5 cut to 25", 0, 1, 17, 1.5f, 0, 0, 25, 0, 25},
        {"pre-relic gold raised by a fifth", 10, 1.2f, 3, 1, 200, 10 * static_cast<double>(1.2f), 3, 1, 1 + 10 * static_cast<double>(1.2f) + 3},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Compute works on plain numbers, so no window or game is needed. Only the stage and ship
        // level parts are cut to whole numbers; the boss part keeps its fraction.
        const UIRestart::Offer offer = UIRestart::Compute(c.preRelicGold, c.prgMultiplier, c.stage, c.stageMultiplier, c.shipLevels);
        EXPECT_DOUBLE_EQ(offer.boss, c.boss);
        EXPECT_DOUBLE_EQ(offer.stage, c.stageGold);
        EXPECT_DOUBLE_EQ(offer.levels, c.levels);
        EXPECT_DOUBLE_EQ(offer.total, c.total);
    }
}

namespace {

class RestartTest : public testing_support::GameFixture {
protected:
    void SetUp() override { StartGame(5); }
};

}  // namespace

TEST_F(RestartTest, ConfirmingPaysWhatTheWindowShowedAndStartsARunAfresh) {
    // Enough gold for the charged level-ups that follow.
    gc->Gold(1e40);
    player->LevelUp(299, true);  // level 300
    // An ally starts at level 0 and the player at 1, so 100 and 300 make the 400 ship levels
    // behind the 2 checked below.
    gc->allies[0]->LevelUp(100, true);
    gc->level = 100;
    gc->PreRelicGold(12);
    gc->OfflineGold(50);
    // Kept so that the check at the end measures this restart alone.
    const int restarts = gc->stats.restarts;
    UIRestart& window = scene.ui->RestartWindow();
    // Opening the window works out the three parts and fixes the total, 12 + 50 + 2 = 64; it also
    // enters the window in the back key's history.
    window.Show();
    EXPECT_TRUE(window.Root().visible);
    EXPECT_EQ(gc->backButtonHistory.size(), 1u);
    EXPECT_DOUBLE_EQ(window.bossRelicGold, 12);
    EXPECT_DOUBLE_EQ(window.stageRelicGold, 50);
    EXPECT_DOUBLE_EQ(window.levelsRelicGold, 2);  // 400 ship levels
    EXPECT_DOUBLE_EQ(window.totalRelicGold, 64);
    EXPECT_EQ(window.relicGoldTotal->Text(), "& 64");
    EXPECT_NE(window.restartPrompt.Text()->Text().find("& 64"), std::string::npos) << window.restartPrompt.Text()->Text();
    // Paid as shown, even when the pre-relic gold changes while the window is open.
    gc->PreRelicGold(500);

    // Without network time the prompt asks first; "no" leaves everything as it was.
    window.restartButton->Click();
    UIPrompt& prompt = scene.ui->Prompt();
    ASSERT_TRUE(prompt.IsShown());
    EXPECT_EQ(prompt.questionText.Word(), "OfflineQuestion");
    // After a "no" the window must stay open with its total, because the second click below pays
    // from it.
    prompt.No();
    EXPECT_FALSE(gc->Restarting());
    EXPECT_TRUE(window.IsOpen());
    window.restartButton->Click();
    prompt.Yes();
    EXPECT_TRUE(gc->Restarting());
    EXPECT_FALSE(window.IsOpen());
    EXPECT_TRUE(gc->backButtonHistory.empty());
    // The total is cleared once the restart has taken the amount over, so the same offer cannot be
    // paid twice.
    EXPECT_EQ(window.totalRelicGold, 0);

    // To black: no damage, the enemies go, the veil closes.
    EXPECT_FALSE(gc->damageEnabled);
    // About halfway through: the old enemy is gone, the veil is more than half closed and the run
    // has yet to come back.
    Seconds(2.5);
    EXPECT_EQ(gc->enemy(), nullptr);
    EXPECT_GT(scene.warp->CameraFadeAlpha(), 0.5f);
    Seconds(2.5);
    EXPECT_FALSE(gc->Restarting());
    EXPECT_EQ(scene.warp->CameraFadeAlpha(), 0.0f);
    EXPECT_TRUE(gc->damageEnabled);

    EXPECT_EQ(gc->level, 1);
    EXPECT_EQ(gc->enemiesKilled, 0);
    EXPECT_EQ(gc->Gold(), 0);
    EXPECT_EQ(gc->PreRelicGold(), 0);
    EXPECT_EQ(gc->OfflineGold(), 0);
    // The 64 of the window, not the 552 that the 500 pre-relic gold set later would have made.
    EXPECT_DOUBLE_EQ(gc->RelicGold(), 64);
    EXPECT_DOUBLE_EQ(gc->stats.relicGold, 64);
    EXPECT_EQ(gc->stats.restarts, restarts + 1);
    // Without network time the restart is marked as offline and leaves no date.
    EXPECT_FALSE(gc->stats.lastRestartIsOnline);
    EXPECT_EQ(gc->stats.lastRestartDate, 0);
    EXPECT_EQ(gc->relicController->AvailableRefreshes(), 1);
    EXPECT_EQ(player->level, 1);
    // Allies fall back to level 0, the player only to 1.
    EXPECT_EQ(gc->allies[0]->level, 0);
    ASSERT_NE(gc->enemy(), nullptr);
    EXPECT_FALSE(gc->enemy()->isBoss);
    EXPECT_EQ(scene.player->node->LocalScale(), glm::vec3(1));
}

TEST_F(RestartTest, TheLeaderboardHearsTheLevelReachedAndTheRunResetsOnlyOnce) {
    std::vector<int> reported;
    auto follow = gc->RestartLevelReportAction.Subscribe([&](int level) { reported.push_back(level); });
    // The report must carry this level and not the 1 that the reset puts in its place.
    gc->level = 42;
    gc->RestartGame(5);
    gc->RestartGame(5);  // a second request while one plays is ignored
    Seconds(5);
    EXPECT_EQ(reported, std::vector<int>{42});
    // Paid once: a second run of the sequence would have made it 10 and counted two restarts.
    EXPECT_DOUBLE_EQ(gc->RelicGold(), 5);
    EXPECT_EQ(gc->stats.restarts, 1);
}

TEST_F(RestartTest, ARestartWaitsForTheFleetToSettleAndEndsABossFight) {
    ASSERT_NE(gc->enemy(), nullptr);
    // The flag is static and holds the sequence up for as long as it is false, so it has to be set
    // to true again further down for the restart to go on.
    WarpFXController::canRestart = false;  // a camera move is still running
    gc->RestartGame(0);
    Seconds(0.5);
    EXPECT_NE(gc->enemy(), nullptr) << "the enemies stay until the fleet has settled";
    // Damage is already off during the wait, so the enemy that is still there cannot be killed in
    // the meantime.
    EXPECT_FALSE(gc->damageEnabled);
    // The boss fight that was on when the enemies go ends with them: no timer acts on a boss that is gone.
    gc->timedStage = true;
    // So little time is left that the timer would run out within the second that passes below, if
    // it were still counting.
    gc->timeRemaining = 0.2f;
    WarpFXController::canRestart = true;
    // Two frames are enough for the waiting sequence to see the flag and clear the enemies.
    Frames(2);
    EXPECT_EQ(gc->enemy(), nullptr);
    EXPECT_FALSE(gc->timedStage);
    Seconds(1);
    EXPECT_FALSE(gc->preBossStage);
    Seconds(4);
    EXPECT_FALSE(gc->Restarting());
    // Enemies removed by the restart do not count as kills.
    EXPECT_EQ(gc->enemiesKilled, 0);
    EXPECT_TRUE(gc->damageEnabled);
}

TEST_F(RestartTest, TheBackKeyClosesTheTopWindowAndShowsTheOneBelow) {
    UIRestart& restart = scene.ui->RestartWindow();
    restart.Show();
    // The market opens on top of the restart window, which is hidden but stays in the history.
    scene.ui->RelicShop().Show();
    EXPECT_FALSE(restart.Root().visible) << "covered by the market";
    EXPECT_TRUE(gc->CloseTopWindow());
    EXPECT_TRUE(restart.Root().visible);
    EXPECT_TRUE(gc->CloseTopWindow());
    EXPECT_FALSE(restart.Root().visible);
    // With no window left the call returns false, which tells the caller that the key closed
    // nothing.
    EXPECT_FALSE(gc->CloseTopWindow());
}
