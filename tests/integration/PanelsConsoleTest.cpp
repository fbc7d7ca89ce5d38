// The tabs and ship panels in the real game binary, pressed through its headless console.
#include <gtest/gtest.h>

#include <string>

#include "support/ConsoleProcess.h"

using testing_support::ConsoleProcess;

namespace {

// Drives a headless game by text commands and checks the JSON each one answers, so a widget's
// look, a button press and the game's state are all seen from outside the process. Each test
// starts a game of its own with these arguments, which give it a fixed seed and a loopback address
// for the time server, and no progress passes from one test to another through the test code. The
// usual path is to set gold, press a button or send the matching buy command, then read both the
// state and the panels to see that they agree.
const std::vector<std::string> NoTimeServer = {"--ntp-server", "127.0.0.1:9", "--seed", "17"};
// Panel names count from 1 but the console's ally indexes count from 0, so "buy ally 0" acts on
// this panel and "buy ally 2" on Ally3.
const std::string Ally1 = "HUD/Tabs/AlliesTab/List/Ally1";

// The child of a described widget by its name.
const nlohmann::json* Child(const nlohmann::json& widget, const std::string& name) {
    // The result points into the widget passed in, so the caller must keep that widget in a
    // variable for as long as it uses the pointer.
    if (!widget.contains("children")) return nullptr;
    for (const auto& c : widget["children"]) {
        const std::string path = c["path"];
        // The name has to be the whole last part of the path: "goldText" matches
        // ".../levelUpButton/goldText" because a slash stands just before it, while a path ending
        // in "/oldgoldText" is passed over.
        if (path.size() >= name.size() && path.compare(path.size() - name.size(), name.size(), name) == 0 &&
            path[path.size() - name.size() - 1] == '/')
            return &c;
    }
    // Only direct children are searched. A widget without children and one without a match both
    // give null, so callers test the result before reading through it.
    return nullptr;
}

}  // namespace

TEST(PanelsConsoleTest, TheFirstAllyIsBoughtFromItsPanelInTheAlliesTab) {
    ConsoleProcess game(NoTimeServer);
    // The tab is closed: its buttons cannot be pressed yet.
    auto refused = game.Send("press " + Ally1 + "/levelUpButton");
    // The run stops here if the press was accepted, since everything after it assumes a closed
    // tab.
    ASSERT_TRUE(refused.contains("error"));
    EXPECT_EQ(refused["error"], Ally1 + "/levelUpButton is hidden");

    // The page is expected to be visible on the very next command, with no time advanced in
    // between; closing a tab, tested further down, is given half a second.
    auto opened = game.Send("press HUD/TabBar/AlliesTabButton");
    EXPECT_EQ(opened["clicked"], true);
    auto page = game.Send("ui HUD/Tabs/AlliesTab");
    EXPECT_EQ(page["visible"], true);
    EXPECT_EQ(page["type"], "group");
    EXPECT_EQ(game.Send("ui Tabs/AlliesTab")["path"], "HUD/Tabs/AlliesTab");  // the root's name may be left out

    // No gold: the button is there but disabled.
    const double price = game.Send("state")["allies"][0]["levelUpCost"];
    auto disabled = game.Send("press " + Ally1 + "/levelUpButton");
    EXPECT_EQ(disabled["error"], Ally1 + "/levelUpButton is disabled");
    auto button = game.Send("ui " + Ally1 + "/levelUpButton");
    EXPECT_EQ(button["enabled"], false);
    // Asserted rather than expected, because the pointer is dereferenced just below.
    ASSERT_NE(Child(button, "goldText"), nullptr);
    // The price text is built by the game's own format command, so this check follows the current
    // notation instead of fixing the digits.
    const std::string shown = game.Send("format " + std::to_string(price))["text"];
    EXPECT_EQ((*Child(button, "goldText"))["text"], "$ " + shown);

    // Exactly the price is given, which lets the purchase leave gold at 0. std::to_string writes
    // six decimals, so this relies on the price surviving that: a value rounded down would leave
    // the gold just short.
    game.Send("set gold " + std::to_string(price));
    EXPECT_EQ(game.Send("ui " + Ally1 + "/imageNew")["visible"], true);
    auto pressed = game.Send("press " + Ally1 + "/levelUpButton");
    EXPECT_EQ(pressed["clicked"], true);
    EXPECT_EQ(pressed["pressed"], Ally1 + "/levelUpButton");
    auto s = game.Send("state");
    EXPECT_EQ(s["allies"][0]["level"], 1);
    EXPECT_EQ(s["allies"][0]["active"], true);
    EXPECT_EQ(s["gold"], 0);
    EXPECT_EQ(game.Send("ui " + Ally1 + "/imageNew")["visible"], false);
    EXPECT_EQ(game.Send("ui " + Ally1 + "/levelText")["text"], "Level 1");
    // Buying it revealed the next ally's panel.
    EXPECT_EQ(game.Send("ui HUD/Tabs/AlliesTab/List/Ally2")["visible"], true);
    // One purchase reveals one further panel and no more: Ally2 appears, Ally3 waits for its turn.
    EXPECT_EQ(game.Send("ui HUD/Tabs/AlliesTab/List/Ally3")["visible"], false);
    game.Finish();
}

// No panel button is pressed in this test, so the panels can only follow if a console purchase
// notifies them in the same way a press does.
TEST(PanelsConsoleTest, AlliesBoughtThroughTheConsoleAreListedAsIfBoughtFromTheirPanels) {
    ConsoleProcess game(NoTimeServer);
    game.Send("set gold 1e9");
    EXPECT_EQ(game.Send("ui " + Ally1 + "/imageNew")["visible"], true);
    EXPECT_EQ(game.Send("buy ally 0 5")["bought"], true);
    EXPECT_EQ(game.Send("ui " + Ally1 + "/imageNew")["visible"], false);
    // Out of order: the third ally before the second. Both are listed, with the fourth as the next one.
    EXPECT_EQ(game.Send("buy ally 2 1")["bought"], true);
    // The first pair is spelled out so that the braced ones after it take its type. Ally4 is
    // expected to stay hidden while index 1 is unbought, even though index 2 is owned.
    for (const auto& [panel, listed] : {std::pair{"Ally2", true}, {"Ally3", true}, {"Ally4", false}})
        EXPECT_EQ(game.Send(std::string("ui HUD/Tabs/AlliesTab/List/") + panel)["visible"], listed) << panel;
    // This fills the gap: indexes 0, 1 and 2 are now owned, so Ally4 comes into view as the next
    // one and Ally5 does not.
    EXPECT_EQ(game.Send("buy ally 1 1")["bought"], true);
    EXPECT_EQ(game.Send("ui HUD/Tabs/AlliesTab/List/Ally4")["visible"], true);
    EXPECT_EQ(game.Send("ui HUD/Tabs/AlliesTab/List/Ally5")["visible"], false);
    game.Finish();
}

TEST(PanelsConsoleTest, HoldingTheButtonBringsOutTheExtendedButtonsForAWhile) {
    ConsoleProcess game(NoTimeServer);
    game.Send("press HUD/TabBar/PlayerTabButton");
    const std::string panel = "HUD/Tabs/PlayerTab/List/Player";
    // Plenty of gold is set before the first look at the ten-level button, so its being hidden
    // cannot be put down to the price.
    game.Send("set gold 1000000");
    EXPECT_EQ(game.Send("ui " + panel + "/levelUpButton10")["visible"], false);
    auto extendedHidden = game.Send("press " + panel + "/levelUpButton10");
    EXPECT_EQ(extendedHidden["error"], panel + "/levelUpButton10 is hidden");

    // The hold has to come before the ten-level press, because the same press was refused as
    // hidden a moment ago.
    auto held = game.Send("hold " + panel + "/levelUpButton 0.7");
    EXPECT_EQ(held["held"], panel + "/levelUpButton");
    EXPECT_EQ(game.Send("state")["player"]["level"], 1);  // a long press buys nothing
    EXPECT_EQ(game.Send("ui " + panel + "/levelUpButton10")["visible"], true);
    auto ten = game.Send("press " + panel + "/levelUpButton10");
    EXPECT_EQ(ten["clicked"], true);
    // The ship starts at level 1 and the button adds ten, hence 11; a level bought by the hold
    // itself would have made it 12.
    EXPECT_EQ(game.Send("state")["player"]["level"], 11);
    game.Send("advance 2.5");
    EXPECT_EQ(game.Send("ui " + panel + "/levelUpButton10")["visible"], false);

    // Closing the tab from its page.
    game.Send("press HUD/Tabs/PlayerTab/closeButton");
    // The page is checked only after some game time has passed, so closing need not be instant.
    game.Send("advance 0.5");
    EXPECT_EQ(game.Send("ui HUD/Tabs/PlayerTab")["visible"], false);
    game.Finish();
}

TEST(PanelsConsoleTest, BadWidgetCommandsAreAnsweredWithErrors) {
    ConsoleProcess game(NoTimeServer);
    struct Case { std::string command, error; };
    // Messages are compared whole, so rewording one in the game means changing its row here. The
    // last row gives a valid number of seconds on purpose, so that the answer is about the path
    // and not the usage.
    const Case cases[] = {
        {"ui HUD/NoSuchWidget", "no widget at HUD/NoSuchWidget"},
        {"ui a b", "usage: ui [PATH]"},
        {"press", "usage: press PATH"},
        {"press HUD/TabBar", "HUD/TabBar is a panel, not a button"},
        {"press HUD/TopBar/GoldText", "HUD/TopBar/GoldText is a text, not a button"},
        {"press HUD/ExitPanel/Box/Yes", "HUD/ExitPanel/Box/Yes is hidden"},
        {"hold HUD/TabBar/AlliesTabButton", "usage: hold PATH SECONDS (0 to 3600)"},
        {"hold HUD/TabBar/AlliesTabButton -1", "usage: hold PATH SECONDS (0 to 3600)"},
        {"hold HUD/Nothing 1", "no widget at HUD/Nothing"},
    };
    for (const Case& c : cases) {
        auto answer = game.Send(c.command);
        // A command that is accepted by mistake ends the test here and prints its full answer.
        ASSERT_TRUE(answer.contains("error")) << c.command << ": " << answer.dump();
        EXPECT_EQ(answer["error"], c.error) << c.command;
    }
    // The whole tree, and the game is still there.
    auto tree = game.Send("ui");
    EXPECT_EQ(tree["path"], "HUD");
    EXPECT_EQ(game.Send("state")["level"], 1);
    game.Finish();
}

TEST(PanelsConsoleTest, DiamondsReadLikeEveryOtherAmountAndTheStateKeepsTheirNumber) {
    ConsoleProcess game(NoTimeServer);
    EXPECT_EQ(game.Send("set diamond 1500")["diamond"], 1500);
    EXPECT_EQ(game.Send("state")["diamond"], 1500);
    EXPECT_EQ(game.Send("ui HUD/TopBar/DiamondText")["text"], "\u00BA " + game.Send("format 1500")["text"].get<std::string>());
    // The line above only shows that the widget and the format command agree; this one pins the
    // text itself, 1500 as 1.50A, so a fault common to both would still show.
    EXPECT_EQ(game.Send("ui HUD/TopBar/DiamondText")["text"], "\u00BA 1.50A");
    game.Send("notation 1");
    // A change of notation needs a moment of game time before the text is read again. The amount
    // in the state stays the plain number 1500 in either notation.
    game.Send("advance 0.1");
    EXPECT_EQ(game.Send("ui HUD/TopBar/DiamondText")["text"], "\u00BA 1.50e3");
    EXPECT_EQ(game.Send("state")["diamond"], 1500);
    game.Finish();
}

TEST(PanelsConsoleTest, TheAlliesTabBadgeCountsTheAlliesNewlyAffordable) {
    ConsoleProcess game(NoTimeServer);
    const std::string badge = "HUD/TabBar/AlliesTabButton/Badge";
    auto count = [&] {
        game.Send("advance 0.1");  // the panels' messages arrive at the end of a frame
        auto b = game.Send("ui " + badge);
        // The label points into b, so b must stay alive until the text is copied out in the
        // return. A badge that is not visible, or has no Count child, reads as "hidden".
        const auto* label = Child(b, "Count");
        return b["visible"] == true && label ? (*label)["text"].get<std::string>() : std::string("hidden");
    };
    EXPECT_EQ(count(), "hidden");
    const double price = game.Send("state")["allies"][0]["levelUpCost"];
    game.Send("set gold " + std::to_string(price));
    EXPECT_EQ(count(), "1");
    EXPECT_EQ(game.Send("buy ally 0 1")["bought"], true);  // spends it all: the next ally is out of reach
    EXPECT_EQ(count(), "hidden");
    game.Send("set gold 1e12");
    // The gold would pay for far more than one ally, but the badge counts just those whose panels
    // are listed, and at this point only Ally2 is both listed and unbought.
    EXPECT_EQ(count(), "1");
    // Buying the second ally lists the third, which the gold pays for as well.
    EXPECT_EQ(game.Send("buy ally 1 1")["bought"], true);
    // Ally2 leaves the count as Ally3 enters it, so the number stays at 1 although it now stands
    // for another ally.
    EXPECT_EQ(count(), "1");
    EXPECT_EQ(game.Send("ui HUD/Tabs/AlliesTab/List/Ally3/imageNew")["visible"], true);
    game.Finish();
}

TEST(PanelsConsoleTest, ARefusedPurchaseChangesNothingOnThePanels) {
    ConsoleProcess game(NoTimeServer);
    const double price = game.Send("state")["allies"][0]["levelUpCost"];
    game.Send("set gold " + std::to_string(price));  // the ship, not ten levels of it
    // The mark must be showing beforehand, or finding it unchanged after the refusal would prove
    // nothing.
    ASSERT_EQ(game.Send("ui " + Ally1 + "/imageNew")["visible"], true);

    auto refused = game.Send("buy ally 0 10");
    EXPECT_EQ(refused["bought"], false);
    EXPECT_EQ(refused["level"], 0);
    // Ally purchases are all or nothing: ten levels asked for with the gold for one buys none and
    // takes no gold.
    EXPECT_EQ(refused["gold"], price);
    EXPECT_EQ(game.Send("ui " + Ally1 + "/imageNew")["visible"], true);
    EXPECT_EQ(game.Send("ui HUD/Tabs/AlliesTab/List/Ally2")["visible"], false);
    game.Send("advance 0.1");
    EXPECT_EQ(game.Send("ui HUD/TabBar/AlliesTabButton/Badge")["visible"], true);  // still something to buy

    // The purchase the gold pays for goes through, and only then do the panels move on.
    EXPECT_EQ(game.Send("buy ally 0 1")["bought"], true);
    EXPECT_EQ(game.Send("ui " + Ally1 + "/imageNew")["visible"], false);
    EXPECT_EQ(game.Send("ui HUD/Tabs/AlliesTab/List/Ally2")["visible"], true);
    game.Finish();
}
