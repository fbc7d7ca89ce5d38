// The prestige loop in the real game binary, through its console: a run reaches ship level 200, restarts
// for relic gold, the sequence plays, relics are bought in the market and levelled, and the next run
// is shorter for it.
#include <gtest/gtest.h>

#include <string>

#include "support/ConsoleProcess.h"

using testing_support::ConsoleProcess;

namespace {

// Seed 5 offers the fewer-enemies relic first.
const std::vector<std::string> Game = {"--ntp-server", "127.0.0.1:9", "--seed", "5"};
// Has no trailing slash, so the presses below append "/Box/..." themselves.
const std::string Shop = "HUD/RelicShop";

// Scans the offer and returns the index of the first entry equal to the type, or -1 when it is
// absent. The caller must check for -1 before it builds a "Slot" path from the result.
int SlotOf(const nlohmann::json& offer, const std::string& type) {
    for (size_t i = 0; i < offer.size(); ++i)
        if (offer[i] == type) return static_cast<int>(i);
    return -1;
}

}  // namespace

// One process serves the whole test, so every step starts from the state the last one left:
// prices, balances and refresh counts below hold only in this order.
TEST(RelicsConsoleTest, ARestartPaysRelicGoldAndTheRelicsBoughtWithItShortenTheNextRun) {
    ConsoleProcess game(Game);
    auto early = game.Send("restart");
    EXPECT_EQ(early["restarted"], false);
    EXPECT_EQ(early["reason"], "the restart opens at ship level 200 (your ship is at 1)");

    // Level 200 quickly: gold from the console, the levels bought as the panel buys them.
    game.Send("set gold 1e40");
    // The ship starts at level 1, so 199 more levels land exactly on 200, where the restart opens.
    // An assertion, because nothing later works without it.
    ASSERT_EQ(game.Send("buy player 199")["level"], 200);
    // This amount shows up as the boss share of the offer: 10 + 0 for stages + 1 for levels = 11,
    // the sum the restart pays out below.
    game.Send("set preRelicGold 10");
    auto before = game.Send("state");
    EXPECT_EQ(before["restartOffer"], nlohmann::json({{"bossRelicGold", 10.0}, {"stageRelicGold", 0.0}, {"levelsRelicGold", 1.0},
                                                        {"totalRelicGold", 11.0}}));
    EXPECT_EQ(before["relics"]["availableRefreshes"], 0);
    EXPECT_EQ(before["relics"]["bought"], nlohmann::json::array());
    // Kept to show later that the restart leaves the offer alone, and to find the slot to buy
    // from.
    const auto offer = before["relics"]["offer"];
    ASSERT_EQ(offer.size(), 4u);
    EXPECT_EQ(before["relics"]["buyCost"], 1);

    // No relic gold yet: the market's buy button is pressed in vain.
    game.Send("press HUD/TabBar/RelicsTabButton");
    EXPECT_EQ(game.Send("ui HUD/Tabs/RelicsTab/RelicHelpText")["visible"], true);
    EXPECT_EQ(game.Send("press HUD/Tabs/RelicsTab/RelicBuyButton")["clicked"], true);
    EXPECT_EQ(game.Send("ui " + Shop)["visible"], true);
    // "clicked" is true even though nothing can be paid for, so the refusal has to be read from
    // the empty bought list.
    EXPECT_EQ(game.Send("press " + Shop + "/Box/Slot0/buyRelicButton")["clicked"], true);
    EXPECT_EQ(game.Send("state")["relics"]["bought"], nlohmann::json::array());
    game.Send("press " + Shop + "/Box/closeButton");

    auto restart = game.Send("restart");
    EXPECT_EQ(restart["restarted"], true);
    EXPECT_EQ(restart["relicGold"], 11.0);
    // No time has been advanced since the restart, so its sequence is still playing.
    EXPECT_EQ(game.Send("restart")["reason"], "a restart is already playing");
    auto during = game.Send("state");
    EXPECT_EQ(during["restarting"], true);
    EXPECT_EQ(during["damageEnabled"], false);
    EXPECT_EQ(game.Send("ui HUD/Tabs/RelicsTab")["enabled"], false) << "the open tab closes as the fleet leaves";
    // The sequence is stepped in two halves of 2.5 s: the fade covers the view at the middle and
    // is gone at the end.
    game.Send("advance 2.5");
    EXPECT_EQ(game.Send("ui HUD/CameraFade")["visible"], true);
    game.Send("advance 2.5");

    auto after = game.Send("state");
    EXPECT_EQ(after["restarting"], false);
    EXPECT_EQ(after["damageEnabled"], true);
    EXPECT_EQ(after["level"], 1);
    EXPECT_EQ(after["gold"], 0.0);
    // The pending 10 has been paid out as part of the 11, so it must not be counted again at the
    // next restart.
    EXPECT_EQ(after["preRelicGold"], 0.0);
    EXPECT_EQ(after["relicGold"], 11.0);
    EXPECT_EQ(after["player"]["level"], 1);
    EXPECT_EQ(after["stats"]["restarts"], 1);
    EXPECT_EQ(after["relics"]["availableRefreshes"], 1);
    EXPECT_EQ(after["relics"]["offer"], offer) << "a restart does not draw the offer again";
    EXPECT_EQ(game.Send("ui HUD/CameraFade")["visible"], false);
    EXPECT_EQ(game.Send("relic up tapDamage")["reason"], "this relic is not bought");

    // The first relic from the market window, the second through the console.
    const int fewer = SlotOf(offer, "enemiesAmount");
    ASSERT_GE(fewer, 0) << offer.dump();
    game.Send("press HUD/TabBar/RelicsTabButton");
    game.Send("press HUD/Tabs/RelicsTab/RelicBuyButton");
    EXPECT_EQ(game.Send("ui " + Shop + "/Box/Slot" + std::to_string(fewer) + "/buyRelicButton/relicGoldText")["text"], "& 1");
    EXPECT_EQ(game.Send("press " + Shop + "/Box/Slot" + std::to_string(fewer) + "/buyRelicButton")["clicked"], true);
    auto one = game.Send("state");
    // 11 - 1 = 10 relic gold. The relic takes one enemy off per level: 9 remain at level 1, 5 at
    // level 5.
    EXPECT_EQ(one["relicGold"], 10.0);
    EXPECT_EQ(one["enemiesPerLevel"], 9);
    EXPECT_EQ(one["relics"]["bought"], nlohmann::json::array({{{"type", "enemiesAmount"}, {"level", 1}, {"cost", 32.0}}}));
    EXPECT_EQ(one["relics"]["buyCost"], 2);
    EXPECT_EQ(game.Send("ui HUD/Tabs/RelicsTab/RelicHelpText")["visible"], false);
    EXPECT_EQ(game.Send("ui HUD/Tabs/RelicsTab/List/enemiesAmount/levelText")["text"], "Level 1");
    // Bought by slot, not by type. The price has risen from 1 to 2, so 10 - 2 = 8 is left.
    auto second = game.Send("relic buy 0");
    EXPECT_EQ(second["bought"], true);
    EXPECT_EQ(second["price"], 2);
    EXPECT_EQ(second["relicGold"], 8.0);
    EXPECT_EQ(game.Send("state")["relics"]["bought"].size(), 2u);
    // Spends the one refresh the restart gave, so a second try is refused and the button goes
    // dead.
    auto refresh = game.Send("relic refresh");
    EXPECT_EQ(refresh["refreshed"], true);
    EXPECT_EQ(refresh["availableRefreshes"], 0);
    EXPECT_EQ(game.Send("relic refresh")["reason"], "no refresh left");
    EXPECT_EQ(game.Send("ui " + Shop + "/Box/refreshButton")["enabled"], false);

    // Levels: refused while too dear or past the limit, then bought up to it.
    EXPECT_EQ(game.Send("relic up enemiesAmount")["reason"], "not enough relic gold");
    // The 8 relic gold left could not pay the 32 for level 2; 5000 covers all the remaining
    // levels.
    game.Send("set relicGold 5000");
    // From level 1 with a limit of 5, a request for five levels is refused whole, not cut down to
    // four.
    EXPECT_EQ(game.Send("relic up enemiesAmount 5")["reason"], "only 4 levels left");
    auto up = game.Send("relic up enemiesAmount 4");
    EXPECT_EQ(up["leveledUp"], true);
    // Reaching level n costs n to the fifth power: 32, 243, 1024 and 3125 for levels 2 to 5,
    // together 4424.
    EXPECT_EQ(up["price"], 32.0 + 243 + 1024 + 3125);
    EXPECT_EQ(up["level"], 5);
    EXPECT_EQ(up["relicGold"], 5000.0 - 4424);
    // The command also takes a number in place of a type name.
    EXPECT_EQ(game.Send("relic up 7")["reason"], "at its highest level");
    EXPECT_EQ(game.Send("state")["enemiesPerLevel"], 5);
    EXPECT_EQ(game.Send("ui HUD/Tabs/RelicsTab/List/enemiesAmount/levelUpButton/levelUpButtonText")["text"], "Max");

    // The next run: five enemies a level, also after another restart.
    game.Send("press " + Shop + "/Box/closeButton");
    // The restart took the gold and the ship's levels, so both must be supplied again to reach
    // level 200.
    game.Send("set gold 1e40");
    game.Send("buy player 199");
    EXPECT_EQ(game.Send("restart")["restarted"], true);
    game.Send("advance 5");
    auto next = game.Send("state");
    EXPECT_EQ(next["level"], 1);
    EXPECT_EQ(next["enemiesPerLevel"], 5);
    // Counts the enemies actually in the zone, not just the reported number per level.
    EXPECT_EQ(next["zone"].size(), 5u);
    EXPECT_EQ(next["relics"]["availableRefreshes"], 1);
    EXPECT_EQ(game.Finish(), 0);
}
