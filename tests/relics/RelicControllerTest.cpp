// The market without a running game: the price of a new relic, the two-pool draw of the offer, the
// refreshes and the rebuild from a save.
#include "relics/RelicController.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>

#include "engine/Random.h"

using namespace game;

namespace {

// Buys (free of charge) every kind but the ones kept available.
void KeepOnly(RelicController& relics, const std::set<RelicType>& kept) {
    // Works on a new controller, where all 22 kinds are still available. MoveRelic takes a relic
    // over to the bought ones without touching relic gold, so a case can be set up with no game
    // running.
    for (int i = 0; i < RelicTypeCount; ++i) {
        const auto type = static_cast<RelicType>(i);
        if (!kept.count(type)) relics.MoveRelic(relics.Available(type));
    }
}

}  // namespace

TEST(RelicControllerTest, ANewRelicCostsWhatTheNumberOwnedSays) {
    // The figures follow n × 1.5^n rounded up: two owned give 2 × 2.25 = 4.5, so 5, and three give
    // 3 × 3.375 = 10.125, so 11. None owned is the exception: the product would be 0, yet the
    // first relic costs 1.
    const int prices[] = {1, 2, 5, 11, 21, 38, 69, 120, 206, 346, 577, 952, 1557, 2531, 4088, 6569};
    for (int owned = 0; owned < static_cast<int>(std::size(prices)); ++owned)
        EXPECT_EQ(RelicController::NewRelicCost(owned), prices[owned]) << owned << " owned";
    // Twenty-one owned is the highest count at which a relic can still be bought, as there are 22
    // kinds.
    EXPECT_EQ(RelicController::NewRelicCost(21), 104746) << "21 × 1.5^21 = 104745.59 in single precision, rounded up";

    RelicController relics;
    EXPECT_EQ(relics.GetNewRelicCost(), 1);
    relics.MoveRelic(relics.Available(RelicType::tapDamage));
    relics.MoveRelic(relics.Available(RelicType::goldReward));
    // The price comes from the number of relics bought, not from their kinds or levels: two moved
    // relics give the third price of the table above.
    EXPECT_EQ(relics.GetNewRelicCost(), 5);
    EXPECT_EQ(relics.relicsBought.size(), 2u);
    EXPECT_EQ(relics.relicsAvailable.size(), 20u);
}

TEST(RelicControllerTest, TheOfferTakesTwoPlainRelicsThenPowerUpRelics) {
    RelicController relics;
    for (int seed = 1; seed <= 40; ++seed) {
        // Seeding right before each draw makes it repeatable, so a failure at one seed comes back
        // on the next run.
        engine::Random::InitState(seed);
        relics.RandomizeRelicsToBuy();
        const auto& offer = *relics.relicsToBuy;
        ASSERT_EQ(offer.size(), 4u);
        EXPECT_EQ(offer[0]->priority, 0);
        EXPECT_EQ(offer[1]->priority, 0);
        EXPECT_EQ(offer[2]->priority, 1);
        EXPECT_EQ(offer[3]->priority, 1);
        // A set drops duplicates, so it keeps four entries only if no relic was drawn twice.
        EXPECT_EQ(std::set<Relic*>(offer.begin(), offer.end()).size(), 4u) << "distinct relics";
        // The offer points at the relics that are still available. Drawing moves nothing, which is
        // why one controller can serve all the seeds here.
        for (Relic* r : offer) EXPECT_EQ(relics.Available(r->relicType), r);
    }
    // Every available kind turns up in some draw.
    std::set<RelicType> seen;
    // A draw shows two of the twelve power-up kinds, so six draws are the least that could show
    // them all; 400 leave ample room for repeats.
    for (int seed = 1; seed <= 400; ++seed) {
        engine::Random::InitState(seed);
        relics.RandomizeRelicsToBuy();
        for (Relic* r : *relics.relicsToBuy) seen.insert(r->relicType);
    }
    EXPECT_EQ(seen.size(), static_cast<size_t>(RelicTypeCount));
}

// Plain relics also fill places that the power-up pool cannot: six plain ones alone give a full
// offer of four. It does not work the other way in the first case, where one plain relic and two
// power-up relics simply make three.
TEST(RelicControllerTest, ShortPoolsFillTheOfferAsFarAsTheyGo) {
    const struct {
        const char* what;
        std::set<RelicType> kept;
        size_t size;
    } cases[] = {
        {"one plain and two power-up relics: all three, the plain one first",
         {RelicType::criticalDamage, RelicType::autoShooterCooldown, RelicType::increaseGoldDuration}, 3},
        {"six plain relics only: four of them",
         {RelicType::tapDamage, RelicType::goldReward, RelicType::criticalChance, RelicType::criticalDamage,
          RelicType::extraGoldChance, RelicType::extraGoldAmount},
         4},
        {"three plain relics and no other: all three", {RelicType::tapDamage, RelicType::goldReward, RelicType::alliesDamage}, 3},
        {"power-up relics only", {RelicType::autoShooterDuration, RelicType::increaseGoldCooldown}, 2},
        {"nothing left", {}, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        RelicController relics;
        // Each case needs its own controller, because KeepOnly can only take relics away.
        KeepOnly(relics, c.kept);
        engine::Random::InitState(9);
        // RandomizeRelicsToBuy is not called here: reading the offer must itself yield one that
        // fits the pools as KeepOnly left them, down to an empty list.
        const auto& offer = relics.GetRelicsToBuy();
        ASSERT_EQ(offer.size(), c.size);
        EXPECT_EQ(std::set<Relic*>(offer.begin(), offer.end()).size(), c.size);
        for (Relic* r : offer) EXPECT_TRUE(c.kept.count(r->relicType));
        // Plain relics come first in the offer.
        EXPECT_TRUE(std::is_sorted(offer.begin(), offer.end(), [](Relic* a, Relic* b) { return a->priority < b->priority; }));
    }
}

TEST(RelicControllerTest, ARefreshIsSpentOnANewOfferAndNoneLeftChangesNothing) {
    RelicController relics;
    std::vector<int> told;
    // The setter and the spending of a refresh both report the new count through this action, so
    // the list records each change in order.
    auto follow = relics.RefreshesChangeAction.Subscribe([&](int n) { told.push_back(n); });
    // A copy, so that the comparison below still has the old offer if the controller changes its
    // list in place.
    const std::vector<Relic*> first = relics.GetRelicsToBuy();
    // A new controller has no refreshes, so this must return without a report and without a new
    // draw.
    relics.RefreshRelicsToBuy();
    EXPECT_TRUE(told.empty());
    EXPECT_EQ(relics.GetRelicsToBuy(), first);

    relics.AvailableRefreshes(2);
    engine::Random::InitState(77);
    relics.RefreshRelicsToBuy();
    EXPECT_EQ(relics.AvailableRefreshes(), 1);
    // The 2 comes from setting the count, the 1 from the refresh that was spent.
    EXPECT_EQ(told, (std::vector<int>{2, 1}));
    EXPECT_EQ(relics.GetRelicsToBuy().size(), 4u);
}

TEST(RelicControllerTest, WithoutRelicGoldAPurchaseIsRefused) {
    // No game runs, so there is no relic gold at all: the cheapest relic is already too dear.
    RelicController relics;
    int bought = 0;
    auto follow = relics.RelicBoughtAction.Subscribe([&] { ++bought; });
    const std::vector<Relic*> offer = relics.GetRelicsToBuy();
    // A refusal must leave no trace: no action fired, nothing moved to the bought relics and the
    // same offer still standing.
    EXPECT_FALSE(relics.Buy(offer[0]));
    EXPECT_EQ(bought, 0);
    EXPECT_EQ(relics.relicsBought.size(), 0u);
    EXPECT_EQ(relics.GetRelicsToBuy(), offer);
    EXPECT_FALSE(relics.Buy(nullptr));
}

TEST(RelicControllerTest, LoadBuysTheSavedRelicsAgainAtTheirLevelsWithTheSavedOffer) {
    RelicController relics;
    relics.MoveRelic(relics.Available(RelicType::tapDamage));
    Relic* old = relics.Bought(RelicType::tapDamage);
    relics.AvailableRefreshes(3);

    relics.Load({{RelicType::goldReward, 7}, {RelicType::enemiesAmount, 2}},
                {RelicType::increaseGoldCooldown, RelicType::criticalChance, RelicType::autoShooterDuration});
    EXPECT_EQ(relics.Bought(RelicType::tapDamage), nullptr) << "the state before the load is gone";
    ASSERT_NE(relics.Available(RelicType::tapDamage), nullptr);
    EXPECT_NE(relics.Available(RelicType::tapDamage), old);
    Relic* gold = relics.Bought(RelicType::goldReward);
    ASSERT_NE(gold, nullptr);
    EXPECT_EQ(gold->level, 7);
    // The cost after a load is the price of the next level, from 7 to 8: 0.5 × 7^1.5 = 9.26,
    // rounded up to 10.
    EXPECT_EQ(gold->cost, gold->SumLevelCost(1));
    // Ten percent a level, seven levels in.
    EXPECT_EQ(gold->valueString, "70");
    EXPECT_EQ(relics.Bought(RelicType::enemiesAmount)->level, 2);
    EXPECT_EQ(relics.relicsBought.size(), 2u);
    EXPECT_EQ(relics.relicsAvailable.size(), 20u);
    std::vector<RelicType> offer;
    for (Relic* r : relics.GetRelicsToBuy()) offer.push_back(r->relicType);
    // The saved offer is taken as it stands: a power-up relic stays ahead of the plain one, and
    // three relics are not topped up to four.
    EXPECT_EQ(offer, (std::vector<RelicType>{RelicType::increaseGoldCooldown, RelicType::criticalChance, RelicType::autoShooterDuration}));
    EXPECT_EQ(relics.AvailableRefreshes(), 3) << "the refreshes are the save's to set";

    // A save without an offer leaves a fresh one to be drawn from what is available.
    relics.Load({{RelicType::goldReward, 1}}, {});
    // The gold relic is bought again by this load, so it must not turn up in the new offer.
    for (Relic* r : relics.GetRelicsToBuy()) EXPECT_EQ(relics.Available(r->relicType), r);
}
