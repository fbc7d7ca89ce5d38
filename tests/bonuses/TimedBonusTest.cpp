// The timed bonus: its schedule, its flight across the view, the tap, and the rewards it draws and pays.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <set>

#include "bonuses/TimedBonus.h"
#include "bonuses/TimedBonusController.h"
#include "core/Enemy.h"
#include "core/GameController.h"
#include "engine/FrameLoop.h"
#include "engine/Random.h"
#include "powerups/AlliesDamage.h"
#include "powerups/PowerUp.h"
#include "presentation/CameraMath.h"
#include "support/GameFixture.h"
#include "ui/TutorialObjects.h"
#include "ui/UIAdBonus.h"

namespace {

using game::TimedBonus;
using game::TimedBonusType;
using game::UIAdBonus;

// Fixture for the tests below. The count of bonuses and the switch that lets taps count are
// static, so a value left by one test would carry into the next; SetUp puts both at known values
// after the game has started, and TearDown turns taps back on before the base fixture takes the
// game down.
class TimedBonusTest : public testing_support::GameFixture {
protected:
    void SetUp() override {
        StartGame(21);
        // The kind of a bonus depends on this count (the fourth, eighth and so on are diamonds),
        // so a test that expects a given kind needs it to start at zero.
        TimedBonus::bonusGenerated = 0;
        TimedBonus::canHit = true;
    }
    void TearDown() override {
        TimedBonus::canHit = true;
        GameFixture::TearDown();
    }
    // Counts the bonuses still on their way. An entry of Live() that is already Gone() is left
    // out, so a tapped or finished bonus does not count as flying.
    int Flying() const {
        int n = 0;
        for (const TimedBonus* b : TimedBonus::Live()) n += b->Gone() ? 0 : 1;
        return n;
    }
    TimedBonus* Fly() { return gc->timedBonusController->GenerateBonus(); }
    // Where a world point shows on the canvas, as the window draws the view.
    std::optional<glm::vec2> Project(const glm::vec3& world) const {
        // View first, then projection: with column vectors the matrix on the right is applied
        // first. WorldToCanvas may give no point, so callers check the result before using it.
        const glm::mat4 vp = game::CameraMath::ProjectionMatrix(game::CameraMath::CanvasAspect) *
                             game::CameraMath::ViewMatrix(scene.viewpoint->WorldMatrix());
        return game::CameraMath::WorldToCanvas(vp, world);
    }
    // Seconds left in the power-up's run, or 0 when it is not in use, so a difference of two
    // readings gives exactly what a payment added.
    double DurationLeft(game::PowerUp& p) const {
        return p.state == game::PowerUp::StateName::Using ? p.currentDuration - p.ElapsedTime() : 0;
    }
};

// Runs both ends of the wait's range, one with each bonus tapped and one with each ignored. The
// gaps are measured from one appearance to the next, so a wait that started at the tap or at the
// end of a flight would show up as a longer gap.
TEST_F(TimedBonusTest, ABonusComesAtTheDrawnWaitAfterThePreviousOneWhetherOrNotItWasTapped) {
    const struct {
        int wait;
        bool tap;
    } cases[] = {{110, true}, {129, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.wait);
        gc->timedBonusController->delayDraw = [&] { return c.wait; };
        gc->StartTimedBonuses(0);  // the schedule starts over with the pinned wait
        const uint64_t counted = gc->stats.timedBonus;
        const double start = engine::FrameLoop::Instance().Time();
        std::vector<double> appearances;
        int before = Flying();
        while (appearances.size() < 3) {
            Frames(1);
            const int now = Flying();
            // A rise in the count marks an appearance; a bonus leaving only lowers it.
            if (now > before) {
                appearances.push_back(engine::FrameLoop::Instance().Time() - start);
                if (c.tap) {
                    TimedBonus::Live().front()->GrantBonus();
                    UIAdBonus::Instance->GrantNormalBonus();
                }
            }
            // Counted again and not copied from now, because the tap above may have changed the
            // number since it was read.
            before = Flying();
            // Three appearances need three waits, 330 s for the wait of 110, so the limit of four
            // waits (440 s) ends the loop if the schedule stalls.
            ASSERT_LT(engine::FrameLoop::Instance().Time() - start, 4.0 * c.wait) << "the bonuses stopped coming";
        }
        const double frame = 1.0 / 45;
        // An appearance is noticed only once its frame has run, so it can be seen up to a frame
        // late; one and a half frames at 45 per second is about 0.033 s.
        EXPECT_NEAR(appearances[0], c.wait, 1.5 * frame);
        EXPECT_NEAR(appearances[1] - appearances[0], c.wait, 1.5 * frame);
        EXPECT_NEAR(appearances[2] - appearances[1], c.wait, 1.5 * frame);
        EXPECT_EQ(gc->stats.timedBonus - counted, c.tap ? 3u : 0u);
        // Lets the last untapped bonus finish its flight, so the next case does not begin with one
        // in the air.
        Seconds(TimedBonus::FlightSeconds + 1);
    }
    // Loading a game stops the schedule; the start-up after the load starts it again once the
    // tutorial is over (a new game's first parts hold the bonuses back).
    gc->timedBonusController->Deactivate();
    // A negative NextIn() means that no bonus is scheduled.
    EXPECT_LT(gc->timedBonusController->NextIn(), 0);
    gc->LoadStart();
    EXPECT_LT(gc->timedBonusController->NextIn(), 0);
    scene.tutorial->Skip();
    EXPECT_GT(gc->timedBonusController->NextIn(), 0);
}

// With 4000 draws over 20 values each comes up about 200 times, so a missing one points to the
// range and not to chance. The fixed seed keeps the draws the same from run to run.
TEST_F(TimedBonusTest, TheWaitIsAWholeNumberOfSecondsFrom110To129) {
    engine::Random::InitState(5);
    std::set<int> seen;
    for (int i = 0; i < 4000; ++i) seen.insert(game::TimedBonusController::DrawDelay());
    EXPECT_EQ(*seen.begin(), 110);
    EXPECT_EQ(*seen.rbegin(), 129);
    EXPECT_EQ(seen.size(), 20u) << "every second between the two comes up";
}

// Checks the start, middle and end of each path as canvas points, then flies one bonus in real
// frames. Canvas y grows downwards, so the middle must lie between 270 and 1040, and its x at
// least 100 from either edge of the 1080 width.
TEST_F(TimedBonusTest, EachPathCrossesTheViewAboveThePagesAndTheBonusGoesAtItsEnd) {
    for (int path = 0; path < TimedBonus::PathCount; ++path) {
        SCOPED_TRACE(path);
        // The view's own space: project through the viewpoint as the window does.
        auto at = [&](float t) { return Project(scene.viewpoint->WorldMatrix() * glm::vec4(TimedBonus::PathPosition(path, t), 1)); };
        const auto enter = at(0), middle = at(TimedBonus::FlightSeconds / 2), leave = at(TimedBonus::FlightSeconds);
        ASSERT_TRUE(enter && middle && leave);
        EXPECT_TRUE(enter->x < 0 || enter->x > 1080) << "it comes in from beyond the screen: " << enter->x;
        EXPECT_TRUE(leave->x < 0 || leave->x > 1080) << "and leaves beyond it: " << leave->x;
        EXPECT_GT(middle->x, 100);
        EXPECT_LT(middle->x, 980);
        EXPECT_GT(middle->y, 270) << "below the top bar";
        EXPECT_LT(middle->y, 1040) << "above an open tab's page";
    }
    TimedBonus* bonus = Fly();
    ASSERT_NE(bonus, nullptr);
    // The path index starts at 0 and the name at 1: path 0 is "Movement 1".
    EXPECT_EQ(bonus->pathName, "Movement " + std::to_string(bonus->path + 1));
    // Looks half a second before the end of the flight and half a second after it, so both a bonus
    // that goes early and one that stays are caught.
    Seconds(TimedBonus::FlightSeconds - 0.5);
    EXPECT_EQ(Flying(), 1);
    Seconds(1);
    EXPECT_EQ(Flying(), 0);
    EXPECT_FALSE(UIAdBonus::Instance->HasOffer()) << "a bonus that flew by offers nothing";
    EXPECT_EQ(gc->stats.timedBonus, 0u);
}

TEST_F(TimedBonusTest, ATapCountsOnlyOnTheBonusAndOnlyWhileTapsOnBonusesCount) {
    TimedBonus* bonus = Fly();
    Seconds(TimedBonus::FlightSeconds / 2);
    auto project = [this](const glm::vec3& w) { return Project(w); };
    // No frame runs from here to the end of the test, so the bonus stays where it was measured and
    // the same point serves for each tap.
    const std::optional<glm::vec2> at = Project(bonus->node->WorldPosition());
    ASSERT_TRUE(at);
    EXPECT_FALSE(TimedBonus::TapAt(*at + glm::vec2(0, TimedBonus::HitRadius + 30), project)) << "a miss";
    TimedBonus::canHit = false;
    EXPECT_FALSE(TimedBonus::TapAt(*at, project));
    EXPECT_EQ(Flying(), 1);
    EXPECT_FALSE(UIAdBonus::Instance->HasOffer());
    TimedBonus::canHit = true;
    // Ten units inside the radius, where the miss above was 30 outside it, so the radius itself is
    // tested and not just the centre.
    EXPECT_TRUE(TimedBonus::TapAt(*at + glm::vec2(TimedBonus::HitRadius - 10, 0), project));
    EXPECT_EQ(Flying(), 0) << "a tapped bonus goes";
    EXPECT_TRUE(UIAdBonus::Instance->HasOffer());
    EXPECT_FALSE(TimedBonus::TapAt(*at, project)) << "and cannot be tapped twice";
}

TEST_F(TimedBonusTest, ARestartRemovesABonusInFlightWithoutAReward) {
    Fly();
    Seconds(1);
    ASSERT_EQ(Flying(), 1);
    gc->RestartGame(0);
    // The restart takes some time to play out; the assertion below makes sure it is over before
    // the results are read.
    Seconds(8);
    ASSERT_FALSE(gc->Restarting());
    EXPECT_EQ(Flying(), 0);
    EXPECT_FALSE(UIAdBonus::Instance->HasOffer());
    EXPECT_EQ(gc->stats.timedBonus, 0u);
}

// Of 400 taps, 100 are diamonds and 300 are drawn. Half of those, about 150, should be gold; the
// bounds of 120 and 180 leave room for chance. The rest spread over the seven power-ups.
TEST_F(TimedBonusTest, EveryFourthBonusTappedIsADiamondAndTheRestGoldHalfTheTime) {
    std::map<TimedBonusType, int> drawn;
    const double gold = gc->Gold();
    for (int i = 1; i <= 400; ++i) {
        Fly()->GrantBonus();
        const TimedBonusType type = UIAdBonus::Instance->Type();
        // The count was zeroed in SetUp and goes up once per round, so it stays in step with i.
        if (i % 4 == 0) EXPECT_EQ(type, TimedBonusType::Diamond) << i;
        else ++drawn[type];
        UIAdBonus::Instance->Close();  // closing pays nothing
        Frames(1);
    }
    EXPECT_EQ(TimedBonus::bonusGenerated, 400);
    EXPECT_EQ(drawn.count(TimedBonusType::Diamond), 0u);
    EXPECT_EQ(drawn.count(TimedBonusType::dpsExtra), 0u);
    EXPECT_EQ(drawn.size(), 8u) << "gold and all seven power-ups come up";
    EXPECT_GT(drawn[TimedBonusType::Gold], 120);
    EXPECT_LT(drawn[TimedBonusType::Gold], 180);
    EXPECT_EQ(gc->stats.timedBonus, 0u);
    EXPECT_EQ(gc->Gold(), gold);
}

// Checks the formula first, then that a reward is built from the current level and multipliers,
// and last what paying it does to gold, diamonds, the statistics and the achievement.
TEST_F(TimedBonusTest, GoldIsWhatTwentyEnemiesOfTheLevelPayAtMostFiveTimesWithTheVideo) {
    // The worked example: level 10, multiplier 1, extra-gold chance 0.01 and multiplier 1.
    EXPECT_NEAR(TimedBonus::GoldAmount(10, 1, 0.01f, 1), 2145.35, 0.005);
    EXPECT_NEAR(TimedBonus::GoldAmount(10, 2, 0.01f, 1), 2 * 2145.35, 0.01);
    gc->level = 10;
    gc->powerUpGoldMultiplier = 3;  // the power-up's gold does not raise the bonus
    const TimedBonus::Reward reward = TimedBonus::MakeReward(TimedBonusType::Gold);
    EXPECT_EQ(reward.gold, TimedBonus::GoldAmount(10, gc->goldMultiplier, game::Enemy::extraGoldChance,
                                                  game::Enemy::extraGoldMultiplier));
    for (bool video : {false, true}) {
        const double before = gc->Gold();
        TimedBonus::Pay(reward, video);
        EXPECT_DOUBLE_EQ(gc->Gold() - before, reward.gold * (video ? 5 : 1));
    }
    const int diamonds = gc->Diamond();
    TimedBonus::Pay(TimedBonus::MakeReward(TimedBonusType::Diamond), false);
    TimedBonus::Pay(TimedBonus::MakeReward(TimedBonusType::Diamond), true);
    // Only the sum is checked: one diamond for the plain payment and five with the video make 6.
    EXPECT_EQ(gc->Diamond() - diamonds, 6);
    // Two gold and two diamond payments so far; each counts once, with or without the video.
    EXPECT_EQ(gc->stats.timedBonus, 4u);

    // Each bonus taken is counted for its achievement at once: its first level comes with the bonus that
    // reaches the threshold.
    const auto kind = game::AchievementType::timedBonus;
    const double threshold = gc->achievementsController.NextThreshold(kind).ToDouble();
    // The four payments already made must not have reached the first level, or the loop below
    // would have nothing to show; the upper limit keeps that loop short.
    ASSERT_GT(threshold, 4);
    ASSERT_LT(threshold, 1000);
    while (static_cast<double>(gc->stats.timedBonus) < threshold) {
        EXPECT_EQ(gc->achievementsController.GetLevel(kind), 0) << gc->stats.timedBonus;
        TimedBonus::Pay(TimedBonus::MakeReward(TimedBonusType::Gold), false);
    }
    EXPECT_EQ(gc->achievementsController.GetLevel(kind), 1);
}

// A bonus is worth half the power-up's duration, five times that with the video, with the fraction
// dropped last: for 33 s it is 16.5, so 16, and with the video 82.5, so 82, not 5 times 16 = 80.
TEST_F(TimedBonusTest, APowerUpBonusLengthensARunOrStartsOne) {
    const struct {
        int duration, normal, video;
    } cases[] = {{30, 15, 75}, {33, 16, 82}};
    game::PowerUp& p = *game::AlliesDamage::Instance;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.duration);
        EXPECT_EQ(TimedBonus::Extension(c.duration, false), c.normal);
        EXPECT_EQ(TimedBonus::Extension(c.duration, true), c.video);
        p.duration = c.duration;
        const TimedBonus::Reward reward = TimedBonus::MakeReward(TimedBonusType::AlliesDamage);
        EXPECT_EQ(reward.powerUp, &p);
        p.Use(false, 20);
        // Two seconds into the run, so that an extension which reset the elapsed time would give a
        // different gain.
        Seconds(2);
        for (bool video : {false, true}) {
            // No frame runs between the two readings, so the whole difference comes from the
            // payment.
            const double before = DurationLeft(p);
            TimedBonus::Pay(reward, video);
            EXPECT_NEAR(DurationLeft(p) - before, video ? c.video : c.normal, 0.05);
        }
        Seconds(200);  // the run ends
        ASSERT_NE(p.state, game::PowerUp::StateName::Using);
        TimedBonus::Pay(reward, false);
        EXPECT_EQ(p.state, game::PowerUp::StateName::Using) << "a bonus starts a power-up that was not running";
        // The run started by a bonus lasts for the bonus's seconds, not the full duration: 15 s
        // and not 30 in the first case.
        EXPECT_NEAR(DurationLeft(p), c.normal, 0.05);
        // Ends this run too, so that the next case starts with the power-up idle.
        Seconds(200);
    }
}

}  // namespace
