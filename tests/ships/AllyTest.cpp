#include "ships/Ally.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

#include "common/MessageSystem.h"
#include "console/FixedStepLoop.h"
#include "core/CustomDateTime.h"
#include "core/Enemy.h"
#include "core/GameController.h"
#include "scene/GameScene.h"
#include "engine/Resources.h"
#include "engine/TimeSource.h"
#include "presentation/SoundController.h"
#include "ships/AlliesController.h"
#include "ships/GameConfigSerializer.h"
#include "ships/Player.h"
#include "support/GameFixture.h"
#include "ships/ShotParticleController.h"

using namespace game;

namespace {

const double P = static_cast<double>(1.05f);  // the allies' price growth, widened as the game widens it

AllyConfig MakeConfig(double baseDamage, double baseLevelUpCost, float shotsPerSecond = 1) {
    AllyConfig c;
    c.shipIndex = 7;
    c.baseDamage = baseDamage;
    c.imageSpritePath = "TexturesPack/Allies/Ally7";
    c.baseLevelUpCost = baseLevelUpCost;
    c.shotsPerSecond = shotsPerSecond;
    for (int i = 0; i < 10; ++i) c.skillConfig.push_back({0.5f, static_cast<SkillType>(i % SkillTypeCount)});
    return c;
}

// The whole game in-process, with the allies at hand.
class AllyGameTest : public testing_support::GameFixture {
protected:
    void SetUp() override {
        StartGame(4321);
        allies = &gc->alliesController;
        ASSERT_EQ(gc->allies.size(), 20u);
        // Taps and ally hits in these tests are never critical.
        player->baseCritChance = 0;
        player->RecalculateCritChance();
    }
    Ally& AllyAt(size_t i) { return *gc->allies[i]; }
    // Keeps the current enemy alive whatever hits it.
    void Armour() { gc->enemy()->hitPoints = gc->enemy()->maxHitPoints = 1e15; }

    AlliesController* allies = nullptr;
};

}  // namespace

// ---------------------------------------------------------------------------------------------------
// Levels, prices and evolution (an ally on its own, no game running)

TEST(AllyTest, LevelZeroIsUnboughtAndDealsNothing) {
    AlliesController owner;
    Ally ally;
    owner.AddAlly(&ally);
    ally.Load(MakeConfig(12, 49.9));
    EXPECT_EQ(ally.level, 0);
    EXPECT_FALSE(ally.Active());
    EXPECT_EQ(ally.damage, 0);
    EXPECT_EQ(ally.GetDPS(), 0);
    EXPECT_EQ(ally.GetOfflineDPS(), 0);
    EXPECT_EQ(ally.levelUpCost, 49);
    EXPECT_EQ(ally.evolveLevelUp, 1000);
    EXPECT_EQ(ally.shipName, "AllyName7");
    EXPECT_EQ(ally.imageSprite, "TexturesPack/Allies/Ally7");
    EXPECT_EQ(ally.skills.size(), 10u);
    // Buying no levels does not buy the ally.
    ally.LevelUp(0, false);
    EXPECT_FALSE(ally.Active());
    ally.LevelUp(1, false);
    EXPECT_TRUE(ally.Active());
    EXPECT_EQ(ally.damage, 12);
}

TEST(AllyTest, EveryThousandLevelsTheAllyEvolves) {
    const double base = 12;
    const double cost = 100;
    struct Case {
        int level;
        int levelMultiplier;
        double evolveMultiplier;
        bool evolutionPrice;  // the next level is the evolution, at five times the price
        int evolveLevelUp;
    };
    const Case cases[] = {
        {1, 1, 1, false, 1000},       {999, 999, 1, false, 1000},  {1000, 1000, 1, true, 2000},
        {1001, 1, 1e15, false, 2000}, {1999, 999, 1e15, false, 2000}, {2000, 1000, 1e15, true, 3000},
        {2001, 1, 1e30, false, 3000},
    };
    for (const Case& c : cases) {
        for (bool stepwise : {false, true}) {
            AlliesController owner;
            Ally ally;
            owner.AddAlly(&ally);
            ally.Load(MakeConfig(base, cost));
            // The same level reached in one purchase or in two must give the same figures.
            if (stepwise) {
                ally.LevelUp(c.level - 1, false);
                ally.LevelUp(1, false);
            } else {
                ally.LevelUp(c.level, false);
            }
            SCOPED_TRACE(testing::Message() << "level " << c.level << (stepwise ? " stepwise" : " at once"));
            EXPECT_EQ(ally.level, c.level);
            EXPECT_EQ(ally.levelMultiplier, c.levelMultiplier);
            EXPECT_EQ(ally.evolveMultiplier, c.evolveMultiplier);
            EXPECT_EQ(ally.evolveLevelUp, c.evolveLevelUp);
            EXPECT_NEAR(ally.baseLevelUpCost, cost * std::pow(P, c.level), cost * std::pow(P, c.level) * 1e-12);
            const double normal = std::floor(ally.baseLevelUpCost);
            EXPECT_EQ(ally.levelUpCost, c.evolutionPrice ? 5 * normal : normal);
            EXPECT_DOUBLE_EQ(ally.damage, base * c.levelMultiplier * c.evolveMultiplier);
        }
    }
}

TEST(AllyTest, APurchaseStopsAtTheNextEvolutionWhichIsBoughtAlone) {
    struct Case {
        int level;
        bool atEvolution;
        int mostAtOnce;
        int affordable100;  // of 100 levels asked for, with all the gold in the game
    };
    const Case cases[] = {
        {0, false, 1000, 100},  // the first level buys the ship; more may come with it
        {1, false, 999, 100},   {950, false, 50, 50}, {999, false, 1, 1},
        {1000, true, 1, 1},     {1001, false, 999, 100}, {2000, true, 1, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "level " << c.level);
        AlliesController owner;
        Ally ally;
        owner.AddAlly(&ally);
        ally.Load(MakeConfig(12, 100));
        ally.LevelUp(c.level, false);
        EXPECT_EQ(ally.AtEvolution(), c.atEvolution);
        EXPECT_EQ(ally.MostLevelsAtOnce(), c.mostAtOnce);
        EXPECT_EQ(ally.AffordableLevels(100, 1e300), c.affordable100);
        EXPECT_TRUE(ally.CanBuyLevels(c.mostAtOnce, 1e300));
        EXPECT_FALSE(ally.CanBuyLevels(c.mostAtOnce + 1, 1e300));
        // One level is bought exactly when its shown price is within the gold.
        EXPECT_TRUE(ally.CanBuyLevels(1, ally.levelUpCost));
        const double justShort = ally.levelUpCost * 0.999;  // prices here run far past a unit's precision
        EXPECT_FALSE(ally.CanBuyLevels(1, justShort));
        EXPECT_EQ(ally.AffordableLevels(100, justShort), 0);
    }
}

TEST(AllyTest, TheEvolutionJumpsTheDamageByTenToTheFifteenth) {
    AlliesController owner;
    Ally ally;
    owner.AddAlly(&ally);
    ally.Load(MakeConfig(3, 10));
    ally.LevelUp(1000, false);
    const double strongest = ally.damage;
    EXPECT_DOUBLE_EQ(strongest, 3 * 1000.0);
    // Within an evolution the gain is linear; the preview does not see the evolution coming.
    EXPECT_DOUBLE_EQ(ally.GetLevelDPSIncrease(2), 2 * 3.0);
    ally.LevelUp(1, false);
    EXPECT_DOUBLE_EQ(ally.damage, 3 * 1e15);
    EXPECT_DOUBLE_EQ(ally.damage / strongest, 1e15 / 1000);
    EXPECT_DOUBLE_EQ(ally.GetLevelDPSIncrease(1), 3 * 1e15);
}

// ---------------------------------------------------------------------------------------------------
// Sound ranking

TEST(AllyTest, TheStrongestAlliesAreHeardAndTheRestFallSilent) {
    AlliesController owner;
    std::vector<std::unique_ptr<Ally>> ships;
    // Eight allies, added weakest first but ranked by share; the last one is never bought.
    for (int i = 0; i < 8; ++i) {
        ships.push_back(std::make_unique<Ally>());
        owner.AddAlly(ships.back().get());
        ships.back()->Load(MakeConfig(1 + i, 10));
    }
    ships[7]->soundVolume = 0.77f;
    for (int i = 0; i < 7; ++i) ships[static_cast<size_t>(i)]->LevelUp(1, false);  // each purchase re-ranks
    ASSERT_FALSE(ships[7]->Active());

    const float expected[7] = {0.0f, 2.9802322e-8f, 0.2f, 0.4f, 0.6f, 0.8f, 1.0f};  // weakest to strongest
    for (int i = 0; i < 7; ++i) EXPECT_NEAR(ships[static_cast<size_t>(i)]->soundVolume, expected[i], 2e-7) << "ally " << i;
    EXPECT_GT(ships[1]->soundVolume, 0.0f);  // the sixth keeps a residue just above silence
    EXPECT_EQ(ships[0]->soundVolume, 0.0f);
    EXPECT_EQ(ships[7]->soundVolume, 0.77f);  // an inactive ally is not ranked
    double shares = 0;
    for (auto& s : ships) shares += s->dmgPercent;
    EXPECT_NEAR(shares, 1.0, 1e-6);
    EXPECT_NEAR(ships[6]->dmgPercent, 7.0 / 28.0, 1e-6);

    // A floor keeps the weaker ones audible; a new leader takes the full volume.
    owner.minSoundAttenuation = 0.3f;
    ships[0]->LevelUp(99, false);  // now 100 x 1, the strongest
    EXPECT_EQ(ships[0]->soundVolume, 1.0f);
    EXPECT_NEAR(ships[6]->soundVolume, 0.8f, 1e-6);
    EXPECT_NEAR(ships[2]->soundVolume, 0.3f, 1e-6);
    EXPECT_NEAR(ships[1]->soundVolume, 0.3f, 1e-6);
}

TEST(AllyTest, RankingBeforeAnyDamageLeavesNoShareUndefined) {
    AlliesController owner;
    Ally a, b;
    owner.AddAlly(&a);
    owner.AddAlly(&b);
    a.Load(MakeConfig(1, 10));
    b.Load(MakeConfig(1, 10));
    owner.AttenuateSounds();  // total 0: no division by it
    EXPECT_EQ(a.dmgPercent, 0.0f);
    EXPECT_EQ(b.dmgPercent, 0.0f);
}

// ---------------------------------------------------------------------------------------------------
// In the running game

TEST_F(AllyGameTest, TheConfigurationMakesTwentyHiddenAlliesInTheFormation) {
    engine::Node* formation = scene.root->Find("Camera Rig/Allies");
    ASSERT_NE(formation, nullptr);
    EXPECT_EQ(formation->ChildCount(), 20u);
    for (size_t i = 0; i < gc->allies.size(); ++i) {
        Ally& ally = AllyAt(i);
        SCOPED_TRACE(ally.shipName);
        EXPECT_EQ(ally.node->Parent(), formation);
        EXPECT_FALSE(ally.node->ActiveSelf());
        EXPECT_EQ(ally.shipName, "AllyName" + std::to_string(i + 1));
        EXPECT_EQ(ally.audioShot, "allyShot" + std::to_string(i % 4 + 1));
        ASSERT_NE(ally.shootParticle, nullptr);
        EXPECT_GT(ally.shootParticle->hitTime, 0);
        EXPECT_EQ(ally.baseDamage, GameConfigSerializer::allyConfig[i].baseDamage);
        EXPECT_EQ(ally.levelUpCost, std::floor(GameConfigSerializer::allyConfig[i].baseLevelUpCost));
    }
    EXPECT_EQ(allies->allies.size(), 20u);
    EXPECT_EQ(allies->totalDps, 0);
}

TEST_F(AllyGameTest, AnUnboughtAllyStaysHiddenAndSilentABoughtOneFiresAtItsRate) {
    Ally& ally = AllyAt(2);  // 1.5 shots a second
    ASSERT_FLOAT_EQ(ally.shotsPerSecond, 1.5f);
    Seconds(1.1);
    Armour();
    Seconds(5);
    EXPECT_EQ(ally.shootParticle->ShotsFired(), 0u);
    EXPECT_EQ(gc->enemy()->hitPoints, 1e15);

    // Not enough gold: refused, nothing changes.
    gc->Gold(ally.levelUpCost - 1);
    ally.LevelUp(1, true);
    EXPECT_EQ(ally.level, 0);
    EXPECT_FALSE(ally.Active());
    EXPECT_EQ(gc->Gold(), ally.levelUpCost - 1);

    const double price = ally.levelUpCost;
    gc->Gold(price + 3);
    ally.LevelUp(1, true);
    EXPECT_EQ(ally.level, 1);
    EXPECT_TRUE(ally.Active());
    EXPECT_TRUE(ally.node->ActiveInHierarchy());
    EXPECT_TRUE(ally.ShootingLoopRunning());
    EXPECT_EQ(gc->Gold(), 3);
    EXPECT_DOUBLE_EQ(allies->totalDps, ally.baseDamage * 1.5);

    // Thirty seconds at 1.5 shots a second: 45 shots, each landing the ally's damage as a non-player hit.
    const uint64_t taps = gc->stats.taps;
    Seconds(30);
    const uint64_t shots = ally.shootParticle->ShotsFired();
    EXPECT_GE(shots, 44u);
    EXPECT_LE(shots, 46u);
    const double dealt = 1e15 - gc->enemy()->hitPoints;
    EXPECT_NEAR(dealt / ally.damage, std::round(dealt / ally.damage), 1e-3);  // whole shots only
    EXPECT_GE(dealt / ally.damage, static_cast<double>(shots) - 1);
    EXPECT_LE(dealt / ally.damage, static_cast<double>(shots));
    EXPECT_EQ(gc->stats.taps, taps);
    EXPECT_EQ(player->damageAcumulated, 0);
    EXPECT_GT(SoundController::Instance->PlayCount("allyShot3"), 0u);
}

TEST_F(AllyGameTest, AKillCancelsThePendingHitButTheAllyKeepsShooting) {
    Ally& ally = AllyAt(0);
    ally.LevelUp(1, false);
    // Wait until a shot is in flight at an enemy that can be hit, then destroy the enemy under it.
    for (int i = 0; i < 200 && !(ally.HitPending() && gc->damageEnabled); ++i) Frames(1);
    ASSERT_TRUE(ally.HitPending() && gc->damageEnabled);
    const uint64_t shots = ally.shootParticle->ShotsFired();
    gc->Shoot(gc->enemy()->hitPoints, false, false);
    EXPECT_FALSE(ally.HitPending());
    Seconds(4);
    EXPECT_GT(ally.shootParticle->ShotsFired(), shots);
    EXPECT_TRUE(ally.ShootingLoopRunning());
}

TEST_F(AllyGameTest, OfflineDpsLeavesOutPowerUpsSpeedAndTheDpsBonus) {
    Ally& a = AllyAt(0);
    Ally& b = AllyAt(3);
    a.LevelUp(12, false);
    b.LevelUp(3, false);
    a.DamageSkillMultiplier(2.0f);
    allies->DamageSkillMultiplier(1.5f);
    allies->DamageRelicMultiplier(1.25f);
    const double offline = allies->GetTotalOfflineDPS();
    const double expectA = a.baseDamage * 12 * 1.5 * 1.25 * 2.0 * a.baseShotsPerSecond;
    const double expectB = b.baseDamage * 3 * 1.5 * 1.25 * 1.0 * b.baseShotsPerSecond;
    EXPECT_NEAR(a.GetOfflineDPS(), expectA, expectA * 1e-6);
    EXPECT_NEAR(offline, expectA + expectB, (expectA + expectB) * 1e-6);
    EXPECT_NEAR(allies->totalDps, offline, offline * 1e-6);

    // Power-up, speed boost and the DPS bonus raise the live figure only.
    allies->DamagePowerUpMultiplier(2.0f);
    allies->AlliesSpeedMultiplier(3.0f);
    gc->DPSBonus(1.2);
    EXPECT_NEAR(allies->GetTotalOfflineDPS(), offline, offline * 1e-6);
    EXPECT_NEAR(allies->totalDps, offline * 2 * 3 * 1.2, offline * 7.2 * 1e-6);
    EXPECT_FLOAT_EQ(a.shotsPerSecond, a.baseShotsPerSecond * 3);
    EXPECT_EQ(allies->GetTotalLevels(), 15);
}

TEST_F(AllyGameTest, TheDpsBonusRecalculatesEveryAllyAndTheTapShare) {
    Ally& a = AllyAt(1);
    a.LevelUp(4, false);
    allies->AlliesTapDamageMultiplier(0.1f);
    const double dps = allies->totalDps;
    ASSERT_GT(dps, 0);
    gc->DPSBonus(1.2);
    EXPECT_NEAR(a.damage, a.baseDamage * 4 * 1.2, 1e-9 * a.damage);
    EXPECT_NEAR(allies->totalDps, dps * 1.2, dps * 1e-9);
    // The tap gains its share of the boosted total, and the bonus once more on the whole tap.
    EXPECT_NEAR(player->AlliesTapDamage(), dps * 1.2 * static_cast<double>(0.1f), 1e-6);
    EXPECT_NEAR(player->damage, (1 + dps * 1.2 * static_cast<double>(0.1f)) * 1.2, 1e-6);
    gc->DPSBonus(1);
    EXPECT_NEAR(allies->totalDps, dps, dps * 1e-9);
}

TEST_F(AllyGameTest, ATenthOfAThousandDpsAddsAHundredToEveryTap) {
    Ally& a = AllyAt(0);  // one shot a second
    ASSERT_FLOAT_EQ(a.baseShotsPerSecond, 1.0f);
    a.baseDamage = 1000;
    a.LevelUp(1, false);
    ASSERT_DOUBLE_EQ(allies->totalDps, 1000);
    EXPECT_EQ(player->damage, 1);  // no share yet
    allies->AlliesTapDamageMultiplier(0.1f);
    EXPECT_NEAR(player->AlliesTapDamage(), 100, 1e-4);
    player->DamageMultiplier(2.0f);  // the player's own factors apply to the share too
    EXPECT_NEAR(player->damage, (1 + 100) * 2, 1e-3);

    // A tap lands the whole of it.
    a.Active(false);  // only the tap now; the share stays
    EXPECT_NEAR(player->AlliesTapDamage(), 100, 1e-4);
    Seconds(1.1);
    Armour();
    const double hp = gc->enemy()->hitPoints;
    player->Shoot(true);
    Seconds(0.5);
    EXPECT_NEAR(hp - gc->enemy()->hitPoints, player->damage, 1e-3);
}

TEST_F(AllyGameTest, TheGameResetPutsEveryAllyBackToLevelZeroAndHidden) {
    Ally& a = AllyAt(0);
    Ally& b = AllyAt(5);
    a.LevelUp(30, false);
    b.LevelUp(2, false);
    a.skills[0]->Apply(false);
    a.skills[1]->Apply(false);
    allies->AlliesTapDamageMultiplier(0.2f);
    allies->DamageRelicMultiplier(3.0f);
    allies->DamagePowerUpMultiplier(2.0f);
    ASSERT_GT(player->AlliesTapDamage(), 0);
    int refreshed = 0;
    engine::Connection counted = a.RefreshSkills.Subscribe([&] { ++refreshed; });

    gc->GameReset(false);
    for (Ally* ally : gc->allies) {
        SCOPED_TRACE(ally->shipName);
        EXPECT_EQ(ally->level, 0);
        EXPECT_FALSE(ally->Active());
        EXPECT_FALSE(ally->node->ActiveSelf());
        EXPECT_FALSE(ally->ShootingLoopRunning());
        EXPECT_EQ(ally->damage, 0);
        EXPECT_EQ(ally->damageSkillMultiplier, 1);
        for (const auto& skill : ally->skills) EXPECT_FALSE(skill->applied);
    }
    EXPECT_EQ(refreshed, 1);  // the panels redraw the rebuilt skills
    EXPECT_EQ(allies->totalDps, 0);
    EXPECT_EQ(allies->damageSkillMultiplier, 1);
    EXPECT_EQ(allies->damageRelicMultiplier, 1);
    EXPECT_EQ(allies->alliesTapDamageMultiplier, 0);
    EXPECT_EQ(allies->damagePowerUpMultiplier, 2);  // the power-up ends on its own
    EXPECT_EQ(player->AlliesTapDamage(), 0);
    EXPECT_EQ(a.levelUpCost, std::floor(GameConfigSerializer::allyConfig[0].baseLevelUpCost));
    EXPECT_EQ(allies->GetTotalLevels(), 0);
}

// ---------------------------------------------------------------------------------------------------
// The configuration

TEST(GameConfigTest, TheShippedConfigurationHoldsTwentyAlliesOnAnOrderOfMagnitudeCurve) {
    engine::Resources::ClearRoots();
    engine::Resources::AddRoot(STARWAKE_RESOURCES_DIR);
    GameConfigSerializer::Load();
    const auto& configs = GameConfigSerializer::allyConfig;
    ASSERT_EQ(configs.size(), 20u);
    bool kinds[SkillTypeCount] = {};
    for (size_t i = 0; i < configs.size(); ++i) {
        const AllyConfig& c = configs[i];
        SCOPED_TRACE(i);
        EXPECT_EQ(c.shipIndex, static_cast<int>(i) + 1);
        EXPECT_EQ(c.imageSpritePath, "TexturesPack/Allies/Ally" + std::to_string(i + 1));
        ASSERT_EQ(c.skillConfig.size(), 10u);
        for (const SkillConfig& s : c.skillConfig) kinds[static_cast<int>(s.skillType)] = true;
        if (i == 0) continue;
        const AllyConfig& before = configs[i - 1];
        const double costRatio = c.baseLevelUpCost / before.baseLevelUpCost;
        const double dpsRatio = (c.baseDamage * c.shotsPerSecond) / (before.baseDamage * before.shotsPerSecond);
        EXPECT_GE(costRatio, 5);
        EXPECT_LE(costRatio, 20);
        // More damage, but a little less per gold than the ally before: newer ships are stronger, not
        // cheaper to run, so the older ones keep some worth.
        EXPECT_GT(dpsRatio, costRatio * 0.5);
        EXPECT_LT(dpsRatio, costRatio);
        // The first level pays itself back (at 5 % of its damage in gold) within minutes.
        const double payback = c.baseLevelUpCost / (0.05 * c.baseDamage * c.shotsPerSecond);
        EXPECT_LT(payback, 15 * 60);
    }
    for (int k = 0; k < SkillTypeCount; ++k) EXPECT_TRUE(kinds[k]) << SkillTypeName(static_cast<SkillType>(k));
    engine::Resources::ClearRoots();
}

TEST(GameConfigTest, MalformedEntriesAreRefusedNamingTheFileAndTheEntry) {
    auto ally = [](const std::string& fields) {
        return std::string("{\"configs\":[{\"shipIndex\":1,\"baseDamage\":5,\"imageSpritePath\":\"a\",\"baseLevelUpCost\":50,"
                           "\"shotsPerSecond\":1,\"skillConfig\":[") +
               "{\"skillValue\":1,\"skillType\":0},{\"skillValue\":1,\"skillType\":1},{\"skillValue\":1,\"skillType\":2},"
               "{\"skillValue\":1,\"skillType\":3},{\"skillValue\":1,\"skillType\":4},{\"skillValue\":1,\"skillType\":5},"
               "{\"skillValue\":1,\"skillType\":6},{\"skillValue\":1,\"skillType\":7},{\"skillValue\":1,\"skillType\":8}" +
               fields + "]}]}";
    };
    // A good entry first, so the case itself is the only fault.
    const auto good = GameConfigSerializer::Parse(ally(",{\"skillValue\":0.25,\"skillType\":0}"), "Config/Config");
    ASSERT_EQ(good.size(), 1u);
    EXPECT_EQ(good[0].skillConfig[9].skillValue, 0.25f);
    EXPECT_EQ(good[0].skillConfig[8].skillType, SkillType::extraGoldAmount);

    struct Case {
        std::string text;
        std::string mentions;
    };
    const Case cases[] = {
        {"{\"configs\": [", "not valid JSON"},
        {"[]", "\"configs\""},
        {"{\"configs\": []}", "no ally"},
        {ally(""), "ten skills, not 9"},
        {ally(",{\"skillValue\":1,\"skillType\":9}"), "skillConfig[9]"},
        {ally(",{\"skillValue\":1,\"skillType\":-1}"), "is not a skill kind"},
        {ally(",{\"skillValue\":\"big\",\"skillType\":0}"), "\"skillValue\""},
        {ally(",{\"skillType\":0}"), "\"skillValue\""},
        {ally(",{\"skillValue\":1,\"skillType\":1.5}"), "\"skillType\""},
    };
    for (const Case& c : cases) {
        try {
            GameConfigSerializer::Parse(c.text, "Config/Config");
            ADD_FAILURE() << "accepted: " << c.text;
        } catch (const std::runtime_error& e) {
            const std::string message = e.what();
            EXPECT_NE(message.find("Config/Config"), std::string::npos) << message;
            EXPECT_NE(message.find(c.mentions), std::string::npos) << message;
        }
    }

    // Faults in the ally's own keys name the entry and its ship.
    std::string text = ally(",{\"skillValue\":1,\"skillType\":0}");
    const std::pair<std::string, std::string> keys[] = {
        {"\"shotsPerSecond\":1", "\"shotsPerSecond\":0"},   {"\"baseDamage\":5", "\"baseDamage\":-5"},
        {"\"baseLevelUpCost\":50", "\"baseLevelUpCost\":0"}, {"\"imageSpritePath\":\"a\",", ""},
        {"\"shipIndex\":1", "\"shipIndex\":0"},          {"\"shipIndex\":1", "\"shipIndex\":21"},
    };
    for (const auto& [from, to] : keys) {
        std::string broken = text;
        broken.replace(broken.find(from), from.size(), to);
        try {
            GameConfigSerializer::Parse(broken, "Config/Config");
            ADD_FAILURE() << "accepted: " << broken;
        } catch (const std::runtime_error& e) {
            const std::string message = e.what();
            EXPECT_NE(message.find("Config/Config configs[0]"), std::string::npos) << message;
            const std::string key = from.substr(0, from.find(':'));
            EXPECT_NE(message.find(key), std::string::npos) << message;
        }
    }
    // Two ships under one name.
    std::string twice = text;
    const std::string entry = twice.substr(twice.find('{', 1), twice.rfind(']') - twice.find('{', 1));
    twice.insert(twice.rfind(']'), "," + entry);
    try {
        GameConfigSerializer::Parse(twice, "Config/Config");
        ADD_FAILURE() << "accepted a repeated shipIndex";
    } catch (const std::runtime_error& e) {
        EXPECT_NE(std::string(e.what()).find("configs[1]"), std::string::npos) << e.what();
    }
}
