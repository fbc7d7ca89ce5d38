// A new player's tutorial played through the console from the first tap to its end, each step answered
// as a player would answer it (the press it points at, or the game getting where it leads), and the
// part kept across a restart of the game.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "support/ConsoleProcess.h"

namespace {

using testing_support::ConsoleProcess;
using Json = nlohmann::json;

class Tutorial {
public:
    explicit Tutorial(ConsoleProcess& game) : _game(game) {}
    Json State() { return _game.Send("state")["tutorial"]; }
    std::string Step() {
        const Json t = State();
        return t["state"].is_string() ? t["state"].get<std::string>() : std::string();
    }
    // Plays on (the action, then a little time) until the machine is in that step; fails the test if
    // it never gets there.
    bool PlayUntil(const std::string& step, const std::function<void()>& action, int tries = 400) {
        for (int i = 0; i < tries; ++i) {
            if (Step() == step) return true;
            action();
            _game.Send("advance 0.5");
        }
        ADD_FAILURE() << "never reached " << step << ", still at " << State().dump();
        return false;
    }
    // A press on the control the step uncovers, then a moment for the machine to move on.
    void Press(const std::string& path) {
        const Json pressed = _game.Send("press " + path);
        EXPECT_TRUE(pressed.value("clicked", false)) << pressed.dump();
        _game.Send("advance 0.3");
    }

private:
    ConsoleProcess& _game;
};

TEST(TutorialConsoleTest, ANewPlayerIsLedThroughEveryPartToTheEnd) {
    ConsoleProcess::Launch launch;
    launch.arguments = {"--ntp-server", "127.0.0.1:9", "--seed", "11"};
    launch.firstRun = true;
    ConsoleProcess game(launch);
    Tutorial tutorial(game);
    game.Send("advance 1");
    Json state = game.Send("state");
    EXPECT_EQ(state["tutorialPart"], 0);
    EXPECT_EQ(state["tutorial"]["text"], "TutorialP0Step1");
    EXPECT_EQ(state["tutorial"]["uncovered"], "HUD/EnemyCanvas/HPBar");
    EXPECT_TRUE(state["timedBonus"]["nextIn"].is_null()) << "no bonus flies in the first parts";
    // The offline notice shows over the tutorial; it is answered first.
    EXPECT_TRUE(game.Send("ui HUD/Prompt")["visible"]);
    tutorial.Press("HUD/Prompt/Box/panelOk/okButton");

    auto tap = [&] { game.Send("tap 3"); };
    ASSERT_TRUE(tutorial.PlayUntil("P0 Tab", tap));
    EXPECT_EQ(tutorial.State()["uncovered"], "HUD/TabBar/PlayerTabButton");
    tutorial.Press("HUD/TabBar/PlayerTabButton");
    EXPECT_EQ(tutorial.Step(), "P0 Level");
    tutorial.Press("HUD/Tabs/PlayerTab/List/Player/levelUpButton");
    EXPECT_EQ(game.Send("state")["tutorialPart"], 1);
    ASSERT_TRUE(tutorial.PlayUntil("P1 Tab", tap));
    tutorial.Press("HUD/TabBar/AlliesTabButton");
    EXPECT_EQ(tutorial.State()["text"], "TutorialP1Step3");
    tutorial.Press("HUD/Tabs/AlliesTab/List/Ally1/levelUpButton");
    EXPECT_EQ(game.Send("state")["tutorialPart"], 2);
    game.Send("press HUD/Tabs/AlliesTab/closeButton");

    // The boss: its text on its arrival, then part 3 once it is beaten.
    ASSERT_TRUE(tutorial.PlayUntil("P2 Boss", tap));
    EXPECT_EQ(tutorial.State()["text"], "TutorialBossFight");
    game.Send("set gold 100000");
    game.Send("buy player 30");
    ASSERT_TRUE(tutorial.PlayUntil("P3 Tab", [&] { game.Send("tap 5"); }));
    EXPECT_GT(game.Send("state")["timedBonus"]["nextIn"].get<double>(), 0) << "part 3 lets the bonuses fly";
    tutorial.Press("HUD/TabBar/PlayerTabButton");
    EXPECT_EQ(tutorial.State()["uncovered"], "HUD/Tabs/PlayerTab/List/AutoShooter/levelUpButton");
    tutorial.Press("HUD/Tabs/PlayerTab/List/AutoShooter/levelUpButton");
    EXPECT_EQ(tutorial.State()["uncovered"], "HUD/PowerUpButtons/AutoShooter/useButton");
    tutorial.Press("HUD/PowerUpButtons/AutoShooter/useButton");
    EXPECT_EQ(tutorial.Step(), "P3 Info");
    tutorial.Press("HUD/Tutorial/Box");

    // The timed bonus sent across by the step, tapped, and its reward taken.
    EXPECT_EQ(tutorial.Step(), "P4 Send");
    game.Send("advance 2");
    const Json tapped = game.Send("bonus timed tap");
    ASSERT_TRUE(tapped["tapped"]) << tapped.dump();
    game.Send("advance 0.3");
    EXPECT_EQ(tutorial.State()["uncovered"], "HUD/AdBonus/Box");
    const bool normal = game.Send("ui HUD/AdBonus/Box/panelNormal5X")["visible"];
    tutorial.Press(normal ? "HUD/AdBonus/Box/panelNormal5X/normalButton" : "HUD/AdBonus/Box/panelNoAds/noAds5XButton");
    EXPECT_EQ(tutorial.Step(), "P4 Done");
    tutorial.Press("HUD/Tutorial/Box");
    EXPECT_EQ(game.Send("state")["tutorialPart"], 5);

    // Restarting the game resumes at the start of the saved part.
    EXPECT_TRUE(game.Send("save")["saved"]);
    const std::string folder = game.DataDir() + "/data";
    game.Send("quit");
    game.Finish();
    ConsoleProcess::Launch again = launch;
    again.arguments.insert(again.arguments.end(), {"--data-dir", folder});
    ConsoleProcess resumed(again);
    Tutorial tutorial2(resumed);
    resumed.Send("advance 0.5");
    EXPECT_EQ(resumed.Send("state")["tutorialPart"], 5);
    EXPECT_EQ(tutorial2.Step(), "P5 Wait");
    resumed.Send("press HUD/Prompt/Box/panelOk/okButton");
    resumed.Send("set preRelicGold 12");  // the first bosses to drop it are at level 20
    ASSERT_TRUE(tutorial2.PlayUntil("P5 PreRelic", [] {}));
    tutorial2.Press("HUD/Tutorial/Box");
    tutorial2.Press("HUD/TabBar/PlayerTabButton");
    EXPECT_EQ(tutorial2.State()["uncovered"], "HUD/Tabs/PlayerTab/List/Restart");
    EXPECT_GT(resumed.Send("ui HUD/Tabs/PlayerTab/List")["children"].size(), 0u);
    tutorial2.Press("HUD/Tutorial/Box");
    tutorial2.Press("HUD/TabBar/RelicsTabButton");
    EXPECT_EQ(tutorial2.State()["text"], "TutorialP5Step6");
    tutorial2.Press("HUD/Tutorial/Box");
    EXPECT_EQ(tutorial2.State()["text"], "TutorialP6Step2");
    tutorial2.Press("HUD/Tutorial/Box");
    state = resumed.Send("state");
    EXPECT_EQ(state["tutorialPart"], -1);
    EXPECT_FALSE(state["tutorial"]["running"]);
    EXPECT_FALSE(resumed.Send("ui HUD/Tutorial/Box")["visible"]);
    const Json skip = resumed.Send("tutorial skip");
    EXPECT_EQ(skip, Json({{"skipped", false}, {"from", -1}, {"tutorialPart", -1}}));
}

TEST(TutorialConsoleTest, SkippingEndsItAtOnceAndTheSkipIsSaved) {
    ConsoleProcess::Launch launch;
    launch.arguments = {"--ntp-server", "127.0.0.1:9"};
    launch.firstRun = true;
    ConsoleProcess game(launch);
    game.Send("advance 0.5");
    EXPECT_EQ(game.Send("tutorial skip"), Json({{"skipped", true}, {"from", 0}, {"tutorialPart", -1}}));
    const Json state = game.Send("state");
    EXPECT_EQ(state["tutorial"]["running"], false);
    EXPECT_GT(state["timedBonus"]["nextIn"].get<double>(), 100) << "the bonuses fly from the end of the tutorial";
    EXPECT_EQ(game.Send("bonus timed send")["timedBonus"]["visible"], true);
    EXPECT_TRUE(game.Send("bonus timed collect")["collected"]) << "taps on bonuses count again";
    game.Send("quit");
    game.Finish();
    ConsoleProcess::Launch again = launch;
    again.arguments.insert(again.arguments.end(), {"--data-dir", game.DataDir() + "/data"});
    ConsoleProcess resumed(again);
    EXPECT_EQ(resumed.Send("state")["tutorialPart"], -1);
}

}  // namespace
