// The achievements in the running game: levels granted from the counters, their diamonds, toasts and
// reports, the window's rows, and the levels kept through a save.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <map>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

#include "achievements/AchievementsController.h"
#include "common/NumberFormatter.h"
#include "core/Enemy.h"
#include "core/GameController.h"
#include "core/SaveData.h"
#include "engine/Log.h"
#include "engine/Resources.h"
#include "engine/WidgetButton.h"
#include "engine/WidgetImage.h"
#include "engine/WidgetScrollArea.h"
#include "engine/WidgetText.h"
#include "presentation/SoundController.h"
#include "support/GameFixture.h"
#include "ui/UIAchievementToast.h"
#include "ui/UIAchievements.h"
#include "ui/UIController.h"

using namespace game;

namespace {

TEST(AchievementValueTest, ComparesWithinOneKindAndRefusesTwoKinds) {
    struct Case {
        AchievementValue value, threshold;
        bool reached;
    };
    // The extreme values catch a comparison with the wrong sign: -1 read as unsigned would be
    // 4294967295 and pass the threshold 10, while 4294967295 read as signed would be -1 and miss
    // the threshold 100.
    const Case cases[] = {
        {1000.0, 1000.0, true},
        {999.999, 1000.0, false},
        {int32_t(10), int32_t(10), true},
        {int32_t(-1), int32_t(10), false},
        {uint32_t(4294967295u), uint32_t(100), true},
        {uint32_t(99), uint32_t(100), false},
        // Past 2^53, where a comparison through double would call these equal.
        {uint64_t(9007199254740993ull), uint64_t(9007199254740992ull), true},
        {uint64_t(9007199254740992ull), uint64_t(9007199254740993ull), false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(AchievementsController::Compare(c.value, c.threshold), c.reached) << c.value.ToDouble() << " vs " << c.threshold.ToDouble();

    // Each pair holds equal numbers, so a comparison that converted its operands would answer
    // true; the refusal has to come from the kinds alone.
    const std::pair<AchievementValue, AchievementValue> mismatched[] = {
        {100.0, uint32_t(100)}, {int32_t(100), uint32_t(100)}, {uint32_t(100), uint64_t(100)}, {uint64_t(5), 5.0}};
    for (const auto& [value, threshold] : mismatched) {
        // The failure line is reached only when Compare returns. Catching the exception by hand
        // lets the test check its text as well as its type.
        try {
            AchievementsController::Compare(value, threshold);
            ADD_FAILURE() << AchievementValue::KindName(value.GetKind()) << " against " << AchievementValue::KindName(threshold.GetKind());
        } catch (const std::invalid_argument& e) {
            EXPECT_STREQ(e.what(), "Type mismatch");
        }
    }
}

TEST(AchievementsConfigTest, EveryLevelHasItsOwnGameServicesIdentifier) {
    // Roots left by an earlier test are dropped first, so the identifiers come from the real
    // resources folder.
    engine::Resources::ClearRoots();
    engine::Resources::AddRoot(STARWAKE_RESOURCES_DIR);
    const auto codes = AchievementsController::ReadIdentifiers();
    std::set<std::string> distinct;
    for (const auto& type : codes)
        for (const std::string& code : type) distinct.insert(code);
    // The set folds duplicates together, so one identifier shared by two levels, or one that is
    // absent, leaves the count short of types times levels.
    EXPECT_EQ(distinct.size(), size_t(AchievementTypeCount * AchievementLevelCount));
}

class AchievementsTest : public testing_support::GameFixture {
protected:
    // Starts a fresh game for each test and records every report, code and percentage side by
    // side, so the entry at one index of reported belongs to the same index of percents.
    void SetUp() override {
        StartGame(5);
        scene.ui->HideLoading();
        gc->enemy()->maxHitPoints = gc->enemy()->hitPoints = 1e300;  // no kill interferes
        ac = &gc->achievementsController;
        reports = ac->GrantAchievementAction.Subscribe([this](const std::string& code, double percent) {
            reported.push_back(code);
            percents.push_back(percent);
        });
    }
    // Toasts not in use stay in the box as hidden children, so the visible ones are what counts as
    // on screen.
    std::vector<engine::Widget*> ToastWidgets() const {
        std::vector<engine::Widget*> out;
        const engine::Widget* box = scene.ui->AchievementToasts();
        for (size_t i = 0; i < box->ChildCount(); ++i)
            if (box->Child(i)->visible) out.push_back(box->Child(i));
        return out;
    }
    // The cast is to a reference: a child that is not an image throws and fails the test instead
    // of yielding a null pointer.
    static std::vector<std::string> Stars(const engine::Widget& panel) {
        std::vector<std::string> out;
        for (size_t i = 0; i < panel.ChildCount(); ++i) out.push_back(dynamic_cast<engine::WidgetImage&>(*panel.Child(i)).sprite);
        return out;
    }
    // The expected sprites for a level: StarRow(2) is two lit stars followed by three unlit ones.
    static std::vector<std::string> StarRow(int on) {
        std::vector<std::string> out;
        for (int i = 0; i < 5; ++i) out.emplace_back(i < on ? "AchievementStarOn" : "AchievementStarOff");
        return out;
    }
    // The count runs on from earlier plays, so a test takes a reading first and compares against
    // it.
    uint64_t Plays(std::string_view clip) const { return SoundController::Instance->PlayCount(clip); }

    AchievementsController* ac = nullptr;
    std::vector<std::string> reported;
    std::vector<double> percents;
    // Declared after the vectors its handler writes to, so it is destroyed before them.
    engine::Connection reports;
};

// Walks each listed counter from just under its first threshold to exactly on it. totalGold is not
// in the table; the next test reaches it by raising the gold itself.
TEST_F(AchievementsTest, AValueEqualToAThresholdGrantsItsLevelAndOneBelowDoesNot) {
    struct Case {
        AchievementType type;
        AchievementValue below, exact;
    };
    // The type of each literal sets the kind of the value, and it has to be the kind that type's
    // thresholds use, or the check grants nothing.
    const Case cases[] = {
        {AchievementType::totalRelicGold, 9.5, 10.0},
        {AchievementType::topLevel, int32_t(9), int32_t(10)},
        {AchievementType::enemiesKilled, uint32_t(99), uint32_t(100)},
        {AchievementType::bossesKilled, uint32_t(9), uint32_t(10)},
        {AchievementType::extraGoldKilled, uint32_t(9), uint32_t(10)},
        {AchievementType::taps, uint64_t(99), uint64_t(100)},
        {AchievementType::criticals, uint64_t(9), uint64_t(10)},
        {AchievementType::restarts, int32_t(9), int32_t(10)},
        {AchievementType::timedBonus, uint64_t(9), uint64_t(10)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(AchievementTypeName(c.type)));
        // Read again for every case, because the cases share one game and the ones before have
        // already paid their diamond.
        const int diamonds = gc->Diamond();
        ac->CheckAchievement(c.below, c.type);
        EXPECT_EQ(ac->GetLevel(c.type), 0);
        EXPECT_EQ(gc->Diamond(), diamonds);
        ac->CheckAchievement(c.exact, c.type);
        EXPECT_EQ(ac->GetLevel(c.type), 1);
        EXPECT_EQ(gc->Diamond(), diamonds + 1);
    }
}

TEST_F(AchievementsTest, AJumpOverTwoThresholdsGrantsBothWithTwoToastsRewardsAndReports) {
    // Zeroed so that the levels passed follow from the gold added below and not from what the game
    // started with.
    gc->stats.gold = 0;
    const int diamonds = gc->Diamond();
    const uint64_t chimes = Plays("achievement");
    // No check is called here: setting the gold must by itself raise the lifetime total and look
    // for new levels.
    gc->Gold(gc->Gold() + 2e12);

    EXPECT_EQ(ac->GetLevel(AchievementType::totalGold), 2);
    // The first level pays 1 diamond and the second 5, so passing both at once pays 6 and not just
    // the higher reward.
    EXPECT_EQ(gc->Diamond(), diamonds + 1 + 5);
    EXPECT_NE(dynamic_cast<engine::WidgetText*>(scene.ui->Root().FindByName("DiamondText"))->Text().find(std::to_string(diamonds + 6)),
              std::string::npos);
    // The codes are indexed from zero, so googleCode[0] belongs to level 1, and the lower level
    // must be reported first.
    EXPECT_EQ(reported, (std::vector<std::string>{ac->Info(AchievementType::totalGold).googleCode[0],
                                                  ac->Info(AchievementType::totalGold).googleCode[1]}));
    EXPECT_EQ(percents, (std::vector<double>{100, 100}));
    EXPECT_EQ(Plays("achievement"), chimes + 2);

    // Each toast shows the level it announces: its stars, its diamonds and its threshold.
    const auto toasts = scene.ui->Toasts();
    // A fatal check, since the lines below index both toasts.
    ASSERT_EQ(toasts.size(), 2u);
    EXPECT_EQ(Stars(*toasts[0]->panelStars), StarRow(1));
    EXPECT_EQ(Stars(*toasts[1]->panelStars), StarRow(2));
    EXPECT_EQ(toasts[0]->diamondText->Text(), "+ \u00BA 1");
    EXPECT_EQ(toasts[1]->diamondText->Text(), "+ \u00BA 5");
    // The suffix A stands for thousands, so the first threshold of 1000 reads 1.00A. The toast
    // must show that threshold and not the next one, although the level is already 2 by now.
    EXPECT_NE(toasts[0]->description.text->Text().find("1.00A"), std::string::npos) << toasts[0]->description.text->Text();
    EXPECT_EQ(toasts[0]->image->sprite, "TexturesPack/Achievements/totalGold");
    // The y coordinate grows downwards.
    EXPECT_GT(toasts[1]->Toast()->rect.y, toasts[0]->Toast()->rect.y) << "the second toast stacks under the first";
}

// The toast is full for 3 s and then fades over 20 × 0.05 = 1 s, so it is gone after about 4 s.
// The checks fall at 2.9 s (still opaque), 3.5 s (about halfway through the fade) and 4.7 s
// (gone).
TEST_F(AchievementsTest, AToastHoldsThreeSecondsThenFadesAndLeaves) {
    ac->CheckAchievement(int32_t(10), AchievementType::topLevel);
    ASSERT_EQ(ToastWidgets().size(), 1u);
    engine::Widget* toast = ToastWidgets()[0];
    Seconds(2.9);
    EXPECT_EQ(toast->alpha, 1.0f);
    Seconds(0.6);
    ASSERT_EQ(ToastWidgets().size(), 1u);
    EXPECT_GT(toast->alpha, 0.0f);
    EXPECT_LT(toast->alpha, 1.0f);
    // Twenty steps of 0.05 s, each a whole number of frames.
    Seconds(1.2);
    EXPECT_TRUE(ToastWidgets().empty());
    EXPECT_TRUE(scene.ui->Toasts().empty());
}

// Toasts are built once and used again: the next level's toast shows its own stars, diamonds and place,
// and more levels at once than the pool holds still each get one.
TEST_F(AchievementsTest, ToastsAreUsedAgainWithTheirOwnStarsAndPlace) {
    // Counted before anything is granted: the pool's toasts are already children of the box,
    // hidden.
    const size_t built = scene.ui->AchievementToasts()->ChildCount();
    ASSERT_EQ(built, UIController::ToastPoolSize);
    ac->CheckAchievement(int32_t(10), AchievementType::topLevel);
    const float firstTop = scene.ui->Toasts().at(0)->Toast()->rect.y;
    // Longer than the 4 s a toast lives, so it is back in the pool before the next level is
    // granted.
    Seconds(5);
    ASSERT_TRUE(scene.ui->Toasts().empty());
    // Level 1 is already held, so 100 grants level 2 alone and one toast appears.
    ac->CheckAchievement(int32_t(100), AchievementType::topLevel);
    auto toasts = scene.ui->Toasts();
    ASSERT_EQ(toasts.size(), 1u);
    EXPECT_EQ(Stars(*toasts[0]->panelStars), StarRow(2)) << "the stars of the level reached, not the last showing's";
    EXPECT_EQ(toasts[0]->diamondText->Text(), "+ \u00BA 5");
    EXPECT_EQ(toasts[0]->Toast()->rect.y, firstTop) << "alone on screen, it takes the first place";
    EXPECT_EQ(scene.ui->AchievementToasts()->ChildCount(), built) << "no toast was built for it";
    Seconds(5);

    // Every type at once: more toasts than the pool, stacked one under the other.
    for (int32_t level : {10, 100, 200, 500, 1000}) ac->CheckAchievement(level, AchievementType::topLevel);
    // The loop's 10 and 100 add nothing at level 2, while 200, 500 and 1000 add one level each;
    // this gold value then passes two thresholds in one call.
    ac->CheckAchievement(1e12, AchievementType::totalGold);
    // The local is a copy from before these grants, so it has to be read again.
    toasts = scene.ui->Toasts();
    ASSERT_EQ(toasts.size(), 5u);  // topLevel 3, 4 and 5, totalGold 1 and 2
    for (size_t i = 1; i < toasts.size(); ++i) EXPECT_GT(toasts[i]->Toast()->rect.y, toasts[i - 1]->Toast()->rect.y);
    // The box grew to exactly the five toasts needed, which shows that the pooled ones were used
    // before any new one was built.
    EXPECT_EQ(scene.ui->AchievementToasts()->ChildCount(), 5u);
}

TEST_F(AchievementsTest, NothingIsGrantedBeforeTheLevelsAreLoadedAndTheSameValueGrantsAfter) {
    // Puts the controller back in the state it has before a save is read; Load below ends it.
    ac->initialized = false;
    const int diamonds = gc->Diamond();
    // 150 is past the first threshold of 100, so the missing level can be due only to the levels
    // not being loaded.
    ac->CheckAchievement(uint32_t(150), AchievementType::enemiesKilled);
    EXPECT_EQ(ac->GetLevel(AchievementType::enemiesKilled), 0);
    EXPECT_TRUE(reported.empty());
    EXPECT_TRUE(ToastWidgets().empty());

    const std::map<AchievementType, int32_t> saved = {{AchievementType::restarts, 3}};
    // Load restores the levels it is given and makes checks count again. A type absent from the
    // map, as enemiesKilled is here, stays at level 0.
    ac->Load(&saved);
    EXPECT_EQ(ac->GetLevel(AchievementType::restarts), 3);
    ac->CheckAchievement(uint32_t(150), AchievementType::enemiesKilled);
    EXPECT_EQ(ac->GetLevel(AchievementType::enemiesKilled), 1);
    // One diamond for the new enemiesKilled level; the three restored restarts levels pay nothing.
    EXPECT_EQ(gc->Diamond(), diamonds + 1);
    EXPECT_EQ(ToastWidgets().size(), 1u);
}

TEST_F(AchievementsTest, AllFiveLevelsPayEightySixAndThenTheRowIsFullAndChecksStop) {
    const int diamonds = gc->Diamond();
    // The counter is set along with the check because the window's row takes its figures from the
    // statistics, not from the value passed to CheckAchievement.
    gc->stats.topLevel = 1000;
    ac->CheckAchievement(gc->stats.topLevel, AchievementType::topLevel);
    EXPECT_EQ(ac->GetLevel(AchievementType::topLevel), 5);
    // The first three levels pay 1, 5 and 10 in the other tests, which leaves 70 of the 86 for the
    // last two.
    EXPECT_EQ(gc->Diamond(), diamonds + 86);
    EXPECT_EQ(reported.size(), 5u);
    // With no next threshold there is nothing to count towards, so the progress is empty while the
    // description keeps the last threshold.
    EXPECT_EQ(ac->GetAchievementProgress(AchievementType::topLevel), "");
    EXPECT_EQ(ac->GetAchievementDescriptionValue(AchievementType::topLevel), NumberFormatter::Format(1000));

    // Emptied so that the next check is judged by its own reports.
    reported.clear();
    ac->CheckAchievement(int32_t(5000), AchievementType::topLevel);
    EXPECT_TRUE(reported.empty());
    EXPECT_EQ(gc->Diamond(), diamonds + 86);

    UIAchievements& window = scene.ui->AchievementsWindow();
    window.Show();
    // Rows are indexed by the achievement type's value below, so the full count has to be certain
    // first.
    ASSERT_EQ(window.Rows().size(), size_t(AchievementTypeCount));
    const UIAchievement& row = *window.Rows()[size_t(AchievementType::topLevel)];
    EXPECT_EQ(Stars(*row.panelStars), StarRow(5));
    EXPECT_EQ(row.progress->Text(), "");
    EXPECT_EQ(row.description.Text()->Text(), "Reach level " + NumberFormatter::Format(1000));
}

TEST_F(AchievementsTest, TheRestartsRowAtLevelTwoShowsFiftyAndTheCountTowardsIt) {
    const std::map<AchievementType, int32_t> saved = {{AchievementType::restarts, 2}};
    ac->Load(&saved);
    // Writing the counter directly runs no check, so the level stays at the loaded 2. The row then
    // aims at the third threshold: 37 of 50.
    gc->stats.restarts = 37;
    UIAchievements& window = scene.ui->AchievementsWindow();
    window.Show();
    ASSERT_TRUE(window.IsOpen());
    const UIAchievement& row = *window.Rows()[size_t(AchievementType::restarts)];
    EXPECT_EQ(row.description.Text()->Text(), "Restart 50 times");
    EXPECT_EQ(row.progress->Text(), "37/50");
    EXPECT_EQ(Stars(*row.panelStars), StarRow(2));
    EXPECT_EQ(row.image->sprite, "TexturesPack/Achievements/restarts");
    EXPECT_EQ(window.contentArea->ChildCount(), size_t(AchievementTypeCount));

    // Closing destroys the rows; the back key closes the window.
    EXPECT_TRUE(gc->CloseTopWindow());
    EXPECT_FALSE(window.IsOpen());
    // The row reference taken above points at a destroyed row from here on.
    EXPECT_EQ(window.contentArea->ChildCount(), 0u);
    EXPECT_TRUE(window.Rows().empty());
}

// Compare throws on two kinds, but CheckAchievement must turn that into a log entry and let the
// game go on. Both values lie far above their first thresholds, so nothing but the kind can hold
// the level back.
TEST_F(AchievementsTest, ACounterOfTheWrongKindIsLoggedAndGrantsNothing) {
    std::vector<std::string> errors;
    // The listener writes to the local vector by reference, so it has to be removed before the
    // test returns.
    engine::Log::SetListener([&](engine::LogLevel level, std::string_view text) {
        if (level == engine::LogLevel::Error) errors.emplace_back(text);
    });
    ac->CheckAchievement(1e9, AchievementType::enemiesKilled);
    ac->CheckAchievement(uint64_t(1000000), AchievementType::topLevel);
    // Removed ahead of the checks, because a failing ASSERT leaves the test at once.
    engine::Log::SetListener({});
    EXPECT_EQ(ac->GetLevel(AchievementType::enemiesKilled), 0);
    EXPECT_EQ(ac->GetLevel(AchievementType::topLevel), 0);
    // One error for each of the two calls; the text must also name the achievement, so that the
    // wrong counter can be found.
    ASSERT_EQ(errors.size(), 2u);
    EXPECT_NE(errors[0].find("Type mismatch"), std::string::npos) << errors[0];
    EXPECT_NE(errors[0].find("enemiesKilled"), std::string::npos) << errors[0];
    EXPECT_TRUE(reported.empty());
}

TEST_F(AchievementsTest, TheHudButtonOpensTheWindowWithTheCurrentLevels) {
    // The stars come from the granted level and the progress from the statistics, so both are
    // given 150. That is past 100 and short of 1000, which makes level 1 with 150 towards 1000.
    ac->CheckAchievement(uint64_t(150), AchievementType::taps);
    gc->stats.taps = 150;
    auto* button = dynamic_cast<engine::WidgetButton*>(scene.ui->Root().FindByName("AchievementsButton"));
    // The cast gives null for a missing widget as well as for one that is not a button.
    ASSERT_NE(button, nullptr);
    button->onClick.Invoke();
    UIAchievements& window = scene.ui->AchievementsWindow();
    ASSERT_TRUE(window.IsOpen());
    const UIAchievement& taps = *window.Rows()[size_t(AchievementType::taps)];
    EXPECT_EQ(taps.progress->Text(), "150/" + NumberFormatter::Format(1000));
    EXPECT_EQ(taps.description.Text()->Text(), "Tap " + NumberFormatter::Format(1000) + " times");
    EXPECT_EQ(Stars(*taps.panelStars), StarRow(1));
}

// ---- Through a save ---------------------------------------------------------------------------------

class AchievementsSaveTest : public testing_support::GameFixture {
protected:
    // Only the save folder is prepared here; the test starts its games itself, since it needs two
    // of them over the same folder.
    void SetUp() override { folder = UseOwnSaveFolder("starwake-achievements"); }
    std::filesystem::path folder;
};

TEST_F(AchievementsSaveTest, LevelsAndStatisticsSurviveASaveAndTheLoadGrantsNothingAgain) {
    StartGame(5);
    AchievementsController& ac = gc->achievementsController;
    // 25 restarts reach level 2 and 12345 criticals level 3, so the save holds two different
    // levels above zero.
    gc->stats.restarts = 25;
    ac.CheckAchievement(gc->stats.restarts, AchievementType::restarts);
    gc->stats.criticals = 12345;
    ac.CheckAchievement(gc->stats.criticals, AchievementType::criticals);
    ASSERT_EQ(ac.GetLevel(AchievementType::restarts), 2);
    ASSERT_EQ(ac.GetLevel(AchievementType::criticals), 3);
    // These counters are set without any check and hold different values, so two fields swapped in
    // the save would show.
    gc->stats.relicGold = 77.5;
    gc->stats.bossKills = 9;
    gc->stats.extraGoldKills = 4;
    gc->stats.timedBonus = 8;
    // Taken after the rewards above, so it is the exact amount the second game must start with.
    const int diamonds = gc->Diamond();
    const GameController::SaveOutcome outcome = gc->SaveNow();
    ASSERT_TRUE(outcome.saved) << outcome.error;
    // A copy, because the first game's statistics go away with Teardown. The reference ac must not
    // be used after that either, so the second game gets its own.
    const Stats saved = gc->stats;
    scene.Teardown();

    StartGame(6);
    AchievementsController& back = gc->achievementsController;
    EXPECT_TRUE(back.initialized);
    EXPECT_EQ(back.GetLevel(AchievementType::restarts), 2);
    EXPECT_EQ(back.GetLevel(AchievementType::criticals), 3);
    EXPECT_EQ(back.GetLevel(AchievementType::taps), 0);
    // The loaded counters are past thresholds already paid for, so checking them against levels
    // still at zero would pay again.
    EXPECT_EQ(gc->Diamond(), diamonds) << "loading the counters pays nothing twice";
    EXPECT_EQ(gc->stats.restarts, saved.restarts);
    EXPECT_EQ(gc->stats.criticals, saved.criticals);
    EXPECT_EQ(gc->stats.relicGold, saved.relicGold);
    EXPECT_EQ(gc->stats.bossKills, saved.bossKills);
    EXPECT_EQ(gc->stats.extraGoldKills, saved.extraGoldKills);
    EXPECT_EQ(gc->stats.timedBonus, saved.timedBonus);
    EXPECT_EQ(gc->stats.firstPlayDate, saved.firstPlayDate);
    // Playing time only moves forward, so it is compared as a lower bound and not for equality.
    EXPECT_GE(gc->stats.totalHoursPlayed, saved.totalHoursPlayed);
    // The next threshold of a loaded level is reached as usual.
    back.CheckAchievement(int32_t(50), AchievementType::restarts);
    // From the loaded level 2, the threshold of 50 gives level 3 and its 10 diamonds.
    EXPECT_EQ(back.GetLevel(AchievementType::restarts), 3);
    EXPECT_EQ(gc->Diamond(), diamonds + 10);
}

}  // namespace
