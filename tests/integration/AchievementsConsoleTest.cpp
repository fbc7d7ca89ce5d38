// The achievements and the statistics in the real game binary: what `state` reports agrees with the
// windows opened from the HUD's buttons.
#include <gtest/gtest.h>

#include <string>

#include "support/ConsoleProcess.h"

using testing_support::ConsoleProcess;

namespace {

// Starts the game as a separate process for each test, sends it console commands and compares the
// JSON of "state" with the texts and sprites of the windows. Each test first changes the game
// through commands, then takes one state reply as the reference, and finally opens the window with
// a button press to read its widgets. The shared arguments point the clock at a local port and fix
// the seed, which keeps the runs independent of a time server and repeatable. Both tests end with
// "quit" and expect exit status 0.
const std::vector<std::string> NoTimeServer = {"--ntp-server", "127.0.0.1:9", "--seed", "17"};

}  // namespace

TEST(AchievementsConsoleTest, AGoldJumpGrantsTwoLevelsThatStateAndTheWindowAgreeOn) {
    ConsoleProcess game(NoTimeServer);
    auto before = game.Send("state");
    ASSERT_TRUE(before["achievements"]["initialized"].get<bool>());
    // A new game starts each achievement at level 0 with a number as its next goal, so the level
    // checked after the jump is owed to the gold alone.
    for (const char* type : {"totalGold", "totalRelicGold", "topLevel", "enemiesKilled", "bossesKilled", "extraGoldKilled",
                             "taps", "criticals", "restarts", "timedBonus"}) {
        SCOPED_TRACE(type);
        ASSERT_TRUE(before["achievements"].contains(type));
        EXPECT_EQ(before["achievements"][type]["level"], 0);
        EXPECT_TRUE(before["achievements"][type]["next"].is_number());
    }
    // Diamonds are compared as a difference later, so the test does not depend on how many a new
    // game starts with.
    const int diamonds = before["diamond"];
    const double gold = before["stats"]["gold"];

    // The amount is sent as a whole number: two million million on top of the gold counted so far,
    // enough to pass two goals in one step.
    game.Send("set gold " + std::to_string(static_cast<long long>(gold) + 2000000000000LL));
    auto after = game.Send("state");
    // A reference into after, which therefore has to stay alive and unchanged until the last
    // comparison.
    const auto& totalGold = after["achievements"]["totalGold"];
    EXPECT_EQ(totalGold["level"], 2);
    EXPECT_EQ(totalGold["next"], 1e24);
    EXPECT_EQ(totalGold["diamonds"], 10);
    // Both levels are paid at once, 6 diamonds together. The 10 in the entry above is not part of
    // that sum.
    EXPECT_EQ(after["diamond"], diamonds + 6);
    // Progress follows the gold in the statistics, not the gold in hand.
    EXPECT_EQ(totalGold["progress"], after["stats"]["gold"]);

    // The window shows the same level and progress as state.
    EXPECT_EQ(game.Send("press HUD/AchievementsCorner/AchievementsButton")["clicked"], true);
    auto row = game.Send("ui HUD/Achievements/Box/contentArea/totalGold/progress");
    EXPECT_EQ(row["text"], totalGold["text"]);
    auto stars = game.Send("ui HUD/Achievements/Box/contentArea/totalGold/panelStars");
    ASSERT_EQ(stars["children"].size(), 5u);
    // Children count from 0, so level 2 lights stars 0 and 1. Checking 1 and 2 covers the border
    // between lit and unlit.
    EXPECT_EQ(stars["children"][1]["sprite"], "AchievementStarOn");
    EXPECT_EQ(stars["children"][2]["sprite"], "AchievementStarOff");
    EXPECT_EQ(game.Send("press HUD/Achievements/Box/closeButton")["clicked"], true);
    // A closed window can still be queried; it reports itself as not visible.
    EXPECT_EQ(game.Send("ui HUD/Achievements")["visible"], false);
    EXPECT_EQ(game.Send("quit")["quit"], true);
    EXPECT_EQ(game.Finish(), 0);
}

TEST(AchievementsConsoleTest, StateHasTheWholeStatisticsAsTheStatisticsWindowShowsThem) {
    ConsoleProcess game(NoTimeServer);
    game.Send("tap 4");
    game.Send("advance 75");
    auto s = game.Send("state")["stats"];
    // Only the presence of these fields is checked here, since the dates among them depend on when
    // the test runs.
    for (const char* field : {"gold", "enemyKills", "bossKills", "extraGoldKills", "taps", "criticals", "topLevel", "restarts",
                              "firstPlayDate", "firstPlayOnline", "lastRestartDate", "lastRestartIsOnline", "totalHoursPlayed",
                              "relicGold", "timedBonus", "firstPlayDateIso", "lastRestartDateIso", "hoursPlayed", "daysFromStart"})
        EXPECT_TRUE(s.contains(field)) << field;
    EXPECT_EQ(s["taps"], 4);
    // The 75 seconds were advanced in this very session, about 0.0208 hours, so the figure has to
    // include time played since the start.
    EXPECT_GE(s["hoursPlayed"].get<double>() * 3600, 75.0) << "the running session counts";
    EXPECT_EQ(s["daysFromStart"], 0);

    EXPECT_EQ(game.Send("press HUD/AchievementsCorner/StatsButton")["clicked"], true);
    EXPECT_EQ(game.Send("ui HUD/Stats/Box/TotalTapsValue")["text"], "4");
    // Compared with the text from state, which leaves the format of the hours open but requires
    // both places to use the same one.
    EXPECT_EQ(game.Send("ui HUD/Stats/Box/HoursPlayedValue")["text"], s["hoursPlayedText"]);
    EXPECT_EQ(game.Send("ui HUD/Stats/Box/DaysFromStartValue")["text"], "0");
    EXPECT_EQ(game.Send("quit")["quit"], true);
    EXPECT_EQ(game.Finish(), 0);
}
