/*
 * Buys and restores ally skills in a running game and follows what they do to allies, player, gold
 * and enemies. Some tests use the skills an ally holds from its config; others make loose ones
 * with Skill::Create, which act on the same game once applied. Apply(false) gives the effect free
 * of charge, while Apply(true) and Buy take gold. Effects pile up on shared figures until
 * GameReset, so tests that compare absolute values start from a fresh game or reset first.
 */
#include "ships/Skill.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>

#include "common/MessageSystem.h"
#include "console/FixedStepLoop.h"
#include "core/CustomDateTime.h"
#include "core/Enemy.h"
#include "core/GameController.h"
#include "scene/GameScene.h"
#include "engine/Resources.h"
#include "engine/TimeSource.h"
#include "ships/Ally.h"
#include "ships/AlliesController.h"
#include "ships/GameConfigSerializer.h"
#include "ships/Player.h"
#include "support/GameFixture.h"

using namespace game;

namespace {

// Each test starts its own game from the same seed, so levels, gold and skill effects begin at
// their starting values.
class SkillTest : public testing_support::GameFixture {
protected:
    void SetUp() override {
        StartGame(555);
        // Points into the controller, so it can be set only after StartGame and is valid as long
        // as that game is.
        allies = &gc->alliesController;
    }
    Ally& AllyAt(size_t i) { return *gc->allies[i]; }

    AlliesController* allies = nullptr;
};

}  // namespace

TEST_F(SkillTest, AnAllysSkillsFollowItsLevelTableAndPrice) {
    // Samples the start, middle and later part of the ally table, so a skill wired to the wrong
    // config row would show.
    for (size_t i : {size_t{0}, size_t{7}, size_t{19}}) {
        Ally& ally = AllyAt(i);
        const AllyConfig& config = GameConfigSerializer::allyConfig[i];
        // Asserted because the loop below indexes ten skills.
        ASSERT_EQ(ally.skills.size(), 10u);
        for (size_t j = 0; j < 10; ++j) {
            const Skill& skill = *ally.skills[j];
            SCOPED_TRACE(testing::Message() << "ally " << i << " skill " << j);
            EXPECT_EQ(skill.ally, &ally);
            EXPECT_EQ(skill.levelRequired, Ally::levelRequierd[j]);
            EXPECT_EQ(skill.skillType, config.skillConfig[j].skillType);
            EXPECT_EQ(skill.value, config.skillConfig[j].skillValue);
            EXPECT_FALSE(skill.applied);
            // The price grows by 5% for each required level, on five times the whole part of the
            // ally's base cost. The factor is widened from float, since 1.05f is not quite 1.05
            // and the power would carry that gap past the tolerance.
            const double expected = std::floor(config.baseLevelUpCost) * 5 * std::pow(static_cast<double>(1.05f), skill.levelRequired);
            EXPECT_DOUBLE_EQ(skill.cost, expected);
        }
    }
    // An ally whose first level costs 5: its first skill costs 5 x 5 x 1.05^10.
    AllyConfig cheap = GameConfigSerializer::allyConfig[0];
    // Changes a local copy, so the shared config table stays as it is for other tests.
    cheap.baseLevelUpCost = 5;
    Ally& ally = AllyAt(0);
    // Loading a config again rebuilds the ally's skills with prices from the new base cost: 25 x
    // 1.629 is about 40.7.
    ally.Load(cheap);
    EXPECT_NEAR(ally.skills[0]->cost, 40.7, 0.05);
    EXPECT_DOUBLE_EQ(ally.skills[0]->cost, 25 * std::pow(static_cast<double>(1.05f), 10));
}

TEST_F(SkillTest, EachKindHasItsKeysAndItsPictureTurnsOnWhenBought) {
    struct Case {
        SkillType type;
        const char* name;
        const char* description;
        const char* picture;
    };
    const Case cases[] = {
        {SkillType::damageMultiplier, "AllyDamageSkillName", "AllyDamageSkillDesc", "damageMultiplier"},
        {SkillType::alliesDamageMultiplier, "AlliesDamageSkillName", "AlliesDamageSkillDesc", "alliesDamageMultiplier"},
        {SkillType::alliesTapDamage, "AlliesTapDamageSkillName", "AlliesTapDamageSkillDesc", "alliesTapDamage"},
        {SkillType::tapMultiplier, "TapDamageSkillName", "TapDamageSkillDesc", "tapMultiplier"},
        {SkillType::increaseGold, "IncreaseGoldSkillName", "IncreaseGoldSkillDesc", "increaseGold"},
        {SkillType::tapCriticalChance, "CritChanceSkillName", "CritChanceSkillDesc", "tapCriticalChance"},
        {SkillType::tapCriticalDamage, "CritDamageSkillName", "CritDamageSkillDesc", "tapCriticalDamage"},
        {SkillType::extraGoldChance, "ExtraGoldChanceSkillName", "ExtraGoldChanceSkillDesc", "extraGoldChance"},
        {SkillType::extraGoldAmount, "ExtraGoldAmountSkillName", "ExtraGoldAmountSkillDesc", "extraGoldAmount"},
    };
    for (const Case& c : cases) {
        // A loose skill: it points at the ally but is not in the ally's own list, so the list's
        // configured skills do not affect the result.
        auto skill = Skill::Create(c.type, &AllyAt(0), 10, 1, 0.05f);
        ASSERT_NE(skill, nullptr);
        EXPECT_EQ(skill->skillType, c.type);
        EXPECT_EQ(skill->name, c.name);
        EXPECT_EQ(skill->description, c.description);
        EXPECT_EQ(skill->ImageName(), std::string("TexturesPack/Skills/") + c.picture + " 0");
        // The last digit of the picture name follows the applied flag, so the name has to be asked
        // for again after buying.
        skill->Apply(false);
        EXPECT_EQ(skill->ImageName(), std::string("TexturesPack/Skills/") + c.picture + " 1");
    }
}

TEST_F(SkillTest, EveryKindRaisesItsOwnFigure) {
    // Each effect from the figures of a fresh game, bought free with a value of 0.25.
    struct Case {
        SkillType type;
        // A function and not a number, because the figure must be read after the skill has been
        // applied.
        std::function<double()> figure;
        // A multiplier goes from 1 to 1.25, a chance from 0.01 to 0.26, critical damage from 1.1
        // to 1.35 and the tap share from 0 to 0.25.
        double after;  // the figure once the skill is applied (it starts as the game starts)
    };
    Ally& ally = AllyAt(1);
    ally.LevelUp(3, false);
    const Case cases[] = {
        {SkillType::damageMultiplier, [&] { return static_cast<double>(ally.damageSkillMultiplier); }, 1.25},
        {SkillType::alliesDamageMultiplier, [&] { return static_cast<double>(allies->damageSkillMultiplier); }, 1.25},
        {SkillType::alliesTapDamage, [&] { return static_cast<double>(allies->alliesTapDamageMultiplier); }, 0.25},
        {SkillType::tapMultiplier, [&] { return static_cast<double>(player->damageMultiplier); }, 1.25},
        {SkillType::increaseGold, [&] { return static_cast<double>(gc->goldMultiplier); }, 1.25},
        {SkillType::tapCriticalChance, [&] { return static_cast<double>(player->critChance); }, 0.26},
        {SkillType::tapCriticalDamage, [&] { return static_cast<double>(player->critDamage); }, 1.35},
        {SkillType::extraGoldChance, [&] { return static_cast<double>(Enemy::extraGoldChance); }, 0.26},
        {SkillType::extraGoldAmount, [&] { return static_cast<double>(Enemy::extraGoldMultiplier); }, 1.25},
    };
    for (const Case& c : cases) {
        // Effects add to shared figures, so without a reset each case would start from what
        // earlier ones left. The ally is levelled again afterwards because the reset takes its
        // levels too.
        gc->GameReset(false);
        ally.LevelUp(3, false);
        auto skill = Skill::Create(c.type, &ally, 10, 1, 0.25f);
        skill->Apply(false);
        EXPECT_NEAR(c.figure(), c.after, 1e-6) << SkillTypeName(c.type);
    }
    // The extra gold figures are static members of Enemy and outlive this game, so the last case
    // must not leave them raised.
    gc->GameReset(false);
}

TEST_F(SkillTest, AnAllysOwnDamageSkillsMultiplyAndTheFleetsAddUp) {
    Ally& a = AllyAt(0);
    Ally& b = AllyAt(4);
    a.LevelUp(5, false);
    b.LevelUp(2, false);
    // Taken after levelling and before any skill, as the base for the factors below.
    const double aDamage = a.damage;
    const double bDamage = b.damage;
    auto own1 = Skill::Create(SkillType::damageMultiplier, &a, 10, 1, 1.0f);
    auto own2 = Skill::Create(SkillType::damageMultiplier, &a, 25, 1, 0.5f);
    own1->Apply(false);
    own2->Apply(false);
    // Adding the two values would give 2.5, so 3 tells multiplying from adding.
    EXPECT_FLOAT_EQ(a.damageSkillMultiplier, 3.0f);  // (1 + 1) x (1 + 0.5)
    EXPECT_DOUBLE_EQ(a.damage, aDamage * 3);
    EXPECT_DOUBLE_EQ(b.damage, bDamage);  // another ally's own skill leaves it alone

    auto fleet1 = Skill::Create(SkillType::alliesDamageMultiplier, &b, 10, 1, 0.5f);
    auto fleet2 = Skill::Create(SkillType::alliesDamageMultiplier, &b, 25, 1, 0.5f);
    fleet1->Apply(false);
    fleet2->Apply(false);
    EXPECT_FLOAT_EQ(allies->damageSkillMultiplier, 2.0f);  // 1 + 0.5 + 0.5
    // The ally's own factor and the fleet's combine by multiplying: 3 x 2 = 6 times the base
    // damage.
    EXPECT_DOUBLE_EQ(a.damage, aDamage * 3 * 2);
    EXPECT_DOUBLE_EQ(b.damage, bDamage * 2);
    // Holds because these two are the only allies levelled here; the others add nothing to the
    // total.
    EXPECT_DOUBLE_EQ(allies->totalDps, a.GetDPS() + b.GetDPS());
    // The tap share counts the whole boosted fleet.
    auto share = Skill::Create(SkillType::alliesTapDamage, &b, 50, 1, 0.01f);
    share->Apply(false);
    EXPECT_NEAR(player->AlliesTapDamage(), allies->totalDps * static_cast<double>(0.01f), 1e-9);
}

TEST_F(SkillTest, BuyingChargesAndRedrawsRestoringIsFree) {
    Ally& ally = AllyAt(0);
    int redraws = 0;
    engine::Connection counted = ally.RefreshSkills.Subscribe([&] { ++redraws; });
    Skill& bought = *ally.skills[0];
    gc->Gold(1000);
    const double stats = gc->stats.gold;
    // Apply does not check the level: the ally is never levelled here, although this skill asks
    // for level 10. That check belongs to CanBuy and Buy.
    bought.Apply(true);
    EXPECT_TRUE(bought.applied);
    EXPECT_DOUBLE_EQ(gc->Gold(), 1000 - bought.cost);  // not a whole number in general
    EXPECT_EQ(gc->stats.gold, stats);                   // spending is not earning
    EXPECT_EQ(redraws, 1);

    Skill& restored = *ally.skills[1];
    // Restoring sets the flag and the effect but takes no gold and sends no redraw, so the counter
    // stays at 1.
    restored.Apply(false);
    EXPECT_TRUE(restored.applied);
    EXPECT_DOUBLE_EQ(gc->Gold(), 1000 - bought.cost);
    EXPECT_EQ(redraws, 1);
}

TEST_F(SkillTest, ASkillIsBoughtOnceFromItsLevelWhenTheGoldPaysForIt) {
    Ally& ally = AllyAt(0);
    Skill& skill = *ally.skills[1];  // unlocked at level 25
    ASSERT_EQ(skill.levelRequired, 25);
    struct Case {
        const char* what;
        int level;
        // A negative value means one gold less than the cost, not a multiple of it.
        double gold;  // in units of the skill's cost
        bool unlocked, inReach, bought, appliedAfter;
    };
    // In order: each case starts where the one before left the ally and the skill.
    const Case cases[] = {
        {"below its level, however rich", 24, 1e6, false, false, false, false},
        {"at its level, a unit short", 25, -1, true, false, false, false},
        {"at its level, the exact price", 25, 1, true, true, true, true},
        {"bought already: never paid twice", 30, 1e6, true, true, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // LevelUp takes the number of levels to add, so going from 24 to 25 adds 1, and a case at
        // the same level adds none.
        if (c.level > ally.level) ally.LevelUp(c.level - ally.level, false);
        const double gold = c.gold < 0 ? skill.cost - 1 : skill.cost * c.gold;
        gc->Gold(gold);
        EXPECT_EQ(skill.Unlocked(), c.unlocked);
        // InReach needs the level as well as the gold, so it is false in the first case despite
        // the riches. It ignores an earlier purchase, which is why it is true in the last case
        // where CanBuy is false.
        EXPECT_EQ(skill.InReach(gold), c.inReach);
        EXPECT_EQ(skill.CanBuy(gold), c.bought);
        // Asked after CanBuy, because a successful Buy changes the answer.
        EXPECT_EQ(skill.Buy(), c.bought);
        EXPECT_DOUBLE_EQ(gc->Gold(), c.bought ? gold - skill.cost : gold);
        EXPECT_EQ(skill.applied, c.appliedAfter);
    }
}

TEST_F(SkillTest, ATapShareBoughtBeforeAnyAllyDealsDamageWaitsForThem) {
    auto share = Skill::Create(SkillType::alliesTapDamage, &AllyAt(0), 10, 1, 0.5f);
    // With no ally dealing damage yet the share is 0.5 x 0, so the player's damage stays at 1.
    share->Apply(false);
    EXPECT_EQ(player->damage, 1);
    // The skill is not applied again: levelling an ally must by itself refresh the player's
    // damage, to 1 plus half the fleet's total.
    AllyAt(0).LevelUp(2, false);
    EXPECT_NEAR(player->AlliesTapDamage(), allies->totalDps * 0.5, 1e-9);
    EXPECT_NEAR(player->damage, 1 + allies->totalDps * 0.5, 1e-9);
}

TEST_F(SkillTest, TheResetRebuildsTheSkillsUnboughtAndClearsTheirEffects) {
    Ally& ally = AllyAt(3);
    ally.LevelUp(10, false);
    // Each kind appears once, so each figure checked at the end has been moved away from its
    // starting value.
    const SkillType kinds[] = {SkillType::damageMultiplier, SkillType::alliesDamageMultiplier, SkillType::alliesTapDamage,
                               SkillType::tapMultiplier,    SkillType::increaseGold,           SkillType::tapCriticalChance,
                               SkillType::tapCriticalDamage, SkillType::extraGoldChance,       SkillType::extraGoldAmount};
    // Owns the loose skills for the whole test. The reset rebuilds just the allies' own lists, so
    // these stay alive and keep their applied flags.
    std::vector<std::unique_ptr<Skill>> bought;
    for (SkillType k : kinds) {
        bought.push_back(Skill::Create(k, &ally, 10, 1, 0.5f));
        bought.back()->Apply(false);
    }
    ally.skills[0]->Apply(false);
    // Kept for its address only. The reset replaces the skill it points to, so it must not be read
    // through afterwards.
    const Skill* before = ally.skills[0].get();
    gc->GameReset(false);
    EXPECT_NE(ally.skills[0].get(), before);
    EXPECT_FALSE(ally.skills[0]->applied);
    EXPECT_EQ(ally.damageSkillMultiplier, 1);
    EXPECT_EQ(allies->damageSkillMultiplier, 1);
    EXPECT_EQ(allies->alliesTapDamageMultiplier, 0);
    EXPECT_EQ(player->damageMultiplier, 1);
    EXPECT_FLOAT_EQ(player->critChance, 0.01f);
    EXPECT_FLOAT_EQ(player->critDamage, 1.1f);
    EXPECT_EQ(gc->goldMultiplier, 1);
    // These two are static, so they return to their start only because the reset sets them.
    EXPECT_FLOAT_EQ(Enemy::extraGoldChance, 0.01f);
    EXPECT_EQ(Enemy::extraGoldMultiplier, 1);
}
