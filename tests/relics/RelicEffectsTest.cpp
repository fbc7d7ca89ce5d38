// Every relic kind in a running game: bought and levelled it changes its figure of the run by its level's
// worth, and after restarts and reloads it changes it by exactly that much again, never more.
#include <gtest/gtest.h>

#include <cmath>
#include <map>

#include "core/Const.h"
#include "core/Enemy.h"
#include "core/GameController.h"
#include "relics/RelicController.h"
#include "relics/RelicKinds.h"
#include "relics/RelicPowerUps.h"
#include "ships/Player.h"
#include "support/GameFixture.h"
#include "ui/UIController.h"
#include "engine/WidgetButton.h"
#include "ui/UIRelicStrip.h"

using namespace game;

namespace {

// Figure reads what the running game holds, while Expected works out the same number from the
// kind's table entry and a level. Comparing the two shows an effect that was lost as well as one
// that was applied twice.
class RelicEffectsTest : public testing_support::GameFixture {
protected:
    void SetUp() override { StartGame(21); }

    // The figure a kind changes, as the run holds it now.
    double Figure(RelicType type) const {
        // The result of Find is dereferenced unchecked, so the type must be one of the 22 kinds.
        const RelicKinds::Figures& f = *RelicKinds::Find(type);
        using T = RelicKinds::Target;
        // There is no default, so a compiler that checks switches over enums can point out a new
        // target that is not handled here.
        switch (f.target) {
            case T::playerDamage: return player->DamageMultiplier();
            case T::goldMultiplier: return gc->goldMultiplier;
            case T::critChance: return player->BonusCritChance();
            case T::critDamage: return player->BonusCritDamage();
            // The two extra gold figures are static and outlive the single enemy, so a restart has
            // to put them back before the relics apply again.
            case T::extraGoldChance: return Enemy::extraGoldChance;
            case T::extraGoldMultiplier: return Enemy::extraGoldMultiplier;
            case T::relicGoldStage: return gc->relicGoldStageMultiplier;
            case T::enemiesPerLevel: return gc->enemiesPerLevel;
            // The power-up table hands out pointers to the live times, which are only there once
            // the power-ups exist.
            case T::powerUpCooldown: return *RelicPowerUps::Find(f.powerUp).cooldown;
            case T::powerUpDuration: return *RelicPowerUps::Find(f.powerUp).duration;
            case T::alliesDamage: return gc->alliesController.DamageRelicMultiplier();
            case T::relicGoldFromPRG: return gc->relicGoldFromPRGMultiplier;
        }
        // NAN compares as near to nothing, so a target without a case fails the test instead of
        // passing by chance.
        return NAN;
    }

    // What the figure is with nothing changing it but a relic at `level`.
    double Expected(RelicType type, int level) const {
        const RelicKinds::Figures& f = *RelicKinds::Find(type);
        using T = RelicKinds::Target;
        const double step = static_cast<double>(f.value) * level;
        switch (f.target) {
            case T::critChance:
            // The critical hit bonuses start from zero, so the step is the whole figure.
            case T::critDamage: return step;
            case T::extraGoldChance: return Const::enemyExtraGoldChance + step;
            // This kind takes off one enemy a level and leaves the table's value aside.
            case T::enemiesPerLevel: return Const::enemiesPerLevel - level;
            case T::powerUpCooldown: {
                const RelicPowerUps::Times t = RelicPowerUps::Find(f.powerUp);
                // The tenth is taken from the base time and not from the time already shortened,
                // so each level takes off the same amount: 900 s at level 3 is 900 − 3 × 90 = 630
                // s.
                return t.baseCooldown - level * (t.baseCooldown / 10);
            }
            case T::powerUpDuration: {
                const RelicPowerUps::Times t = RelicPowerUps::Find(f.powerUp);
                return t.baseDuration + level * (t.baseDuration / 10);
            }
            // The remaining targets are multipliers that start at 1: a tenth a level makes 1.4 at
            // level 4.
            default: return 1 + step;
        }
    }

    void Restart() {
        gc->RestartGame(0);
        // Six seconds outlast the restart sequence. The assertion after it ends only this helper,
        // not the test that called it.
        Seconds(6);
        ASSERT_FALSE(gc->Restarting()) << "the restart sequence did not end";
    }

    void ExpectEveryFigure(const std::map<RelicType, int>& levels, const char* when) {
        SCOPED_TRACE(when);
        for (const auto& [type, level] : levels)
            EXPECT_NEAR(Figure(type), Expected(type, level), 1e-5) << RelicTypeName(type) << " at level " << level;
    }
};

}  // namespace

TEST_F(RelicEffectsTest, EveryKindChangesItsFigureByItsLevelAlsoAfterRestartsAndReloads) {
    RelicController& relics = *gc->relicController;
    // Figure follows this pointer for the cooldown kinds, so a null has to stop the test here.
    ASSERT_NE(RelicPowerUps::Find(RelicKinds::PowerUp::IncreaseGold).cooldown, nullptr) << "the power-ups exist";
    gc->RelicGold(1e9);
    std::map<RelicType, int> levels;
    for (int i = 0; i < RelicTypeCount; ++i) {
        const auto type = static_cast<RelicType>(i);
        // Read before the purchase, to prove that buying really moves the figure and that Expected
        // does not just describe the untouched value.
        const double before = Figure(type);
        ASSERT_TRUE(gc->BuyRelic(relics.Available(type))) << RelicTypeName(type);
        EXPECT_NEAR(Figure(type), Expected(type, 1), 1e-5) << RelicTypeName(type) << ": one level of effect on purchase";
        EXPECT_NE(Figure(type), before) << RelicTypeName(type);
        // Levels 2 to 5 for the kinds with a limit of 5, else 2 to 4, through the charging purchase.
        const int level = relics.Bought(type)->maxLevel == 5 ? 5 : 4;
        // The price must be read before levelling, since SumLevelCost counts from the relic's
        // current level: at level 1 with a target of 4 it sums the next three levels.
        const double price = relics.Bought(type)->SumLevelCost(level - 1);
        const double held = gc->RelicGold();
        // The second argument makes the purchase charge relic gold, which the next check measures.
        relics.Bought(type)->LevelUp(level - 1, true);
        EXPECT_DOUBLE_EQ(gc->RelicGold(), held - price);
        levels[type] = level;
    }
    ExpectEveryFigure(levels, "bought and levelled");
    // The relic stands at its limit of 5, which takes five enemies off the ten of a run without
    // relics.
    EXPECT_EQ(gc->enemiesPerLevel, 5);
    // Every relic listed in the tab, and no market left to open.
    EXPECT_EQ(scene.ui->RelicStrip().Panels().size(), static_cast<size_t>(RelicTypeCount));
    EXPECT_FALSE(scene.ui->RelicStrip().RelicBuyButton->visible);
    EXPECT_FALSE(scene.ui->RelicStrip().RelicHelpText->visible);
    EXPECT_TRUE(relics.GetRelicsToBuy().empty());

    Restart();
    ExpectEveryFigure(levels, "after a restart");
    // A second restart shows a drift that grows with each round, such as a figure that is raised
    // again without having been reset.
    Restart();
    ExpectEveryFigure(levels, "after a second restart");

    // A reload resets the run and replays the saved relics.
    std::vector<RelicController::SavedRelic> saved;
    // The map is ordered by kind, so the relics are replayed in the order of the enum.
    for (const auto& [type, level] : levels) saved.push_back({type, level});
    // The reset has to come before the load: Load applies the effects of the relics to whatever
    // figures the run holds, and old effects would count twice.
    gc->GameReset(false);
    // The offer is empty because all kinds are owned and none is left to sell.
    relics.Load(saved, {});
    ExpectEveryFigure(levels, "after a reload");
}

TEST_F(RelicEffectsTest, TheGoldCooldownRelicAndTheAlliesDamageRelicKeepTheirFiguresOverRestarts) {
    RelicController& relics = *gc->relicController;
    gc->RelicGold(1e6);
    Relic* cooldown = relics.Available(RelicType::increaseGoldCooldown);
    Relic* allies = relics.Available(RelicType::alliesDamage);
    ASSERT_TRUE(gc->BuyRelic(cooldown));
    ASSERT_TRUE(gc->BuyRelic(allies));
    // The cast holds because a cooldown kind is created as a CooldownRelic. The pointer taken
    // before the purchase still serves, as buying moves the same object over.
    EXPECT_EQ(static_cast<CooldownRelic*>(cooldown)->discountValue, 90) << "a tenth of 900 s";
    // Two more levels make three: 900 − 3 × 90 = 630.
    cooldown->LevelUp(2, true);
    allies->LevelUp(3, true);
    // The pointer is taken once and read after each restart, so the restarts must write to the
    // same place.
    const int32_t* gold = RelicPowerUps::Find(RelicKinds::PowerUp::IncreaseGold).cooldown;
    EXPECT_EQ(*gold, 630);
    EXPECT_FLOAT_EQ(gc->alliesController.DamageRelicMultiplier(), 1.4f);
    for (int i = 0; i < 3; ++i) {
        Restart();
        // Three levels are worth 270 s, so applying them to a cooldown that was not reset would
        // give 630 − 270 = 360.
        EXPECT_EQ(*gold, 630) << "not 360: the restart reset it before the relic applied it again";
        EXPECT_FLOAT_EQ(gc->alliesController.DamageRelicMultiplier(), 1.4f);
    }
}
