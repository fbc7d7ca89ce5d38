/*
 * Checks how prices, affordable purchases and damage follow from a ship's level, on a bare Player
 * with no game running. SumLevelCost prices a block of levels as one series, and the counts of
 * affordable levels are held against it. Growth factors are floats widened to double, so expected
 * values are worked out with the same widening.
 */
#include "ships/BaseShip.h"

#include <gtest/gtest.h>

#include "ships/Player.h"

using game::BaseShip;
using game::Player;

TEST(BaseShipTest, SumLevelCostFloorsTheSeriesOnce) {
    struct Case {
        float percent;
        int levels;
        double initialCost;
        double expected;
    };
    // For ten levels from 5 the series is 5 * (1.11^10 - 1) / 0.11 = 83.6, floored to 83.
    const Case cases[] = {
        {1.11f, 1, 5, 5}, {1.11f, 10, 5, 83}, {1.11f, 100, 5, 1548327}, {1.11f, 0, 5, 0},
        {1.05f, 0, 1234.5, 0}, {1.11f, 11, 5, 97}, {1.11f, 12, 5, 113},
    };
    for (const Case& c : cases)
        EXPECT_EQ(BaseShip::SumLevelCost(c.percent, c.levels, c.initialCost), c.expected)
            << c.percent << " x" << c.levels << " from " << c.initialCost;
    // Ten levels bought one by one cost less than at once: single prices are floored one by one.
    Player ship;
    // The floored prices are 5, 5, 6, 6, 7, 8, 9, 10, 11 and 12, together 79 against 83.
    double oneByOne = 0;
    double base = 5;
    for (int i = 0; i < 10; ++i) {
        oneByOne += std::floor(base);
        base *= static_cast<double>(1.11f);
    }
    EXPECT_EQ(oneByOne, 79);
}

TEST(BaseShipTest, MaxLevelUpIsTheLargestAffordablePurchase) {
    Player ship;  // level 1: price 5, growth 1.11
    ASSERT_EQ(ship.levelUpCost, 5);
    // With 97 gold the answer is 10, although 11 levels cost 97 once floored: the unfloored sum is
    // 97.8.
    const std::pair<double, int> cases[] = {{100, 11}, {4, 0}, {5, 1}, {0, 0}, {96.9, 10}, {97, 10}};
    for (auto [gold, levels] : cases) {
        EXPECT_EQ(ship.MaxLevelUp(gold), levels) << gold;
        EXPECT_LE(BaseShip::SumLevelCost(ship.levelUpPercent, ship.MaxLevelUp(gold), ship.levelUpCost), gold);
    }
}

TEST(BaseShipTest, APurchaseIsAllowedUpToWhatTheGoldPaysFor) {
    Player ship;  // level 1: price 5, growth 1.11; 10 levels cost 83, 11 cost 97, 12 cost 113
    EXPECT_FALSE(ship.AtEvolution());  // the player's ship never evolves
    struct Case {
        int most;
        double gold;
        int levels;
    };
    // 97 pays for 11 levels to the unit, where the logarithm's count says 10.
    const Case cases[] = {{10, 1e9, 10}, {100, 100, 11}, {100, 97, 11}, {100, 96.9, 10}, {10, 96.9, 10},
                          {10, 82, 9},   {1, 5, 1},      {10, 5, 1},    {10, 4.9, 0},   {0, 1e9, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "up to " << c.most << " with " << c.gold);
        EXPECT_EQ(ship.AffordableLevels(c.most, c.gold), c.levels);
        // Zero is left out because CanBuyLevels refuses an empty purchase, whatever the gold.
        if (c.levels > 0) {
            EXPECT_TRUE(ship.CanBuyLevels(c.levels, c.gold));
            EXPECT_LE(BaseShip::SumLevelCost(ship.levelUpPercent, c.levels, ship.levelUpCost), c.gold);
        }
        // Below the cap, gold is the limit, so one more level must be refused. At the cap the gold
        // may well pay for more, as 1e9 does.
        if (c.levels < c.most) {
            EXPECT_FALSE(ship.CanBuyLevels(c.levels + 1, c.gold));
        }
    }
    EXPECT_FALSE(ship.CanBuyLevels(0, 1e9));
}

TEST(PlayerTest, DamageStepsAddOneBelowFifteenThenMultiply) {
    Player ship;
    EXPECT_EQ(ship.damage, 1);
    EXPECT_EQ(ship.GetLevelDPSIncrease(1), 1);
    ship.LevelUp(13, false);  // level 14
    EXPECT_EQ(ship.baseDamage, 14);
    ship.LevelUp(3, false);  // 14 -> 17: one addition, then two multiplications
    // From 14 the steps give 15, then 16.2, then about 17.5.
    const double f = static_cast<double>(1.08f);
    EXPECT_DOUBLE_EQ(ship.baseDamage, 15 * f * f);
    EXPECT_EQ(ship.level, 17);

    Player at15;
    at15.LevelUp(14, false);
    EXPECT_EQ(at15.damage, 15);
    // The next step multiplies, so the gain is 15 * 0.08 = 1.2; the tolerance covers 1.08f not
    // being exactly 1.08.
    EXPECT_NEAR(at15.GetLevelDPSIncrease(1), 1.2, 1e-6);
}

TEST(PlayerTest, UnchargedPurchaseNeedsNoGoldAndPricesFollowTheLevel) {
    Player ship;
    // The floored values of 5, 5.55, 6.16, 6.84 and 7.59. The fraction has to be carried between
    // levels: growing the floored price would stay at 5 for good.
    const double prices[] = {5, 5, 6, 6, 7};
    for (double price : prices) {
        EXPECT_EQ(ship.levelUpCost, price) << "level " << ship.level;
        ship.LevelUp(1, false);
    }
    int calls = 0;
    engine::Connection counted = ship.LevelUpAction.Subscribe([&] { ++calls; });
    ship.LevelUp(5, false);
    EXPECT_EQ(calls, 1);  // once per call, whatever the amount
}

TEST(PlayerTest, RestartReturnsToTheStartingFigures) {
    Player ship;
    // Level, multiplier and critical chance are all moved first; a damage of 1 afterwards needs
    // both the base damage and the multiplier reset.
    ship.LevelUp(40, false);
    ship.DamageMultiplier(3);
    ship.BonusCritChance(0.5f);
    ship.Restart();
    EXPECT_EQ(ship.level, 1);
    EXPECT_EQ(ship.damage, 1);
    EXPECT_EQ(ship.levelUpCost, 5);
    EXPECT_FLOAT_EQ(ship.critChance, 0.01f);
    EXPECT_FLOAT_EQ(ship.critDamage, 1.1f);
}
