#include "engine/FixedStepAccumulator.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstdint>
#include <random>
#include <stdexcept>
#include <vector>

using engine::FixedStepAccumulator;
using std::chrono::milliseconds;
using std::chrono::nanoseconds;
using std::chrono::seconds;

namespace {

constexpr int Rate = 45;
constexpr int Backlog = 15;

// Takes every due step and says how many there were.
int TakeAll(FixedStepAccumulator& steps) {
    int n = 0;
    while (steps.TakeStep()) ++n;
    return n;
}

}  // namespace

// Frames shorter and longer than a step: each frame runs only the whole steps that have come due, and
// the rest of a step waits for the next frame.
TEST(FixedStepAccumulator, RunsWholeStepsAndCarriesTheRest) {
    struct Case {
        const char* what;
        nanoseconds frame;
        std::vector<int> stepsPerFrame;
    };
    const std::vector<Case> cases = {
        // 60 Hz display: three steps in every four frames (45/60), the first frame not yet a step.
        {"60 Hz", nanoseconds(16'666'667), {0, 1, 1, 1, 0, 1, 1, 1}},
        // 125 Hz: 0.36 of a step per frame, so a step every third frame.
        {"125 Hz", milliseconds(8), {0, 0, 1, 0, 0, 1, 0, 0, 1}},
        // 50 Hz: nine steps in ten frames.
        {"50 Hz", milliseconds(20), {0, 1, 1, 1, 1, 1, 1, 1, 1, 1, 0}},
        // 25 Hz on a slow machine: 1.8 steps per frame.
        {"25 Hz", milliseconds(40), {1, 2, 2, 2, 2, 1, 2, 2, 2, 2}},
        // Exactly one step's time per frame (rounded down to a nanosecond): one step each, except where
        // the lost fractions of a nanosecond have not added up yet.
        {"one step", nanoseconds(22'222'223), {1, 1, 1, 1, 1}},
    };
    for (const Case& c : cases) {
        FixedStepAccumulator steps(Rate, Backlog);
        std::vector<int> ran;
        for (size_t i = 0; i < c.stepsPerFrame.size(); ++i) {
            steps.Add(c.frame);
            ran.push_back(TakeAll(steps));
        }
        EXPECT_EQ(ran, c.stepsPerFrame) << c.what;
        EXPECT_EQ(steps.StepsDropped(), 0) << c.what;
    }
}

TEST(FixedStepAccumulator, FractionIsThePartOfAStepCarried) {
    FixedStepAccumulator steps(Rate, Backlog);
    EXPECT_EQ(steps.Fraction(), 0.0);
    steps.Add(nanoseconds(1'000'000'000 / 90));  // half a step (less a fraction of a nanosecond)
    EXPECT_EQ(steps.Pending(), 0);
    EXPECT_NEAR(steps.Fraction(), 0.5, 1e-6);
    steps.Add(milliseconds(20));  // 0.5 + 0.9 steps
    EXPECT_EQ(steps.Pending(), 1);
    EXPECT_NEAR(steps.Fraction(), 0.4, 1e-6);
    // Nothing, or time running backwards, changes nothing.
    steps.Add(nanoseconds(0));
    steps.Add(milliseconds(-500));
    EXPECT_EQ(steps.Pending(), 1);
    EXPECT_NEAR(steps.Fraction(), 0.4, 1e-6);
}

// After a stall the game catches up at most the backlog's worth of steps; the rest of the stall is
// dropped, the part of a step carried is kept, and the frames after it run at the usual pace.
TEST(FixedStepAccumulator, CatchUpAfterAStallIsBounded) {
    struct Case {
        const char* what;
        nanoseconds stall;
        int pending;
        int64_t dropped;
    };
    const std::vector<Case> cases = {
        {"shorter than the backlog", milliseconds(200), 9, 0},              // 9.0 steps
        {"exactly the backlog", nanoseconds(15 * 1'000'000'000LL / 45 + 1), 15, 0},
        {"two seconds", seconds(2), 15, 90 - 15},
        {"an hour", seconds(3600), 15, 45 * 3600 - 15},
        // Far more than the units could hold without the whole seconds counted out first.
        {"ten years", seconds(10LL * 365 * 24 * 3600), 15, 45LL * 10 * 365 * 24 * 3600 - 15},
    };
    for (const Case& c : cases) {
        FixedStepAccumulator steps(Rate, Backlog);
        steps.Add(milliseconds(10));  // 0.45 of a step carried into the stall
        steps.Add(c.stall);
        EXPECT_EQ(steps.Pending(), c.pending) << c.what;
        EXPECT_EQ(steps.StepsDropped(), c.dropped) << c.what;
        // The fraction is the stall's own remainder plus the 0.45 before it.
        const double expected = std::fmod(0.45 + std::chrono::duration<double>(c.stall).count() * Rate, 1.0);
        EXPECT_NEAR(steps.Fraction(), expected, 1e-6) << c.what;
        EXPECT_EQ(TakeAll(steps), c.pending) << c.what;
        // Back to normal: a second of 60 Hz frames runs 45 steps, give or take the carried part.
        int after = 0;
        for (int i = 0; i < 60; ++i) {
            steps.Add(nanoseconds(16'666'667));
            after += TakeAll(steps);
        }
        EXPECT_GE(after, 44) << c.what;
        EXPECT_LE(after, 46) << c.what;
    }
}

// Steps taken, steps waiting and steps dropped always add up to the time given, rounded down to a
// whole step, over hours of uneven frames: nothing drifts.
TEST(FixedStepAccumulator, StepsFollowTheClockWithoutDrift) {
    FixedStepAccumulator steps(Rate, Backlog);
    std::mt19937_64 random(12345);
    std::uniform_int_distribution<int64_t> frame(1, 45'000'000);  // up to 45 ms, a step or two
    std::uniform_int_distribution<int> taking(0, 3);
    int64_t total = 0;
    for (int i = 0; i < 400'000; ++i) {
        const int64_t ns = frame(random);
        total += ns;
        steps.Add(nanoseconds(ns));
        // Sometimes a frame takes only some of what is due (the console stops at its step count).
        for (int k = taking(random); k > 0 && steps.TakeStep();) --k;
        ASSERT_LE(steps.Pending(), Backlog);
    }
    const int64_t due = static_cast<int64_t>((static_cast<__int128>(total) * Rate) / 1'000'000'000);
    EXPECT_EQ(steps.StepsTaken() + steps.Pending() + steps.StepsDropped(), due);

    // An hour fed in 1 ms frames gives exactly 45 steps a second, with nothing left over.
    FixedStepAccumulator exact(Rate, Backlog);
    for (int i = 0; i < 3600 * 1000; ++i) {
        exact.Add(milliseconds(1));
        TakeAll(exact);
    }
    EXPECT_EQ(exact.StepsTaken(), 45 * 3600);
    EXPECT_EQ(exact.StepsDropped(), 0);
    EXPECT_EQ(exact.Fraction(), 0.0);
}

// StepDuration is the shortest frame that runs a step, for every rate the game might use.
TEST(FixedStepAccumulator, StepDurationIsTheShortestSpanThatMakesAStepDue) {
    for (int rate : {1, 30, 45, 60, 144, 7}) {
        FixedStepAccumulator shortOfIt(rate, Backlog), enough(rate, Backlog);
        shortOfIt.Add(shortOfIt.StepDuration() - nanoseconds(1));
        enough.Add(enough.StepDuration());
        EXPECT_EQ(shortOfIt.Pending(), 0) << rate;
        EXPECT_EQ(enough.Pending(), 1) << rate;
        EXPECT_DOUBLE_EQ(enough.StepSeconds(), 1.0 / rate);
    }
}

TEST(FixedStepAccumulator, RefusesRatesAndBacklogsThatCannotStep) {
    EXPECT_THROW(FixedStepAccumulator(0, Backlog), std::invalid_argument);
    EXPECT_THROW(FixedStepAccumulator(-45, Backlog), std::invalid_argument);
    EXPECT_THROW(FixedStepAccumulator(Rate, 0), std::invalid_argument);
}
