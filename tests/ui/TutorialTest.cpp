// The first-run tutorial: its machine's loader and rules, and the machine of the game's content played in
// the game (a saved part resumes at its start, a press is heard once, the boss is seen on its first
// frame, the daily bonus waits for the end of the tutorial and for network time).
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>

#include "bonuses/TimedBonus.h"
#include "bonuses/TimedBonusController.h"
#include "core/CustomDateTime.h"
#include "core/Enemy.h"
#include "core/GameController.h"
#include "core/SaveData.h"
#include "core/SaveStore.h"
#include "engine/FrameLoop.h"
#include "engine/Resources.h"
#include "engine/WidgetButton.h"
#include "engine/WidgetCanvas.h"
#include "engine/WidgetLayout.h"
#include "ui/TutorialBehaviours.h"
#include "ui/TutorialMachine.h"
#include "ui/TutorialObjects.h"
#include "ui/UIController.h"
#include "ui/UIDailyBonus.h"
#include "ui/UIPrompt.h"
#include "support/Files.h"
#include "support/GameFixture.h"

namespace {

using game::TutorialMachine;
using game::TutorialObjects;
namespace fs = std::filesystem;

// Turns the loader's outcome into a string that can be compared: the exception's text when Parse
// throws, an empty string when it accepts the asset. "T" is the name the asset is loaded under,
// which is why some expected messages start with "T:".
std::string LoadError(const std::string& asset) {
    try {
        // The parsed machine is dropped at once; whether Parse throws is the whole result here.
        TutorialMachine::Parse(std::string_view(asset), "T");
    } catch (const std::exception& e) {
        return e.what();
    }
    return {};
}

// Table of rejected assets followed by one accepted asset. The rejected ones are kept tiny, so
// that the message found can come from the fault meant and not from another part of the text. A
// new rule in the loader needs a row here, and a new legal form belongs in the accepted asset at
// the end.
TEST(TutorialMachineTest, TheLoaderNamesWhatTheMachineCannotRun) {
    struct Case {
        const char* asset;
        const char* error;
    };
    // The expected texts are fragments, so a row may leave out the path in front of the message.
    // The number in brackets after an index is the length of the list: with one button, index 1 is
    // already outside and the message ends in "(1)"; with no "targets" at all, index 0 is outside
    // and it ends in "(0)".
    const Case cases[] = {
        {R"({"states": []})", "T: needs \"states\""},
        {R"({"states": [{"name": "A"}, {"name": "A"}]})", "states[1]: a second state named \"A\""},
        {R"({"states": [{"name": "A", "transitions": [{"to": "B", "after": 0}]}]})", "unknown state \"B\""},
        {R"({"states": [{"name": "A", "transitions": [{"to": "A", "trigger": "Part7"}]}]})", "unknown trigger \"Part7\""},
        {R"({"states": [{"name": "A", "transitions": [{"to": "A"}]}]})", "needs a trigger, conditions or \"after\""},
        {R"({"states": [{"name": "A", "transitions": [{"to": "A", "conditions": [["Coins", ">=", 1]]}]}]})",
         "unknown parameter \"Coins\""},
        {R"({"states": [{"name": "A", "transitions": [{"to": "A", "conditions": [["HasAlly", "==", 1]]}]}]})",
         "\"HasAlly\" is true or false"},
        {R"({"states": [{"name": "A", "transitions": [{"to": "A", "conditions": [["Gold", "=>", 1]]}]}]})",
         "unknown comparison \"=>\""},
        {R"({"buttons": ["HUD/X"], "states": [{"name": "A", "behaviours": [{"type": "TutorialCheckClick", "buttonIndex": 1}]}]})",
         "states[0] \"A\".behaviours[0]: button index 1 is outside \"buttons\" (1)"},
        {R"({"states": [{"name": "A", "behaviours": [{"type": "TutorialCheckClick", "buttonIndex": -1}]}]})",
         "button index -1 is outside"},
        {R"({"buttons": ["HUD/X"], "states": [{"name": "A", "behaviours": [{"type": "TutorialCheckClick", "buttonIndex": 0, "triggerName": "Next"}]}]})",
         "unknown trigger \"Next\""},
        {R"({"states": [{"name": "A", "behaviours": [{"type": "TutorialSetText", "word": "TutorialP2Step1"}]}]})",
         "unknown language key \"TutorialP2Step1\""},
        {R"({"states": [{"name": "A", "behaviours": [{"type": "TutorialWait"}]}]})", "unknown behaviour \"TutorialWait\""},
        {R"({"scrolls": ["HUD/L"], "states": [{"name": "A", "calls": [["ScrollVertical", 1]]}]})",
         "scroll index 1 is outside \"scrolls\" (1)"},
        {R"({"states": [{"name": "A", "calls": [["SetHidePanel", 0]]}]})", "target index 0 is outside \"targets\" (0)"},
        {R"({"states": [{"name": "A", "calls": [["SetTutorialPart", 7]]}]})", "part 7 is not -1 to 6"},
        {R"({"states": [{"name": "A", "calls": [["ResetScroll", 1]]}]})", "\"ResetScroll\" takes no number"},
        {R"({"states": [{"name": "A", "calls": [["Jump", 1]]}]})", "unknown call \"Jump\""},
        {R"({"states": [{"name": "A", "colour": 1}]})", "unknown key \"colour\""},
        {R"({"states": [{"name": "A"}]} trailing)", "T: not JSON"},
    };
    for (const Case& c : cases) {
        const std::string error = LoadError(c.asset);
        // Looks for the fragment anywhere in the message. An asset wrongly accepted gives an empty
        // error, in which no fragment is found, so it fails here as well. EXPECT lets the
        // remaining rows run after a failure, and the asset is printed because the rows have no
        // names.
        EXPECT_NE(error.find(c.error), std::string::npos) << c.asset << "\n gave: " << error;
    }
    // The legal neighbours of the rows above: -1 is allowed as a SetHidePanel target though not as
    // a button index, HasAlly is compared with true and not with 1, a trigger may be joined by
    // conditions, and a state may lead to itself. "HUD/X" exists in no HUD here, so the loader
    // checks the index into "buttons" and not the path.
    EXPECT_EQ(LoadError(R"({"buttons": ["HUD/X"], "states": [{"name": "A", "calls": [["SetHidePanel", -1]],
        "behaviours": [{"type": "TutorialCheckClick", "buttonIndex": 0, "triggerName": "BossFight"}],
        "transitions": [{"to": "A", "trigger": "BossFight", "conditions": [["HasAlly", "==", true], ["Gold", ">=", 5]]}]}]})"),
              "");
}

// Runs the machine alone, without widgets, by setting triggers and parameters and handing it the
// passing time. The path taken is A, B, then through C to D, and back to A.
TEST(TutorialMachineTest, TriggersWaitForTheirTransitionButDieWithTheStateConditionsAndTimeMoveItOn) {
    auto machine = TutorialMachine::Parse(std::string_view(R"({
        "anyState": [{"to": "B", "trigger": "Part1"}],
        "states": [
          {"name": "A"},
          {"name": "B", "transitions": [{"to": "C", "conditions": [["Gold", ">=", 5], ["HasAlly", "==", true]]},
                                        {"to": "A", "trigger": "NextStep", "after": 2}]},
          {"name": "C", "transitions": [{"to": "D", "after": 0}]},
          {"name": "D", "transitions": [{"to": "A", "trigger": "BossFight"}]}
        ]})"),
                                          "T");
    // Set while the machine is still disabled. The trigger must outlast that idle evaluation,
    // since it is not set again before the move to B is expected.
    machine->SetTrigger(TutorialMachine::TriggerIndex("Part1"));
    machine->Evaluate(0.1f);
    EXPECT_EQ(machine->Current().name, "A") << "a disabled machine waits";
    machine->enabled = true;
    machine->Evaluate(0.1f);
    EXPECT_EQ(machine->Current().name, "B");

    // A trigger waits for its transition's other conditions...
    machine->SetTrigger(TutorialMachine::NextStepTrigger);
    // B's way back to A needs NextStep and two seconds together. The evaluations spent in B add up
    // to about 1.2 s (1.0 + 0.1 + 0.1), so that way stays shut and the move further down can come
    // from the conditions alone. Longer steps here would send the machine to A instead.
    machine->Evaluate(1.0f);
    EXPECT_EQ(machine->Current().name, "B") << "one second of the two";
    // ...but one that a state leaves behind does not reach the next state.
    machine->SetParameter(TutorialMachine::Gold, 5);
    // Conditions in one transition must all hold: Gold has reached 5, but the second one still
    // fails.
    machine->Evaluate(0.1f);
    EXPECT_EQ(machine->Current().name, "B") << "HasAlly is still false";
    // Parameters are set as numbers even where the asset writes true or false, so 1 here meets the
    // condition "HasAlly == true".
    machine->SetParameter(TutorialMachine::HasAlly, 1);
    // No transition of B uses BossFight, but D's does. If the trigger outlived B, the machine
    // would run on from D to A instead of stopping there.
    machine->SetTrigger(TutorialMachine::BossFightTrigger);
    machine->Evaluate(0.1f);
    EXPECT_EQ(machine->Current().name, "D") << "C is passed through in the same evaluation";
    EXPECT_FALSE(machine->IsSet(TutorialMachine::BossFightTrigger)) << "fired in B, it went with B";
    EXPECT_FALSE(machine->IsSet(TutorialMachine::NextStepTrigger));
    // A second look at D: a trigger kept by mistake might take effect one evaluation later, which
    // the check right after the move would miss.
    machine->Evaluate(0.1f);
    EXPECT_EQ(machine->Current().name, "D");
    // The same trigger set while D is current does fire, so it was the change of state that
    // dropped the earlier one.
    machine->SetTrigger(TutorialMachine::BossFightTrigger);
    machine->Evaluate(0.1f);
    EXPECT_EQ(machine->Current().name, "A");
}

// A HUD of two buttons with the tutorial's layer, the machine given as text.
class TutorialLayerTest : public ::testing::Test {
protected:
    // The resource roots outlive a single test, so they are cleared before the one root is added;
    // otherwise they would pile up from test to test. Of the two buttons Go lies low on the screen
    // and Top high, which the test of the mask needs to see the text box on either side of its
    // target.
    void SetUp() override {
        engine::Resources::ClearRoots();
        engine::Resources::AddRoot(STARWAKE_RESOURCES_DIR);
        hud = engine::WidgetLayout::Parse(R"({"name": "HUD", "children": [
            {"name": "Go", "type": "button", "rect": [100, 1500, 300, 100]},
            {"name": "Top", "type": "button", "rect": [600, 300, 200, 100]}]})",
                                          "hud");
    }
    // Builds the tutorial on the fixture's HUD from the machine's text. The tutorial adds its own
    // layer to that tree, so paths such as "HUD/Tutorial/Box" can be looked up only after this
    // call.
    void Make(const char* machine) {
        tutorial = std::make_unique<TutorialObjects>(*hud, nullptr, TutorialMachine::Parse(std::string_view(machine), "T"));
    }
    // The name must be that of a button in the HUD, as the result of the cast is used without a
    // check.
    engine::WidgetButton& Button(const char* name) { return *dynamic_cast<engine::WidgetButton*>(hud->Find(name)); }
    // Declared before the tutorial, and so destroyed after it: the tutorial works on widgets of
    // this tree, which must outlive it.
    std::unique_ptr<engine::Widget> hud;
    std::unique_ptr<TutorialObjects> tutorial;
};

TEST_F(TutorialLayerTest, TwoPressesBeforeTheMachineMovesOnMoveItOneStep) {
    // Two steps in a row wait for the same button: a double press must not skip the second one.
    Make(R"({"buttons": ["HUD/Go"], "states": [
        {"name": "A", "behaviours": [{"type": "TutorialCheckClick", "buttonIndex": 0}], "transitions": [{"to": "B", "trigger": "NextStep"}]},
        {"name": "B", "behaviours": [{"type": "TutorialCheckClick", "buttonIndex": 0}], "transitions": [{"to": "C", "trigger": "NextStep"}]},
        {"name": "C"}]})");
    TutorialMachine& machine = tutorial->Machine();
    machine.enabled = true;
    machine.Restart();
    // The first state's behaviours start with the machine's first move into it.
    auto* click = dynamic_cast<game::TutorialCheckClick*>(machine.States()[0].behaviours[0].get());
    // No move has led into A yet, so the test runs the enter step itself. Without it nobody would
    // listen to Go and the first press would be lost.
    click->OnStateEnter(machine);
    ASSERT_TRUE(click->Listening());
    EXPECT_TRUE(Button("Go").Click());
    EXPECT_FALSE(click->Listening()) << "the listener goes with the first press";
    // The button still takes the press, but the behaviour has stopped listening, so this press
    // must leave no second NextStep behind.
    EXPECT_TRUE(Button("Go").Click());
    machine.Evaluate(0.02f);
    EXPECT_EQ(machine.Current().name, "B");
    // Nothing was pressed since B was entered. A NextStep left over from the double press would
    // show here as a move to C.
    machine.Evaluate(0.02f);
    EXPECT_EQ(machine.Current().name, "B") << "the second press was not kept for the next step";
    EXPECT_TRUE(Button("Go").Click());
    machine.Evaluate(0.02f);
    EXPECT_EQ(machine.Current().name, "C");
    // C has no behaviours, so once B is left the button's list of listeners must be empty again.
    EXPECT_EQ(Button("Go").onClick.Count(), 0u) << "no listener is left behind";
}

// Follows one target low on the screen and then one high on it, and checks the mask, the hand, the
// text box and its Next mark after each move. The second state listens to the box itself, a widget
// that the tutorial's own layer provides.
TEST_F(TutorialLayerTest, TheMaskLeavesTheTargetOpenAndTheBoxStaysClearOfIt) {
    Make(R"({"targets": ["HUD/Go", "HUD/Top"], "buttons": ["HUD/Tutorial/Box"], "states": [
        {"name": "A", "transitions": [{"to": "Low", "trigger": "Part0"}, {"to": "High", "trigger": "Part1"}]},
        {"name": "Low", "calls": [["SetHidePanel", 0], ["SetHand", 0]],
         "behaviours": [{"type": "TutorialSetText", "word": "TutorialP0Step3"}], "transitions": [{"to": "High", "trigger": "Part1"}]},
        {"name": "High", "calls": [["SetHidePanel", 1], ["SetHand", 1]],
         "behaviours": [{"type": "TutorialSetText", "word": "TutorialP0Step4"}, {"type": "TutorialCheckClick", "buttonIndex": 0}]}]})");
    TutorialMachine& machine = tutorial->Machine();
    machine.enabled = true;
    // Triggers are addressed by index: 0 is Part0 and 1, used further down, is Part1.
    machine.SetTrigger(0);
    // One LateUpdate both moves the machine on and places the layer for the new state, so the
    // checks need no further frame.
    tutorial->LateUpdate();
    ASSERT_EQ(machine.Current().name, "Low");
    // A copy of the rectangle as it is now. Go is moved later in the test, so its place is read
    // anew there.
    const engine::Rect go = Button("Go").CanvasRect();
    EXPECT_EQ(tutorial->Mask().Gap(), go);
    // A press on the gap reaches the control; one beside it lands on a panel of the mask.
    EXPECT_EQ(hud->HitTest({go.x + 10, go.y + 10}), &Button("Go"));
    // One point just outside each side of the gap, and one inside Top. For Go at 100, 1500 with
    // size 300 by 100 they are (90, 1510), (110, 1490), (405, 1510) and (110, 1605); the last,
    // (610, 310), shows that another button is covered too.
    for (glm::vec2 beside : {glm::vec2(go.x - 10, go.y + 10), glm::vec2(go.x + 10, go.y - 10), glm::vec2(go.x + go.width + 5, go.y + 10),
                             glm::vec2(go.x + 10, go.y + go.height + 5), glm::vec2(600 + 10, 300 + 10)})
        EXPECT_EQ(hud->HitTest(beside)->Parent(), &tutorial->Layer()) << beside.x << ", " << beside.y;
    const engine::Widget* leftHand = hud->Lookup("HUD/Tutorial/MaskLeft/Hand");
    // The hand sits inside a panel of the mask, so its own flag would not tell whether it can be
    // seen; its parents count as well.
    EXPECT_TRUE(leftHand->VisibleInHierarchy());
    EXPECT_FALSE(hud->Lookup("HUD/Tutorial/MaskRight/Hand")->VisibleInHierarchy());
    engine::Rect box = tutorial->Box().CanvasRect();
    // Y grows downwards, so the bottom edge of the box must not pass the top edge of the control.
    EXPECT_LE(box.y + box.height, go.y) << "a control low on the screen has the box above it";
    EXPECT_FALSE(hud->Lookup("HUD/Tutorial/Box/Next")->visible) << "no press on the box is awaited";

    // The gap follows its control, and the next step moves mask, hand and box.
    Button("Go").rect.y -= 100;
    // No trigger is set, so the machine stays in Low and the gap alone has to follow the button,
    // from y 1500 to 1400.
    tutorial->LateUpdate();
    EXPECT_EQ(tutorial->Mask().Gap(), Button("Go").CanvasRect());
    machine.SetTrigger(1);
    tutorial->LateUpdate();
    ASSERT_EQ(machine.Current().name, "High");
    const engine::Rect top = Button("Top").CanvasRect();
    EXPECT_EQ(tutorial->Mask().Gap(), top);
    EXPECT_FALSE(leftHand->VisibleInHierarchy());
    EXPECT_TRUE(hud->Lookup("HUD/Tutorial/MaskRight/Hand")->VisibleInHierarchy());
    // The rectangle is a copy, so it must be fetched again after the box has moved.
    box = tutorial->Box().CanvasRect();
    EXPECT_GE(box.y, top.y + top.height) << "a control high on the screen has the box under it";
    EXPECT_TRUE(hud->Lookup("HUD/Tutorial/Box/Next")->visible) << "this step goes on with a press on the box";
    EXPECT_EQ(tutorial->text.Word(), game::EnumWords::TutorialP0Step4);

    // In the window the canvas is arranged for its size before each drawing, after the tutorial's
    // turn: on the reference canvas and on a landscape one, the gap stays on the control.
    for (glm::vec2 window : {glm::vec2(540, 960), glm::vec2(1280, 720)}) {
        engine::WidgetCanvas canvas;
        const engine::CanvasFrame frame = engine::CanvasFrame::ForWindow(window, 100);
        // The first arranging gives the controls their places for this window, LateUpdate lays the
        // mask around them, and the second arranging stands for the one before drawing, which must
        // not pull mask and control apart.
        canvas.Arrange(*hud, frame);
        tutorial->LateUpdate();
        canvas.Arrange(*hud, frame);
        const engine::Rect at = Button("Top").CanvasRect();
        EXPECT_EQ(hud->HitTest({at.x + at.width / 2, at.y + at.height / 2}), &Button("Top")) << window.x;
        EXPECT_EQ(hud->HitTest({at.x - 20, at.y + at.height / 2})->Parent(), &tutorial->Layer()) << window.x;
        // Top right and bottom left, 2 units inside, lie between them close to all four edges. The
        // points are taken from the frame's size and not from the window's, as the hit test works
        // on the canvas.
        EXPECT_EQ(hud->HitTest({frame.size.x - 2, 2})->Parent(), &tutorial->Layer()) << "the mask reaches every corner";
        EXPECT_EQ(hud->HitTest({2, frame.size.y - 2})->Parent(), &tutorial->Layer());
    }
}

// The game's own tutorial, played in the game.
class TutorialGameTest : public testing_support::GameFixture {
protected:
    // Gives each test an empty save folder of its own, set before a game is started, so that no
    // save from elsewhere is loaded.
    void SetUp() override {
        playTutorial = true;
        // mkdtemp replaces the six X in place, so the pattern has to be a string of our own that
        // may be written to; afterwards it holds the folder's real path.
        std::string pattern = (fs::temp_directory_path() / "starwake-tutorial-XXXXXX").string();
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        folder = pattern;
        game::GameController::saveFolder = folder.string();
    }
    void TearDown() override {
        // The game is taken down while its folder still exists and saveFolder still points to it.
        // That setting is static, so it is cleared afterwards or it would reach the next test.
        GameFixture::TearDown();
        game::GameController::saveFolder.clear();
        fs::remove_all(folder);
    }
    // Writes a save by hand and then starts the game, which loads it. The order matters: the file
    // must be in place, encoded with the pass phrase the game reads it with, before StartGame
    // runs. Fields not set here keep the defaults of SaveData.
    void StartAtPart(int part, int level = 1, int kills = 0) {
        game::SaveData record;
        record.tutorialPart = part;
        record.level = level;
        record.enemiesKilled = kills;
        record.playerLevel = 12;
        record.allies = {{1, {}}};
        testing_support::WriteFile(folder / "save.json",
                                   game::savefile::EncodeEnvelope(record, game::GameController::defaultPassPhrase));
        StartGame(3);
    }
    const std::string& StateName() const { return scene.tutorial->Machine().Current().name; }
    fs::path folder;
};

TEST_F(TutorialGameTest, ANewGameStartsAtPartZeroAndASavedPartStartsOverAtItsBeginning) {
    // The folder is still empty, so this is a new game and not a loaded one.
    StartGame(3);
    EXPECT_EQ(gc->tutorialPart, 0);
    EXPECT_EQ(StateName(), "P0 Tap");
    EXPECT_FALSE(gc->timedBonusController->active) << "no bonus flies in the first parts";
    EXPECT_FALSE(game::TimedBonus::canHit);
    EXPECT_EQ(scene.tutorial->Mask().Gap(), scene.ui->Root().Lookup("HUD/EnemyCanvas/HPBar")->CanvasRect());
    // Every control the machine names is found in the game once it is loaded.
    const TutorialMachine& machine = scene.tutorial->Machine();
    // The loader accepts paths that lead nowhere, so a widget renamed in the HUD but not in the
    // tutorial's asset shows up in these three loops.
    for (size_t i = 0; i < machine.buttons.size(); ++i) EXPECT_NE(scene.tutorial->Button(int(i)), nullptr) << machine.buttons[i];
    for (size_t i = 0; i < machine.scrolls.size(); ++i) EXPECT_NE(scene.tutorial->Scroll(int(i)), nullptr) << machine.scrolls[i];
    for (size_t i = 0; i < machine.targets.size(); ++i) EXPECT_NE(scene.tutorial->Target(int(i)), nullptr) << machine.targets[i];
}

TEST_F(TutorialGameTest, ASavedPartFourFiresItsTriggerAndStartsTheTimedBonusesAtLoad) {
    StartAtPart(4);
    EXPECT_EQ(gc->tutorialPart, 4);
    EXPECT_EQ(StateName(), "P4 Send") << "the part starts at its beginning";
    // The controller's flag and the static canHit must change together: both are off in part 0 and
    // both on in part 4.
    EXPECT_TRUE(gc->timedBonusController->active);
    EXPECT_TRUE(game::TimedBonus::canHit);
    EXPECT_EQ(game::TimedBonus::Live().size(), 1u) << "its first step sends a bonus across";
    // A reload at another part starts the machine over there.
    gc->tutorialPart = 2;
    // The part is written to the file first because LoadStart reads it back from there; if the
    // save failed, part 4 would be loaded again, hence ASSERT.
    ASSERT_TRUE(gc->SaveNow().saved);
    gc->LoadStart();
    Frames(1);
    EXPECT_EQ(gc->tutorialPart, 2);
    EXPECT_EQ(StateName(), "P2 Wait");
    // The controller was running before the reload, so loading part 2 has to switch it off and not
    // merely leave it alone.
    EXPECT_FALSE(gc->timedBonusController->active) << "part 2 holds the timed bonuses back";
    EXPECT_TRUE(game::TimedBonus::Live().empty()) << "the reload took the one in flight away";
}

TEST_F(TutorialGameTest, TheBossStepStartsOnTheFirstFrameOfTheBoss) {
    // Level 1 with nine kills: one more brings the boss.
    StartAtPart(2, 1, 9);
    ASSERT_EQ(StateName(), "P2 Wait");
    gc->Shoot(1e12, true, false);  // the tenth enemy of the level falls
    bool sawBoss = false;
    // Checks the state on each frame, so a step that starts too early fails as well as one that
    // starts late. The limit of 450 frames ends the loop if no boss turns up.
    for (int frame = 0; frame < 45 * 10 && !sawBoss; ++frame) {
        Frames(1);
        const game::Enemy* enemy = gc->enemy();
        // There may be no enemy at all between two of them; such a frame counts as one without the
        // boss.
        if (enemy && enemy->isBoss) {
            sawBoss = true;
            EXPECT_EQ(StateName(), "P2 Boss") << "on frame " << frame;
            EXPECT_EQ(scene.tutorial->text.Word(), game::EnumWords::TutorialBossFight);
        } else {
            EXPECT_EQ(StateName(), "P2 Wait") << "no boss yet on frame " << frame;
        }
    }
    // Without this a run in which the boss never came would pass, since the loop would have met
    // nothing but "P2 Wait".
    ASSERT_TRUE(sawBoss);
    // Lost, the boss is called again from its button, which the step points at.
    gc->StartPreBossStage();
    Frames(1);
    EXPECT_EQ(StateName(), "P2 Again");
    EXPECT_EQ(scene.tutorial->Mask().Gap(), scene.ui->Root().Lookup("HUD/BossFight")->CanvasRect());
    // The number is a place in the asset's "buttons" list, so reordering that list changes which
    // button is pressed here.
    ASSERT_TRUE(scene.tutorial->Button(4)->Click());
    Frames(1);
    EXPECT_EQ(StateName(), "P2 Called") << "the boss comes after the enemy in front";
    // The enemy in front has to fall before the boss that was called can appear.
    gc->Shoot(1e12, true, false);
    for (int frame = 0; frame < 45 * 10 && StateName() != "P2 Boss"; ++frame) Frames(1);
    EXPECT_EQ(StateName(), "P2 Boss");
    // Guards the next line, which reads through the pointer.
    ASSERT_NE(gc->enemy(), nullptr);
    EXPECT_TRUE(gc->enemy()->isBoss);
}

// The daily bonus needs two things, network time and the end of the tutorial. Here the time comes
// first; the next test takes them the other way round.
TEST_F(TutorialGameTest, DuringTheTutorialNetworkTimeOffersNoDailyBonusItsEndOffersItAtOnce) {
    StartAtPart(6);
    ASSERT_EQ(StateName(), "P6 Daily");
    ASSERT_TRUE(scene.ui->Prompt().IsShown()) << "started without network time: the offline notice";
    game::CustomDateTime::UpdateTime(true, engine::DateTime::FromParts(2026, 6, 10, 9, 0, 0, 0, engine::DateTimeKind::Local));
    Frames(1);
    EXPECT_FALSE(scene.ui->Prompt().IsShown()) << "the notice goes once the time is known";
    EXPECT_FALSE(scene.ui->DailyBonus().IsOpen()) << "held back while the tutorial runs";
    // A press on the box is what completes the last step; the part then becomes -1, the value for
    // a finished tutorial.
    ASSERT_TRUE(scene.tutorial->Box().Click());
    Frames(1);
    EXPECT_EQ(gc->tutorialPart, -1);
    EXPECT_FALSE(scene.tutorial->Machine().enabled);
    EXPECT_FALSE(scene.tutorial->Layer().Find("Box")->visible);
    EXPECT_TRUE(scene.ui->DailyBonus().IsOpen()) << "a new player's first day is due at once";
}

TEST_F(TutorialGameTest, FinishedOfflineTheDailyBonusOpensWhenNetworkTimeArrives) {
    StartAtPart(6);
    // Network time is static state, so this makes sure that none is left from an earlier test;
    // otherwise the bonus would open as soon as the tutorial ends.
    ASSERT_FALSE(game::CustomDateTime::IsAvailable());
    ASSERT_TRUE(scene.tutorial->Box().Click());
    Frames(1);
    ASSERT_EQ(gc->tutorialPart, -1);
    EXPECT_FALSE(scene.ui->DailyBonus().IsOpen());
    ASSERT_TRUE(scene.tutorial->Box().visible == false);
    game::CustomDateTime::UpdateTime(true, engine::DateTime::FromParts(2026, 6, 10, 9, 0, 0, 0, engine::DateTimeKind::Local));
    // No frame is run in between: the bonus must open within the call that delivers the time.
    EXPECT_TRUE(scene.ui->DailyBonus().IsOpen());
    // The finished tutorial is saved as such, and a reload keeps it finished.
    ASSERT_TRUE(gc->SaveNow().saved);
    // Loading must not take -1 for a part to begin: the machine stays off, and the timed bonuses
    // run, unlike in parts 0 and 2.
    gc->LoadStart();
    Frames(1);
    EXPECT_EQ(gc->tutorialPart, -1);
    EXPECT_FALSE(scene.tutorial->Machine().enabled);
    EXPECT_TRUE(gc->timedBonusController->active);
}

}  // namespace
