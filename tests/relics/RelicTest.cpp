// The arithmetic of one relic: level prices, how many levels an amount pays for, the purchase of levels
// up to the limit, and the texts of the effect. No game runs here: the effects have no target.
#include "relics/Relic.h"

#include <gtest/gtest.h>

#include <vector>

#include "relics/RelicKinds.h"

using namespace game;

namespace {

std::unique_ptr<Relic> At(RelicType type, int level) {
    auto relic = RelicKinds::Create(type);
    relic->Buy();
    relic->LevelUp(level - 1, false);
    return relic;
}

}  // namespace

TEST(RelicTest, SingleLevelPricesFollowEachKindsCostFigures) {
    struct Case {
        RelicType type;
        std::vector<double> prices;  // of the single levels bought at levels 1, 2, 3, ...
    };
    const Case cases[] = {
        // The default figures: ceiling(0.5 × L^1.5).
        {RelicType::goldReward, {1, 2, 3, 4, 6, 8, 10, 12, 14, 16, 19}},
        // A constant price: any number to the power 0 is 1.
        {RelicType::tapDamage, {1, 1, 1, 1, 1, 1}},
        {RelicType::alliesDamage, {1, 1, 1}},
        // Cooldown and duration kinds: L^4.
        {RelicType::increaseGoldCooldown, {1, 16, 81, 256, 625}},
        {RelicType::autoShooterDuration, {1, 16, 81, 256, 625, 1296}},
        // Fewer enemies: (L + 1)^5, four levels up to its limit.
        {RelicType::enemiesAmount, {32, 243, 1024, 3125}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(RelicTypeName(c.type)));
        auto relic = RelicKinds::Create(c.type);
        EXPECT_EQ(relic->level, 1);
        EXPECT_EQ(relic->cost, 1) << "a new relic's cost before its purchase";
        relic->Buy();
        for (size_t i = 0; i < c.prices.size(); ++i) {
            EXPECT_EQ(relic->cost, c.prices[i]) << "at level " << relic->level;
            EXPECT_EQ(relic->SumLevelCost(1), c.prices[i]);
            relic->LevelUp(1, false);
        }
    }
    // The tap damage relic is as cheap far up as at the start.
    EXPECT_EQ(At(RelicType::tapDamage, 5000)->SumLevelCost(3), 3);
}

TEST(RelicTest, SumsAndAffordableLevels) {
    auto relic = At(RelicType::goldReward, 2);
    EXPECT_EQ(relic->SumLevelCost(3), 2 + 3 + 4);
    EXPECT_EQ(relic->SumLevelCost(0), 0);
    EXPECT_EQ(relic->SumLevelCost(-4), 0);

    const struct {
        double relicGold;
        int levels;
    } cases[] = {
        {0, 0}, {1, 0}, {2, 1}, {4, 1}, {5, 2}, {8, 2}, {9, 3}, {-1, -1},
    };
    for (const auto& c : cases) EXPECT_EQ(relic->MaxLevelUp(c.relicGold), c.levels) << c.relicGold << " relic gold";
    // Exactly the price of the next n levels buys n of them, for a run of n.
    for (int n = 1; n <= 40; ++n) {
        EXPECT_EQ(relic->MaxLevelUp(relic->SumLevelCost(n)), n);
        EXPECT_EQ(relic->MaxLevelUp(relic->SumLevelCost(n) - 1), n - 1);
    }
    // An absurd amount is counted only so far, so a panel's refresh never stalls the game.
    EXPECT_EQ(At(RelicType::tapDamage, 1)->MaxLevelUp(1e300), Relic::MaxLevelsCounted);
}

TEST(RelicTest, LevelsStopAtTheLimitAndTheCostFollowsTheNewLevel) {
    auto relic = At(RelicType::enemiesAmount, 2);
    relic->LevelUp(10, false);
    EXPECT_EQ(relic->level, 5) << "the limit lowers the amount";
    relic->LevelUp(1, false);
    EXPECT_EQ(relic->level, 5);
    EXPECT_EQ(relic->cost, relic->SumLevelCost(1));

    // A relic loaded at level 7: seven levels in, and the cost of going on from there.
    auto loaded = At(RelicType::criticalDamage, 7);
    EXPECT_EQ(loaded->level, 7);
    EXPECT_EQ(loaded->cost, 10) << "ceiling(0.5 × 7^1.5)";
    EXPECT_EQ(loaded->cost, loaded->SumLevelCost(1));

    int refreshes = 0;
    auto follow = relic->RefreshUI.Subscribe([&] { ++refreshes; });
    auto open = At(RelicType::goldReward, 1);
    auto followOpen = open->RefreshUI.Subscribe([&] { ++refreshes; });
    open->LevelUp(3, false);
    EXPECT_EQ(refreshes, 1) << "one panel refresh per purchase";
}

TEST(RelicTest, TextsShowTheEffectOfTheLevelAndOfMoreLevels) {
    const struct {
        RelicType type;
        int level;
        const char* value;
        const char* oneMore;
        const char* tenMore;
    } cases[] = {
        {RelicType::goldReward, 3, "30", "10%", "100%"},
        {RelicType::criticalChance, 7, "7", "1%", "10%"},
        {RelicType::increaseGoldCooldown, 2, "20", "10%", "100%"},
        {RelicType::tapDamage, 1, "10", "10%", "100%"},
        {RelicType::enemiesAmount, 3, "3", "1", "10"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(RelicTypeName(c.type)));
        auto relic = At(c.type, c.level);
        EXPECT_EQ(relic->valueString, c.value);
        EXPECT_EQ(relic->IncreaseValueString(1), c.oneMore);
        EXPECT_EQ(relic->IncreaseValueString(10), c.tenMore);
        EXPECT_EQ(relic->Image(), "TexturesPack/Relics/" + std::string(RelicTypeName(c.type)));
    }
    // The allies' damage relic shares its name with the allies' damage power-up.
    EXPECT_EQ(RelicKinds::Create(RelicType::alliesDamage)->name, "AlliesDamageName");
}

TEST(RelicTest, EveryKindHasItsFiguresAndOnlyTheTwelvePowerUpKindsArePoolOne) {
    int poolOne = 0;
    for (int i = 0; i < RelicTypeCount; ++i) {
        const auto type = static_cast<RelicType>(i);
        auto relic = RelicKinds::Create(type);
        ASSERT_NE(relic, nullptr);
        EXPECT_EQ(relic->relicType, type);
        EXPECT_EQ(ParseRelicType(RelicTypeName(type)), type);
        EXPECT_EQ(ParseRelicType(std::to_string(i)), type);
        const bool powerUpKind = i >= 8 && i <= 19;
        EXPECT_EQ(relic->priority, powerUpKind ? 1 : 0) << RelicTypeName(type);
        poolOne += relic->priority;
    }
    EXPECT_EQ(poolOne, 12);
    EXPECT_EQ(RelicKinds::Create(static_cast<RelicType>(22)), nullptr);
    EXPECT_EQ(RelicKinds::Create(static_cast<RelicType>(-1)), nullptr);
    EXPECT_FALSE(ParseRelicType("22").has_value());
    EXPECT_FALSE(ParseRelicType("TapDamage").has_value());
}
