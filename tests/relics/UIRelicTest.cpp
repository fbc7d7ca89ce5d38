// The relic panels in a running game: the level-up button, the extended buttons that quick purchases
// and long presses bring out, and the market window's slots and refresh button.
#include <gtest/gtest.h>

#include "core/GameController.h"
#include "engine/WidgetButton.h"
#include "engine/WidgetText.h"
#include "relics/RelicController.h"
#include "support/GameFixture.h"
#include "ui/UIController.h"
#include "ui/UIRelic.h"
#include "ui/UIRelicShop.h"
#include "ui/UIRelicStrip.h"

using namespace game;

namespace {

class UIRelicTest : public testing_support::GameFixture {
protected:
    void SetUp() override { StartGame(8); }

    // Buys the relic of that kind and returns its panel in the relics tab.
    UIRelic& Buy(RelicType type) {
        gc->RelicGold(gc->RelicGold() + gc->relicController->GetNewRelicCost());
        EXPECT_TRUE(gc->BuyRelic(gc->relicController->Available(type)));
        return *scene.ui->RelicStrip().Panels().back();
    }
};

}  // namespace

TEST_F(UIRelicTest, TheExtendedButtonsOfferWhatTheRelicGoldAndTheLimitAllow) {
    UIRelic& tap = Buy(RelicType::tapDamage);  // one relic gold a level
    const struct {
        double relicGold;
        bool ten, hundred, max;
        int maxLevels;
    } cases[] = {
        {9, false, false, true, 9},
        {10, true, false, false, 10},  // ten levels exactly: the x10 button covers them
        {37, true, false, true, 37},
        {100, true, true, false, 100},
        {250, true, true, true, 250},
        {3, false, false, false, 3},   // fewer than four levels: no max button
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.relicGold);
        gc->RelicGold(c.relicGold);
        tap.ShowExtendedLevelUpButtons();
        EXPECT_EQ(tap.levelUpButton10->visible, c.ten);
        EXPECT_EQ(tap.levelUpButton100->visible, c.hundred);
        EXPECT_EQ(tap.levelUpButtonMax->visible, c.max);
        EXPECT_EQ(tap.maxLevelUp, c.maxLevels);
        if (c.max) {
            EXPECT_EQ(tap.levelUpTextButtonMax->Text(), "×" + std::to_string(c.maxLevels));
        }
    }
    // The limit: two levels in, the fewer-enemies relic has three left, so neither x10 nor max.
    UIRelic& fewer = Buy(RelicType::enemiesAmount);
    fewer.LevelUp(1);
    gc->RelicGold(1e9);
    fewer.ShowExtendedLevelUpButtons();
    EXPECT_FALSE(fewer.levelUpButton10->visible);
    EXPECT_FALSE(fewer.levelUpButtonMax->visible);
    EXPECT_EQ(fewer.maxLevelUp, 3);
    // At the limit the button reads Max, shows no price or gain and cannot be pressed.
    fewer.relic->LevelUp(3, true);
    EXPECT_TRUE(fewer.maxLevel);
    EXPECT_EQ(fewer.levelUpButtonText.Text()->Text(), "Max");
    EXPECT_FALSE(fewer.relicGoldText->visible);
    EXPECT_FALSE(fewer.addLevelUpText->visible);
    EXPECT_FALSE(fewer.levelUpButton->enabled);
    EXPECT_EQ(gc->enemiesPerLevel, 5);
}

TEST_F(UIRelicTest, AShortPressBuysALevelAndALongOneBringsOutTheExtendedButtonsForTwoSeconds) {
    UIRelic& gold = Buy(RelicType::goldReward);
    gc->RelicGold(1000);
    scene.ui->SetActiveTab(2);  // the relics tab, where the panel takes presses
    Frames(10);
    EXPECT_TRUE(gold.levelUpButton->enabled);
    EXPECT_EQ(gold.relicGoldText->Text(), "& 1");
    EXPECT_EQ(gold.addLevelUpText->Text(), "+ 10%");

    ASSERT_TRUE(gold.levelUpButton->Press());
    Seconds(0.4);
    gold.levelUpButton->Release(true);
    EXPECT_EQ(gold.relic->level, 2);
    EXPECT_DOUBLE_EQ(gc->RelicGold(), 999);
    EXPECT_EQ(gold.levelText.Text()->Text(), "Level 2");
    EXPECT_FALSE(gold.levelUpButton10->visible) << "one purchase alone brings out nothing";

    Seconds(1);
    ASSERT_TRUE(gold.levelUpButton->Press());
    Seconds(0.6);
    gold.levelUpButton->Release(true);
    EXPECT_EQ(gold.relic->level, 2) << "a long press buys nothing";
    EXPECT_TRUE(gold.levelUpButton10->visible);
    EXPECT_TRUE(gold.showingExtendedButtons);
    Seconds(2.2);
    EXPECT_FALSE(gold.levelUpButton10->visible);
    EXPECT_FALSE(gold.levelUpButtonMax->visible);

    // Two purchases within half a second bring them out too.
    gold.levelUpButton->Click();
    Seconds(0.2);
    gold.levelUpButton->Click();
    EXPECT_EQ(gold.relic->level, 4);
    EXPECT_TRUE(gold.levelUpButton10->visible);
    // Too dear: the button locks.
    gc->RelicGold(0);
    EXPECT_FALSE(gold.levelUpButton->enabled);
}

TEST_F(UIRelicTest, TheMarketShowsOneOfferAtOnePriceAndClosesWhenNothingIsLeft) {
    UIRelicShop& shop = scene.ui->RelicShop();
    RelicController& relics = *gc->relicController;
    relics.AvailableRefreshes(1);
    gc->RelicGold(7);
    shop.Show();
    ASSERT_TRUE(shop.IsOpen());
    EXPECT_EQ(shop.relicGoldText->Text(), "& 7");
    EXPECT_TRUE(shop.refreshButton->enabled);
    EXPECT_EQ(shop.refreshesAvailableText.Text()->Text(), "Refreshes: 1");
    for (size_t i = 0; i < shop.UIRelics.size(); ++i) {
        EXPECT_TRUE(shop.UIRelics[i]->Slot().visible);
        EXPECT_EQ(shop.UIRelics[i]->relic, relics.GetRelicsToBuy()[i]);
        EXPECT_EQ(shop.UIRelics[i]->relicGoldText->Text(), "& 1");
    }
    // A purchase draws a new offer, and every slot shows the next relic's price.
    shop.UIRelics[2]->Buy();
    EXPECT_EQ(relics.relicsBought.size(), 1u);
    for (const auto& slot : shop.UIRelics) EXPECT_EQ(slot->relicGoldText->Text(), "& 2");
    EXPECT_EQ(shop.relicGoldText->Text(), "& 6");
    EXPECT_EQ(scene.ui->RelicStrip().Panels().size(), 1u);

    // The last refresh locks the button and shows 0.
    shop.RefreshRelicsToBuy();
    EXPECT_EQ(relics.AvailableRefreshes(), 0);
    EXPECT_FALSE(shop.refreshButton->enabled);
    EXPECT_EQ(shop.refreshesAvailableText.Text()->Text(), "Refreshes: 0");

    // With one relic left the market shows one slot; buying it closes the window and the button goes.
    gc->RelicGold(1e9);
    while (relics.relicsAvailable.size() > 1) relics.Buy(relics.relicsAvailable.begin()->second.get());
    shop.RefreshButtons();
    EXPECT_TRUE(shop.UIRelics[0]->Slot().visible);
    EXPECT_FALSE(shop.UIRelics[1]->Slot().visible);
    shop.UIRelics[0]->Buy();
    EXPECT_TRUE(relics.GetRelicsToBuy().empty());
    EXPECT_FALSE(shop.IsOpen());
    EXPECT_FALSE(scene.ui->RelicStrip().RelicBuyButton->visible);
    EXPECT_TRUE(gc->backButtonHistory.empty());

    // A load clears the strip and shows the help text and the button before the relics come back.
    scene.ui->ClearRelics();
    EXPECT_TRUE(scene.ui->RelicStrip().Panels().empty());
    EXPECT_TRUE(scene.ui->RelicStrip().RelicHelpText->visible);
    EXPECT_TRUE(scene.ui->RelicStrip().RelicBuyButton->visible);
}
