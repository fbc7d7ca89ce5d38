/*
 * Tests the engine's random generator through its static interface. InitState seeds one shared
 * state, and the draws that follow, whether raw bits, integers or reals, come from it. That state
 * outlives a test, so each test seeds it before drawing and does not depend on the order in which
 * tests run. Integer ranges leave out their upper bound, while real ranges can give both of
 * theirs.
 */
#include "engine/Random.h"

#include <gtest/gtest.h>

#include <climits>
#include <map>
#include <vector>

using engine::Random;

namespace {

// Reseeds on each call, so two calls inside one expectation cannot disturb each other, whichever
// is evaluated first.
std::vector<uint32_t> Draws(int32_t seed, int count) {
    Random::InitState(seed);
    std::vector<uint32_t> values;
    for (int i = 0; i < count; ++i) values.push_back(Random::NextUInt());
    return values;
}

}  // namespace

TEST(Random, SameSeedSameSequenceOnEveryMachine) {
    // First draws of xoshiro128** seeded through splitmix64, from a separate reference implementation.
    EXPECT_EQ(Draws(42, 5), (std::vector<uint32_t>{1776835114u, 4165204688u, 17111135u, 2317295270u, 2792088233u}));
    EXPECT_EQ(Draws(-7, 5), (std::vector<uint32_t>{2770651774u, 585381616u, 711422325u, 2297772603u, 2628463860u}));

    EXPECT_EQ(Draws(7, 200), Draws(7, 200));
    EXPECT_NE(Draws(7, 20), Draws(8, 20));

    // Reseeding in the middle of a sequence starts it over, whatever was drawn before.
    Random::InitState(99);
    const int32_t first = Random::Range(0, 1000);
    const float second = Random::Value();
    for (int i = 0; i < 17; ++i) Random::NextUInt();
    Random::InitState(99);
    EXPECT_EQ(Random::Range(0, 1000), first);
    EXPECT_EQ(Random::Value(), second);
}

TEST(Random, IntegerRangesExcludeTheUpperBound) {
    Random::InitState(1);
    struct Case {
        int32_t min, max;
    };
    // The last two ranges touch the ends of int32_t, where computing past a bound would overflow.
    // No range holds more than 4 values, so 2000 draws are ample to reach each of them.
    const Case cases[] = {{0, 3}, {-2, 2}, {10, 11}, {INT_MAX - 2, INT_MAX}, {INT_MIN, INT_MIN + 3}};
    for (const Case& c : cases) {
        std::map<int32_t, int> seen;
        for (int i = 0; i < 2000; ++i) {
            const int32_t v = Random::Range(c.min, c.max);
            ASSERT_GE(v, c.min);
            ASSERT_LT(v, c.max);
            ++seen[v];
        }
        EXPECT_EQ(seen.size(), size_t(int64_t(c.max) - c.min)) << c.min << ".." << c.max;  // every value reached
    }
    // This range holds 2^32 - 1 values, a width that fits uint32_t but not int32_t.
    for (int i = 0; i < 1000; ++i) {
        const int32_t v = Random::Range(INT_MIN, INT_MAX);
        ASSERT_LT(v, INT_MAX);
    }
}

TEST(Random, EmptyIntegerRangeGivesTheMinimum) {
    Random::InitState(3);
    EXPECT_EQ(Random::Range(5, 5), 5);
    EXPECT_EQ(Random::Range(5, 4), 5);
    EXPECT_EQ(Random::Range(INT_MAX, INT_MIN), INT_MAX);
}

TEST(Random, IntegerDrawsAreEven) {
    Random::InitState(12345);
    int counts[10] = {};
    const int draws = 100'000;
    for (int i = 0; i < draws; ++i) ++counts[Random::Range(0, 10)];
    for (int c : counts) {
        // Each digit is expected 10000 times with a standard deviation of about 95, so the limits
        // of 9500 and 10500 lie more than five deviations away.
        EXPECT_GT(c, draws / 10 * 95 / 100);
        EXPECT_LT(c, draws / 10 * 105 / 100);
    }
}

TEST(Random, RealRangesReachBothBoundsExactly) {
    // Seed 621 happens to draw the lowest 24-bit value early and the highest within a few hundred
    // thousand draws; find where, then replay those draws as real numbers.
    Random::InitState(621);
    int64_t lowAt = -1, highAt = -1;
    for (int64_t i = 0; i < 1'000'000 && (lowAt < 0 || highAt < 0); ++i) {
        // The shift keeps the top 24 bits, 0 to 0xFFFFFF. The replay works only while a real draw
        // uses up one NextUInt and is made from these same bits.
        const uint32_t top = Random::NextUInt() >> 8;
        if (top == 0 && lowAt < 0) lowAt = i;
        if (top == 0xFFFFFF && highAt < 0) highAt = i;
    }
    ASSERT_GE(lowAt, 0);
    ASSERT_GE(highAt, 0);

    // Reseeding and skipping index draws leaves the generator just before the recorded one.
    auto drawAt = [](int64_t index, float min, float max) {
        Random::InitState(621);
        for (int64_t i = 0; i < index; ++i) Random::NextUInt();
        return Random::Range(min, max);
    };
    auto valueAt = [](int64_t index) {
        Random::InitState(621);
        for (int64_t i = 0; i < index; ++i) Random::NextUInt();
        return Random::Value();
    };
    EXPECT_EQ(valueAt(lowAt), 0.0f);
    EXPECT_EQ(valueAt(highAt), 1.0f);
    EXPECT_EQ(drawAt(lowAt, 0.03f, 0.07f), 0.03f);
    EXPECT_EQ(drawAt(highAt, 0.03f, 0.07f), 0.07f);
    // Here min + (max - min) in float gives 0, because 3.5 is lost beside 1e30. Reaching 3.5
    // exactly takes more than that formula.
    EXPECT_EQ(drawAt(lowAt, -1e30f, 3.5f), -1e30f);
    EXPECT_EQ(drawAt(highAt, -1e30f, 3.5f), 3.5f);
}

TEST(Random, RealDrawsStayInsideTheirBounds) {
    Random::InitState(5);
    for (int i = 0; i < 20'000; ++i) {
        const float v = Random::Value();
        ASSERT_GE(v, 0.0f);
        ASSERT_LE(v, 1.0f);
        const float r = Random::Range(0.03f, 0.07f);
        ASSERT_GE(r, 0.03f);
        ASSERT_LE(r, 0.07f);
    }
    EXPECT_EQ(Random::Range(2.5f, 2.5f), 2.5f);
}
