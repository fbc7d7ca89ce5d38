// The timed bonus and the DPS bonus in the real game binary, driven through its headless console.
#include <gtest/gtest.h>

#include <string>

#include "support/ConsoleProcess.h"

using testing_support::ConsoleProcess;

namespace {

// Drives the two bonuses through console commands in a separate game process and checks each
// effect in the next "state" reply. The timed bonus is first refused, then awaited by advancing
// game time and collected; the DPS bonus is started, run for ten seconds and started again. The
// arguments fix the seed and point the clock at a local port, so no time server is needed.
const std::vector<std::string> NoTimeServer = {"--ntp-server", "127.0.0.1:9", "--seed", "23"};

}  // namespace

TEST(BonusConsoleTest, ATimedBonusIsCollectedAsItFliesByAndStateAgrees) {
    ConsoleProcess game(NoTimeServer);
    auto none = game.Send("bonus timed collect");
    EXPECT_EQ(none["collected"], false);
    EXPECT_NE(none["reason"].get<std::string>().find("the next one comes in"), std::string::npos) << none.dump();
    auto state = game.Send("state");
    const double nextIn = state["timedBonus"]["nextIn"];
    // The wait varies within a range, so it is checked against bounds; the exact value read here
    // then sets how far to advance.
    EXPECT_GE(nextIn, 109.9);
    EXPECT_LE(nextIn, 129.1);
    EXPECT_EQ(state["timedBonus"]["visible"], false);

    // One second past the appearance, the bonus is on screen and has not yet flown off.
    game.Send("advance " + std::to_string(nextIn + 1));
    state = game.Send("state");
    EXPECT_EQ(state["timedBonus"]["visible"], true) << state["timedBonus"].dump();
    // Taken before collecting, so that the reward can be measured as a difference.
    const double gold = state["gold"];
    const int diamonds = state["diamond"];
    auto taken = game.Send("bonus timed collect video");
    ASSERT_EQ(taken["collected"], true) << taken.dump();
    EXPECT_EQ(taken["video"], true);
    EXPECT_EQ(taken["timedBonusCount"], 1);
    state = game.Send("state");
    EXPECT_EQ(state["timedBonus"]["visible"], false);
    EXPECT_EQ(state["stats"]["timedBonus"], 1);
    // The kind of reward is drawn at random, so each kind has its own check: gold by the amount
    // reported, diamonds by a fixed 5, and a power-up by its being in use.
    const std::string type = taken["type"];
    if (type == "Gold") EXPECT_NEAR(state["gold"].get<double>() - gold, taken["gold"].get<double>(), 1e-6);
    else if (type == "Diamond") EXPECT_EQ(state["diamond"].get<int>() - diamonds, 5);
    else EXPECT_EQ(state["powerUps"][taken["powerUp"].get<std::string>()]["state"], "Using") << taken.dump();
    // The next one is scheduled from this one's appearance.
    EXPECT_GE(state["timedBonus"]["nextIn"].get<double>(), 100);
}

TEST(BonusConsoleTest, TheDpsBonusStartsCountsDownAndRaisesTheDamage) {
    ConsoleProcess game(NoTimeServer);
    auto before = game.Send("state");
    // Comparing the whole object also fails on an extra or missing field.
    EXPECT_EQ(before["dpsBonus"], nlohmann::json({{"active", false}, {"left", 0}, {"multiplier", 1.0}}));
    auto started = game.Send("bonus dps start");
    ASSERT_EQ(started["started"], true) << started.dump();
    EXPECT_EQ(started["restarted"], false);
    game.Send("advance 10");
    auto state = game.Send("state");
    EXPECT_EQ(state["dpsBonus"]["active"], true);
    // The bonus lasts four hours: 4 * 3600 = 14400 seconds, less the 10 advanced. The button's
    // timer shows the same remainder as 03:59:50.
    EXPECT_EQ(state["dpsBonus"]["left"], 14390);
    EXPECT_DOUBLE_EQ(state["dpsBonus"]["multiplier"].get<double>(), 1.2);
    // Nothing was bought in between, so the bonus alone accounts for the factor of 1.2.
    EXPECT_DOUBLE_EQ(state["player"]["damage"].get<double>(), before["player"]["damage"].get<double>() * 1.2);
    auto timer = game.Send("ui HUD/DPSBonusButton/dpsBonusTimerText");
    EXPECT_EQ(timer["text"], "DPS bonus 03:59:50") << timer.dump();
    // Starting it while it runs is accepted and reported as a restart, unlike the first start
    // above.
    EXPECT_EQ(game.Send("bonus dps start")["restarted"], true);
}
