// The power-ups in the real game binary, driven through its headless console.
#include <gtest/gtest.h>

#include <cmath>

#include "support/ConsoleProcess.h"

using testing_support::ConsoleProcess;

namespace {

// Follows the power-ups through a headless game: their starting figures, then buying, using,
// running out and cooling down, and the reasons given when a command is refused. Each test starts
// its own process with these arguments and moves the game's clock by the advance command, so
// minutes of cooldown need no real waiting. The answers to powerup commands are checked against
// the state, and in places against the HUD widgets, which show the same timers and buttons.
const std::vector<std::string> NoTimeServer = {"--ntp-server", "127.0.0.1:9", "--seed", "17"};

}  // namespace

TEST(PowerUpsConsoleTest, StateListsEveryKindWithItsBaseFigures) {
    ConsoleProcess game(NoTimeServer);
    // Held by value, since the answer it is taken from is gone at the end of this statement.
    const auto powerUps = game.Send("state")["powerUps"];
    struct Case {
        const char* kind;
        int required, cooldown, duration;
    };
    // After the kind, each row gives the ship level that opens it, then its cooldown and duration
    // in seconds. A zero cooldown or duration is a real expectation and is checked like the
    // others.
    const Case cases[] = {{"AutoShooter", 10, 300, 30},   {"IncreaseAlliesSpeed", 30, 300, 30}, {"PlayerDamage", 60, 900, 30},
                          {"IncreaseGold", 100, 900, 30}, {"AlliesDamage", 140, 1800, 30},      {"IncreaseCritical", 180, 1800, 30},
                          {"AutoFinger", 0, 0, 30},       {"Restart", 200, 0, 0}};
    // A kind added to the game without a row here fails on the count, and the test stops before
    // looking up any row.
    ASSERT_EQ(powerUps.size(), std::size(cases)) << powerUps.dump();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.kind);
        const auto& p = powerUps[c.kind];
        EXPECT_EQ(p["level"], 0);
        EXPECT_EQ(p["state"], "Unavailable");
        EXPECT_EQ(p["requiredPlayerLevel"], c.required);
        EXPECT_EQ(p["cooldown"], c.cooldown);
        EXPECT_EQ(p["duration"], c.duration);
        EXPECT_EQ(p["cooldownLeft"], 0.0);
        EXPECT_EQ(p["durationLeft"], 0.0);
    }
    // The cost is not a whole number, so it is compared within 0.05; the Restart cost is exactly
    // zero.
    EXPECT_NEAR(powerUps["AutoShooter"]["levelUpCost"].get<double>(), 255.8, 0.05);
    EXPECT_EQ(powerUps["Restart"]["levelUpCost"], 0.0);
}

TEST(PowerUpsConsoleTest, APowerUpIsBoughtStartedAndCooledDownWithItsReasonsWhenRefused) {
    ConsoleProcess game(NoTimeServer);
    auto refused = game.Send("powerup AutoShooter buy");
    EXPECT_EQ(refused["bought"], false) << refused.dump();
    EXPECT_EQ(refused["reason"], "the ship is at level 1; AutoShooter opens at level 10");

    game.Send("set gold 1000000");
    // Nine levels on top of the starting one reach level 10, the first at which AutoShooter may be
    // bought. The rest of the test depends on it, hence the assertion.
    ASSERT_EQ(game.Send("buy player 9")["level"], 10);
    // Gold for one level, not for the second (which costs 1.11^180 times more).
    auto bought = game.Send("powerup AutoShooter buy 2");
    EXPECT_EQ(bought["bought"], true) << bought.dump();
    // Two levels were asked for and one was bought, so the answer carries both a success and the
    // reason it stopped. The second would cost about 255.8 × 1.4e8, or 3.7e10, far beyond the
    // million given. Ally purchases differ: there a shortfall buys nothing.
    EXPECT_EQ(bought["levels"], 1);
    EXPECT_EQ(bought["level"], 1);
    EXPECT_EQ(bought["state"], "Ready");
    // rfind with position 0 tests only how the reason begins, leaving the rest of its wording
    // free.
    EXPECT_EQ(bought["reason"].get<std::string>().rfind("not enough gold", 0), 0u) << bought.dump();
    EXPECT_NEAR(bought["price"].get<double>(), 255.8, 0.05);

    EXPECT_EQ(game.Send("powerup AutoShooter use")["used"], true);
    auto again = game.Send("powerup AutoShooter use");
    EXPECT_EQ(again["used"], false);
    EXPECT_EQ(again["reason"], "AutoShooter is running already");
    game.Send("advance 10");
    auto s = game.Send("state")["powerUps"]["AutoShooter"];
    EXPECT_EQ(s["state"], "Using");
    // Duration and cooldown both count from the moment of use: after 10 s, 30 becomes 20 and 300
    // becomes 290.
    EXPECT_NEAR(s["durationLeft"].get<double>(), 20, 0.2);
    EXPECT_NEAR(s["cooldownLeft"].get<double>(), 290, 0.2);

    // This brings the total to 30.5 s, just past the 30 s of use. The cooldown has 300 - 30.5 =
    // 269.5 s to go, which the refusal below gives as 270.
    game.Send("advance 20.5");
    s = game.Send("state")["powerUps"]["AutoShooter"];
    EXPECT_EQ(s["state"], "CoolDown");
    EXPECT_EQ(s["durationLeft"], 0.0);
    auto cooling = game.Send("powerup AutoShooter use");
    EXPECT_EQ(cooling["used"], false);
    EXPECT_EQ(cooling["reason"], "AutoShooter is cooling down: 270 s left") << cooling.dump();
    // The HUD button is shown but shut meanwhile.
    auto button = game.Send("press HUD/PowerUpButtons/AutoShooter/useButton");
    EXPECT_TRUE(button.contains("error")) << button.dump();

    // 30.5 + 270 = 300.5 s since use, just past the full cooldown, so the button refused above can
    // now be pressed.
    game.Send("advance 270");
    EXPECT_EQ(game.Send("state")["powerUps"]["AutoShooter"]["state"], "Ready");
    auto pressed = game.Send("press HUD/PowerUpButtons/AutoShooter/useButton");
    EXPECT_EQ(pressed["clicked"], true) << pressed.dump();
    EXPECT_EQ(game.Send("state")["powerUps"]["AutoShooter"]["state"], "Using");
    // PlayerDamage opens at level 60 and the ship is at 10, yet the reason given for a refused use
    // is that it is not bought.
    EXPECT_EQ(game.Send("powerup PlayerDamage use")["reason"], "PlayerDamage is not bought");
}

TEST(PowerUpsConsoleTest, TheAutomaticFingerRunsFreeAndTapsAfterTheNextTap) {
    ConsoleProcess game(NoTimeServer);
    // AutoFinger can be neither bought nor used; the run command starts it without owning a level.
    EXPECT_EQ(game.Send("powerup AutoFinger buy")["bought"], false);
    EXPECT_EQ(game.Send("powerup AutoFinger use")["used"], false);
    game.Send("advance 1.1");  // the first enemy can be hit
    auto ran = game.Send("powerup AutoFinger run 5");
    EXPECT_EQ(ran["ran"], true) << ran.dump();
    EXPECT_EQ(ran["state"], "Using");
    game.Send("advance 0.2");  // the HUD redraws its timers ten times a second
    EXPECT_EQ(game.Send("ui HUD/AutoFingerIndicator")["visible"], true);

    // Hit points are read while the finger is already running but before any tap, so the loss
    // measured later covers the tap and the shots that follow it.
    const double hp = game.Send("state")["enemy"]["hitPoints"];
    game.Send("tap");
    game.Send("advance 1");
    auto s = game.Send("state");
    // The automatic shots do not count as taps: the statistic holds only the one sent by hand.
    EXPECT_EQ(s["stats"]["taps"], 1);
    // Thirty shots a second of 1 damage each, against one tap: whatever enemy stands there took many.
    const double lost = hp - s["enemy"]["hitPoints"].get<double>();
    // If the enemy died, the hit points now belong to its successor and the difference means
    // nothing, so a kill is accepted as proof instead. Otherwise a loss above 10 is more than one
    // tap explains and well under the thirty shots expected.
    const bool killed = s["enemiesKilled"].get<int>() > 0;
    EXPECT_TRUE(killed || lost > 10) << s.dump();

    // A second run while running lengthens it.
    EXPECT_EQ(game.Send("powerup AutoFinger run 5")["duration"], 10);
    // The two runs of 5 s join into one of 10 s. The advances since the first run add up to 0.2 +
    // 1 + 8.9 = 10.1 s, just past its end.
    game.Send("advance 8.9");  // 10.3 s after the first run began
    s = game.Send("state");
    // With no level bought and no cooldown, it goes straight back to Unavailable, not to Ready or
    // CoolDown.
    EXPECT_EQ(s["powerUps"]["AutoFinger"]["state"], "Unavailable");
    EXPECT_EQ(game.Send("ui HUD/AutoFingerIndicator")["visible"], false);
}

TEST(PowerUpsConsoleTest, TheRestartSlotAsksForTheWindowOnlyFromLevel200) {
    ConsoleProcess game(NoTimeServer);
    auto early = game.Send("powerup Restart buy");
    EXPECT_EQ(early["bought"], false);
    EXPECT_EQ(early["reason"], "the ship is at level 1; Restart opens at level 200");
    EXPECT_EQ(game.Send("ui HUD/Tabs/PlayerTab/List/Restart/levelUpButton")["enabled"], false);
    game.Send("set gold 1e30");
    // 1 + 199 = 200, exactly the level at which Restart opens.
    ASSERT_EQ(game.Send("buy player 199")["level"], 200);
    auto asked = game.Send("powerup Restart buy");
    EXPECT_EQ(asked["restartRequested"], true) << asked.dump();
    // Buying this slot only asks for a restart: its level stays at 0.
    EXPECT_EQ(asked["level"], 0);
    EXPECT_EQ(game.Send("ui HUD/Tabs/PlayerTab/List/Restart/levelUpButton")["enabled"], true);
    EXPECT_EQ(game.Send("powerup Restart run 5")["ran"], false);
}

TEST(PowerUpsConsoleTest, BadPowerUpCommandsAreAnsweredAndTheGameGoesOn) {
    ConsoleProcess game(NoTimeServer);
    // The usage text is taken from the game's own help, so the rows below hold when its wording
    // changes.
    const std::string usage = game.Send("help powerup")["commands"][0]["usage"];
    struct Case {
        const char* command;
        std::string error;
    };
    const Case cases[] = {
        {"powerup", "usage: " + usage},
        {"powerup AutoShooter", "usage: " + usage},
        {"powerup AutoShooter fly", "usage: " + usage},
        {"powerup AutoShooter run", "usage: " + usage},
        {"powerup AutoShooter run 0", "usage: " + usage},
        {"powerup AutoShooter buy 101", "usage: " + usage},
        {"powerup AutoShooter use now", "usage: " + usage},
        {"powerup Shield use",
         "there is no power-up Shield: the kinds are AutoShooter, IncreaseAlliesSpeed, PlayerDamage, IncreaseGold, "
         "AlliesDamage, IncreaseCritical, AutoFinger, Restart"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.command);
        // The whole answer is compared, so an error must come alone, with no other field beside
        // it.
        EXPECT_EQ(game.Send(c.command), nlohmann::json({{"error", c.error}}));
    }
    // The game still answers after the bad commands, with its level unchanged.
    EXPECT_EQ(game.Send("state")["level"], 1);
}
