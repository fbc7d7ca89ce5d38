// The ship panels and the ally window in the running game, through their widgets.
#include "ui/UIShip.h"

#include <gtest/gtest.h>

#include <cmath>

#include "common/MessageSystem.h"
#include "common/NumberFormatter.h"
#include "core/Const.h"
#include "core/Enemy.h"
#include "core/GameController.h"
#include "engine/WidgetButton.h"
#include "engine/WidgetImage.h"
#include "engine/Resources.h"
#include "engine/WidgetText.h"
#include "lang/LanguageSet.h"
#include "lang/LanguageSetImport.h"
#include "ships/Ally.h"
#include "ships/Player.h"
#include "ships/Skill.h"
#include "ui/UIAllyInfo.h"
#include "ui/UIController.h"
#include "ui/UISkill.h"
#include "ui/UITabs.h"
#include "ui/UIUnlockSkills.h"
#include "support/GameFixture.h"

using namespace game;
using engine::WidgetButton;

namespace {

// Counts the bus messages of the "new" marker.
struct MarkerListener {
    int available = 0;
    int bought = 0;
    bool OnAvailable(BaseMessage*) { ++available; return false; }
    bool OnBought(BaseMessage*) { ++bought; return false; }
};

std::string Price(double amount) { return "$ " + NumberFormatter::Format(amount); }

bool EndsWith(const std::string& text, const std::string& end) {
    return text.size() >= end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
}

// The running game; the enemy cannot die, so no gold comes in unless a test gives it.
class UIShipTest : public testing_support::GameFixture {
protected:
    void SetUp() override {
        NumberFormatter::style = NumberFormatter::Style::Simplified;
        Build();
    }
    void Build() {
        StartGame(7);
        tabs = &scene.ui->Tabs();
        ASSERT_NE(gc->enemy(), nullptr);
        gc->enemy()->maxHitPoints = gc->enemy()->hitPoints = 1e300;
    }

    UIShip& PlayerPanel() { return *tabs->PlayerPanel(); }
    UIShip& AllyPanel(size_t i) { return *tabs->AllyPanels().at(i); }
    Ally& TheAlly(size_t i) { return *gc->allies.at(i); }
    // Free levels up to `level` (as a saved game restores them).
    static void SetLevel(BaseShip& ship, int level) {
        if (level > ship.level) ship.LevelUp(level - ship.level, false);
    }
    // Gold for n levels of the ship from its level now, and half of the next one.
    static double GoldFor(const BaseShip& ship, int n) {
        const double price = BaseShip::SumLevelCost(ship.levelUpPercent, n, ship.levelUpCost);
        const double more = BaseShip::SumLevelCost(ship.levelUpPercent, n + 1, ship.levelUpCost);
        return price + 0.5 * (more - price);
    }
    void Hold(WidgetButton* button, double seconds) {
        ASSERT_TRUE(button->Press());
        Seconds(seconds);
        button->Release(true);
    }
    static bool Out(const WidgetButton* button) { return button->visible; }

    UITabs* tabs = nullptr;
    MarkerListener listener;
};

}  // namespace

TEST_F(UIShipTest, ExtendedButtonsOfferOnlyWhatTheGoldAndTheNextEvolutionAllow) {
    struct Case {
        const char* what;
        bool ally;
        int level;
        int levelsOfGold;
        bool x10, x100, max;
        int maxLevels;
    };
    const Case cases[] = {
        {"player, gold for 12 levels", false, 5, 12, true, false, true, 12},
        {"player, gold for exactly the x10", false, 5, 10, true, false, false, 10},
        {"player, gold for 3 levels", false, 5, 3, false, false, false, 3},
        {"player, gold for 100 levels", false, 5, 100, true, true, false, 100},
        {"player, gold for 150 levels", false, 40, 150, true, true, true, 150},
        {"ally 5 levels before evolving", true, 995, 50, false, false, true, 5},
        {"ally 1 level before evolving", true, 999, 50, false, false, false, 1},
        {"ally past an evolution", true, 1500, 150, true, true, true, 150},
        {"ally 60 levels before evolving", true, 1940, 150, true, false, true, 60},
    };
    bool first = true;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        if (!first) {
            TearDown();
            Build();
        }
        first = false;
        BaseShip& ship = c.ally ? static_cast<BaseShip&>(TheAlly(0)) : *gc->player;
        UIShip& panel = c.ally ? AllyPanel(0) : PlayerPanel();
        tabs->SetActiveTab(c.ally ? 1 : 0);
        SetLevel(ship, c.level);
        gc->Gold(GoldFor(ship, c.levelsOfGold));
        const double gold = gc->Gold();
        EXPECT_FALSE(Out(panel.levelUpButton10) || Out(panel.levelUpButton100) || Out(panel.levelUpButtonMax));

        Hold(panel.levelUpButton, 0.6);  // a hold brings them out and buys nothing
        EXPECT_EQ(ship.level, c.level);
        EXPECT_EQ(gc->Gold(), gold);
        EXPECT_EQ(Out(panel.levelUpButton10), c.x10);
        EXPECT_EQ(Out(panel.levelUpButton100), c.x100);
        EXPECT_EQ(Out(panel.levelUpButtonMax), c.max);
        EXPECT_EQ(panel.maxLevelUp, c.maxLevels);
        if (c.x10) {
            EXPECT_EQ(panel.goldText10->Text(), Price(BaseShip::SumLevelCost(ship.levelUpPercent, 10, ship.levelUpCost)));
        }
        if (c.max) {
            EXPECT_EQ(panel.levelUpTextButtonMax->Text(), "\u00D7" + std::to_string(c.maxLevels));
            EXPECT_EQ(panel.goldTextMax->Text(), Price(BaseShip::SumLevelCost(ship.levelUpPercent, c.maxLevels, ship.levelUpCost)));
            EXPECT_EQ(panel.addDamageTextMax.Text()->Text(),
                      "+ " + NumberFormatter::Format(ship.GetLevelDPSIncrease(c.maxLevels)) + (c.ally ? " DPS" : " Tap damage"));
            // The maximum button buys exactly that many levels, never past the evolution.
            ASSERT_TRUE(panel.levelUpButtonMax->Click());
            EXPECT_EQ(ship.level, c.level + c.maxLevels);
        }
    }
}

TEST_F(UIShipTest, TheEvolutionLevelIsBoughtAloneAtFiveTimesThePrice) {
    Ally& ally = TheAlly(0);
    UIShip& panel = AllyPanel(0);
    tabs->SetActiveTab(1);
    SetLevel(ally, 999);
    gc->Gold(1e300);
    EXPECT_EQ(panel.levelUpButton->color, UIShip::levelUpTint);
    const double normalPrice = ally.levelUpCost;
    ASSERT_TRUE(panel.levelUpButton->Click());
    EXPECT_EQ(ally.level, 1000);
    EXPECT_EQ(gc->Gold(), 1e300 - normalPrice);

    // At the evolution level: the fivefold price, the green tint and the word, no figure.
    EXPECT_EQ(ally.levelUpCost, 5 * std::floor(ally.baseLevelUpCost));
    EXPECT_EQ(panel.goldText->Text(), Price(ally.levelUpCost));
    EXPECT_EQ(panel.levelUpButton->color, UIShip::evolveTint);
    EXPECT_EQ(panel.addDamageText.Text()->Text(), "Evolve");
    Seconds(0.3);
    ASSERT_TRUE(panel.levelUpButton->Click());  // two quick purchases would normally bring them out
    EXPECT_EQ(ally.level, 1001);
    SetLevel(ally, 2000);
    Hold(panel.levelUpButton, 1.0);
    EXPECT_FALSE(Out(panel.levelUpButton10) || Out(panel.levelUpButton100) || Out(panel.levelUpButtonMax));
    EXPECT_EQ(ally.level, 2000);

    ASSERT_TRUE(panel.levelUpButton->Click());
    EXPECT_EQ(ally.level, 2001);
    EXPECT_EQ(panel.levelUpButton->color, UIShip::levelUpTint);
    EXPECT_TRUE(EndsWith(panel.addDamageText.Text()->Text(), " DPS"));
}

TEST_F(UIShipTest, QuickPurchasesBringOutTheExtendedButtonsUntilTwoSecondsAfterTheLast) {
    UIShip& panel = PlayerPanel();
    tabs->SetActiveTab(0);
    gc->Gold(1e12);
    ASSERT_TRUE(panel.levelUpButton->Click());
    EXPECT_FALSE(Out(panel.levelUpButton10));
    Seconds(0.6);
    ASSERT_TRUE(panel.levelUpButton->Click());  // too slow: still nothing
    EXPECT_FALSE(Out(panel.levelUpButton10));
    Seconds(0.3);
    ASSERT_TRUE(panel.levelUpButton->Click());
    EXPECT_TRUE(Out(panel.levelUpButton10));
    EXPECT_TRUE(Out(panel.levelUpButton100));
    EXPECT_TRUE(Out(panel.levelUpButtonMax));
    EXPECT_EQ(gc->player->level, 4);

    ASSERT_TRUE(panel.levelUpButton10->Click());
    EXPECT_EQ(gc->player->level, 14);
    Seconds(1.8);
    EXPECT_TRUE(Out(panel.levelUpButton10));  // the x10 purchase counted as the last one
    Seconds(0.4);
    EXPECT_FALSE(Out(panel.levelUpButton10) || Out(panel.levelUpButton100) || Out(panel.levelUpButtonMax));
    EXPECT_FALSE(panel.showingExtendedButtons);
}

// The timer rests while nothing is held or out; buttons brought out without a purchase (nothing to
// time from) still go away on the next tick, and the figures they covered come back.
TEST_F(UIShipTest, ExtendedButtonsOutWithoutAPurchaseGoAwayOnTheNextTick) {
    UIShip& panel = PlayerPanel();
    tabs->SetActiveTab(0);
    gc->Gold(1e12);
    Seconds(3);
    panel.ShowExtendedLevelUpButtons();
    ASSERT_TRUE(Out(panel.levelUpButton10));
    ASSERT_FALSE(panel.damageText.Text()->visible);
    ASSERT_FALSE(panel.showingExtendedButtons);
    Seconds(0.2);
    EXPECT_FALSE(Out(panel.levelUpButton10) || Out(panel.levelUpButton100) || Out(panel.levelUpButtonMax));
    EXPECT_TRUE(panel.damageText.Text()->visible && panel.nameText.Text()->visible && panel.levelText.Text()->visible);
}

TEST_F(UIShipTest, HoldingKeepsTheExtendedButtonsOutAndOnlyAShortPressBuys) {
    UIShip& panel = PlayerPanel();
    tabs->SetActiveTab(0);
    gc->Gold(1e12);
    Hold(panel.levelUpButton, 0.3);
    EXPECT_EQ(gc->player->level, 2);  // a short press is a purchase
    EXPECT_FALSE(Out(panel.levelUpButton10));

    Seconds(1);
    ASSERT_TRUE(panel.levelUpButton->Press());
    Seconds(3);  // each tick of the hold counts as a purchase for the two seconds
    EXPECT_TRUE(Out(panel.levelUpButton10));
    panel.levelUpButton->Release(true);
    EXPECT_EQ(gc->player->level, 2);
    Seconds(1.8);
    EXPECT_TRUE(Out(panel.levelUpButton10));
    Seconds(0.4);
    EXPECT_FALSE(Out(panel.levelUpButton10));

    // A new ally has no extended buttons however long it is held (level 0 is an evolution level).
    tabs->SetActiveTab(1);
    UIShip& ally = AllyPanel(0);
    Hold(ally.levelUpButton, 1.5);
    EXPECT_FALSE(Out(ally.levelUpButton10) || Out(ally.levelUpButton100) || Out(ally.levelUpButtonMax));
    EXPECT_EQ(TheAlly(0).level, 0);
}

TEST_F(UIShipTest, BulkKeysBuyUpToTenOrAHundredAsTheGoldAndTheNextEvolutionAllow) {
    struct Case {
        const char* what;
        bool shift, ctrl;
        int level;         // the ally's level before the click
        int levelsOfGold;  // and a half level more
        int bought;
    };
    const Case cases[] = {
        {"no key", false, false, 20, 500, 1},
        {"shift", true, false, 20, 500, 10},
        {"ctrl", false, true, 20, 500, 100},
        {"both: ctrl wins", true, true, 20, 500, 100},
        // Like the maximum button: what the gold pays for, never past the next evolution.
        {"shift with the gold for 9", true, false, 20, 9, 9},
        {"ctrl with the gold for 37", false, true, 20, 37, 37},
        {"ctrl 50 levels before evolving", false, true, 950, 500, 50},
        {"shift at the evolution: bought alone", true, false, 1000, 500, 1},
        {"shift on a new ally", true, false, 0, 500, 10},
    };
    tabs->SetActiveTab(1);
    for (size_t i = 0; i < std::size(cases); ++i) {
        const Case& c = cases[i];
        SCOPED_TRACE(c.what);
        // Ally i, so every case starts from its own level; each bought ally reveals the next panel.
        Ally& ally = TheAlly(i);
        UIShip& panel = AllyPanel(i);
        SetLevel(ally, c.level);
        tabs->ShowShipPanels();
        ASSERT_TRUE(panel.Panel().visible);
        gc->Gold(GoldFor(ally, c.levelsOfGold));
        tabs->SetBulkKeys(c.shift, c.ctrl);
        Seconds(0.6);  // well apart from the previous case's click
        ASSERT_TRUE(panel.levelUpButton->Click());
        EXPECT_EQ(ally.level, c.level + c.bought);
    }
    tabs->SetBulkKeys(false, false);
}

TEST_F(UIShipTest, ARefusedPurchaseLeavesThePanelsAsTheyWere) {
    engine::Connection bought =
        MessageSystem::AttachListener(MessageType::AllyBought, MessageHandlerDelegate(&listener, &MarkerListener::OnBought));
    UIShip& first = AllyPanel(0);
    tabs->SetActiveTab(1);
    gc->Gold(TheAlly(0).levelUpCost);  // the ship, not ten levels of it
    ASSERT_TRUE(first.imageNew->visible);
    first.LevelUp(10);
    EXPECT_EQ(TheAlly(0).level, 0);
    EXPECT_TRUE(first.imageNew->visible);
    EXPECT_FALSE(AllyPanel(1).Panel().visible);
    loop.Run(1);
    EXPECT_EQ(listener.bought, 0);

    // Nor does it count as a purchase for the extended buttons: a click just after it is a first one.
    UIShip& player = PlayerPanel();
    tabs->SetActiveTab(0);
    gc->Gold(GoldFor(*gc->player, 50));
    player.LevelUp(100);
    EXPECT_EQ(gc->player->level, 1);
    Seconds(0.2);
    ASSERT_TRUE(player.levelUpButton->Click());
    EXPECT_EQ(gc->player->level, 2);
    EXPECT_FALSE(Out(player.levelUpButton10));
}

TEST_F(UIShipTest, TheNewMarkerShowsWhenAnAllyBecomesAffordableAndGoesWhenBought) {
    engine::Connection available =
        MessageSystem::AttachListener(MessageType::AllyAvailable, MessageHandlerDelegate(&listener, &MarkerListener::OnAvailable));
    engine::Connection bought =
        MessageSystem::AttachListener(MessageType::AllyBought, MessageHandlerDelegate(&listener, &MarkerListener::OnBought));
    UIShip& first = AllyPanel(0);
    UIShip& second = AllyPanel(1);
    const double price = TheAlly(0).levelUpCost;
    EXPECT_TRUE(first.Panel().visible);
    EXPECT_FALSE(second.Panel().visible);  // revealed once the first is bought

    gc->Gold(price - 1);
    loop.Run(1);
    EXPECT_FALSE(first.imageNew->visible);
    EXPECT_FALSE(first.levelUpButton->enabled);
    EXPECT_EQ(listener.available, 0);
    gc->Gold(price);
    EXPECT_TRUE(first.imageNew->visible);
    EXPECT_TRUE(first.levelUpButton->enabled);
    gc->Gold(price + 1);
    loop.Run(1);  // the messages are queued for the end of the frame
    EXPECT_EQ(listener.available, 1);

    tabs->SetActiveTab(1);
    ASSERT_TRUE(first.levelUpButton->Click());
    EXPECT_EQ(TheAlly(0).level, 1);
    EXPECT_FALSE(first.imageNew->visible);
    EXPECT_TRUE(second.Panel().visible);
    loop.Run(1);
    EXPECT_EQ(listener.bought, 1);
    gc->Gold(1e9);
    Seconds(0.6);
    ASSERT_TRUE(first.levelUpButton->Click());  // no marker any more: no second message
    loop.Run(1);
    EXPECT_EQ(listener.bought, 1);

    // The second ally is now affordable; the third panel is hidden and stays silent.
    EXPECT_TRUE(second.imageNew->visible);
    EXPECT_FALSE(AllyPanel(2).imageNew->visible);
    EXPECT_EQ(listener.available, 2);
    MessageSystem::SendMessage(MessageType::Restart, nullptr, true);
    EXPECT_FALSE(second.imageNew->visible);
    EXPECT_EQ(listener.bought, 1);
}

TEST_F(UIShipTest, PriceDamageAndBackgroundFollowTheShipAndTheGold) {
    UIShip& player = PlayerPanel();
    UIShip& ally = AllyPanel(0);
    EXPECT_EQ(player.nameText.Text()->Text(), "Starwake");
    EXPECT_EQ(player.levelText.Text()->Text(), "Level 1");
    EXPECT_EQ(player.damageText.Text()->Text(), NumberFormatter::Format(gc->player->damage) + " Tap damage");
    EXPECT_EQ(ally.damageText.Text()->Text(), "0 DPS");
    EXPECT_EQ(ally.image->sprite, TheAlly(0).imageSprite);
    EXPECT_EQ(ally.background->color, (engine::Color{0.4f, 0.4f, 0.4f, 1}));  // not bought yet
    EXPECT_EQ(player.background->color, (engine::Color{1, 1, 1, 1}));

    tabs->SetActiveTab(0);
    const double price = gc->player->levelUpCost;
    gc->Gold(price - 0.5);
    EXPECT_FALSE(player.levelUpButton->enabled);
    EXPECT_FALSE(player.levelUpButton->Click());  // a disabled button takes no click
    EXPECT_EQ(gc->player->level, 1);
    const engine::Color grey{0.4f, 0.4f, 0.4f, 1};
    EXPECT_EQ(player.goldText->color, grey);
    gc->Gold(price);
    EXPECT_TRUE(player.levelUpButton->enabled);
    EXPECT_NE(player.goldText->color, grey);
    ASSERT_TRUE(player.levelUpButton->Click());
    EXPECT_EQ(gc->player->level, 2);
    EXPECT_EQ(player.levelText.Text()->Text(), "Level 2");
    EXPECT_EQ(player.goldText->Text(), Price(gc->player->levelUpCost));
    EXPECT_FALSE(player.levelUpButton->enabled);  // the gold is spent
    EXPECT_EQ(player.goldText->color, grey);

    // A notation change redraws every amount.
    gc->Gold(1e9);
    SetLevel(*gc->player, 60);
    NumberFormatter::style = NumberFormatter::Style::Scientific;
    MessageSystem::SendMessage(MessageType::NotationChange, nullptr, true);
    EXPECT_EQ(player.goldText->Text(), Price(gc->player->levelUpCost));
    EXPECT_NE(player.goldText->Text().find('e'), std::string::npos);
    NumberFormatter::style = NumberFormatter::Style::Simplified;
}

TEST_F(UIShipTest, SkillIconsShowWhichSkillsAreBought) {
    Ally& ally = TheAlly(0);
    UIShip& panel = AllyPanel(0);
    EXPECT_FALSE(PlayerPanel().panelImageSkills->visible);  // the player's ship has no skills
    ASSERT_EQ(panel.imageSkills.size(), 10u);
    EXPECT_TRUE(panel.panelImageSkills->visible);
    SetLevel(ally, 30);
    gc->Gold(1e12);
    ally.skills[1]->Apply(true);
    for (size_t i = 0; i < 10; ++i) {
        SCOPED_TRACE(i);
        const std::string kind(SkillTypeName(ally.skills[i]->skillType));
        EXPECT_EQ(panel.imageSkills[i]->sprite, "TexturesPack/Skills/" + kind + (i == 1 ? " 1" : " 0"));
        EXPECT_EQ(panel.imageSkills[i]->color == (engine::Color{1, 1, 1, 1}), i == 1);
    }
    // A reset rebuilds the skills unbought, and the icons follow.
    gc->alliesController.Restart();
    EXPECT_TRUE(EndsWith(panel.imageSkills[1]->sprite, " 0"));
}

TEST_F(UIShipTest, SkillRowsShowTheirPriceAndSellFromTheUnlockingLevel) {
    Ally& ally = TheAlly(0);
    UIAllyInfo& window = tabs->AllyInfo();
    tabs->SetActiveTab(1);
    SetLevel(ally, 20);  // skill 0 (level 10) unlocked, skill 1 (level 25) not
    gc->Gold(1e30);
    EXPECT_FALSE(window.IsOpen());
    ASSERT_TRUE(AllyPanel(0).infoButton->Click());  // the picture opens the window
    ASSERT_TRUE(window.IsOpen());
    EXPECT_EQ(window.nameText.Text()->Text(), "Heron");
    EXPECT_EQ(window.levelText.Text()->Text(), "Level 20");
    EXPECT_EQ(window.damageText.Text()->Text(), NumberFormatter::Format(ally.GetDPS()) + " DPS");

    UISkill& open = *window.UISkills[0];
    UISkill& locked = *window.UISkills[1];
    EXPECT_EQ(open.skill, ally.skills[0].get());
    EXPECT_TRUE(open.textGold->visible);
    EXPECT_FALSE(open.textLevelUnlock.Text()->visible);
    EXPECT_EQ(open.textGold->Text(), Price(ally.skills[0]->cost));
    EXPECT_TRUE(open.buttonUnlock->enabled);
    EXPECT_NE(open.textDescription.Text()->Text().find(UISkill::Percentage(ally.skills[0]->value) + "%"), std::string::npos);
    // A locked skill shows what it will cost beside the level that unlocks it.
    EXPECT_TRUE(locked.textGold->visible);
    EXPECT_EQ(locked.textGold->Text(), Price(ally.skills[1]->cost));
    EXPECT_TRUE(locked.textLevelUnlock.Text()->visible);
    EXPECT_EQ(locked.textLevelUnlock.Text()->Text(), "Unlocks at level 25");
    EXPECT_FALSE(locked.buttonUnlock->enabled);  // whatever the gold
    EXPECT_FALSE(locked.buttonUnlock->Click());

    // Buying: paid once, the button goes, the icon turns, the row stops following the gold.
    const double gold = gc->Gold();
    ASSERT_TRUE(open.buttonUnlock->Click());
    EXPECT_TRUE(ally.skills[0]->applied);
    EXPECT_EQ(gc->Gold(), gold - ally.skills[0]->cost);
    EXPECT_FALSE(open.buttonUnlock->visible);
    EXPECT_TRUE(open.textBought->visible);
    EXPECT_TRUE(EndsWith(open.image->sprite, " 1"));
    EXPECT_TRUE(EndsWith(AllyPanel(0).imageSkills[0]->sprite, " 1"));
    EXPECT_FALSE(open.Registered());

    // The ally reaches the next skill's level while the window is open.
    ally.LevelUp(5, true);
    EXPECT_EQ(window.levelText.Text()->Text(), "Level 25");
    EXPECT_TRUE(locked.textGold->visible);
    EXPECT_FALSE(locked.textLevelUnlock.Text()->visible);
    EXPECT_TRUE(locked.buttonUnlock->enabled);
    gc->Gold(ally.skills[1]->cost - 1);
    EXPECT_FALSE(locked.buttonUnlock->enabled);

    // A reset rebuilds the skills: the rows follow the new ones, not the dropped ones.
    gc->alliesController.Restart();
    EXPECT_EQ(locked.skill, ally.skills[1].get());
    EXPECT_TRUE(open.buttonUnlock->visible);
    EXPECT_FALSE(open.buttonUnlock->enabled);  // level 0 again

    ASSERT_TRUE(window.closeButton->Click());
    EXPECT_FALSE(window.IsOpen());
    for (const auto& row : window.UISkills) EXPECT_FALSE(row->Registered());
    // The window no longer follows the ally.
    SetLevel(ally, 3);
    EXPECT_EQ(window.levelText.Text()->Text(), "Level 0");
}

TEST_F(UIShipTest, TheAllyWindowGreysPricesTheGoldDoesNotReachAndFollowsTheNotation) {
    const engine::Color gold{Const::colorGold.r, Const::colorGold.g, Const::colorGold.b, 1};
    const engine::Color grey{0.4f, 0.4f, 0.4f, 1};
    Ally& ally = TheAlly(0);
    UIAllyInfo& window = tabs->AllyInfo();
    tabs->SetActiveTab(1);
    SetLevel(ally, 20);  // skill 0 unlocked, skill 1 not
    const double cost0 = ally.skills[0]->cost;
    const double cost1 = ally.skills[1]->cost;
    ASSERT_LT(cost0, cost1);
    gc->Gold(cost0);
    ASSERT_TRUE(AllyPanel(0).infoButton->Click());
    UISkill& open = *window.UISkills[0];
    UISkill& locked = *window.UISkills[1];
    struct Case {
        double gold;
        bool openAffordable, lockedAffordable;
    };
    // The colour tells the gold; the unlock text and the disabled button tell the level.
    const Case cases[] = {{cost0, true, false}, {cost1, true, true}, {cost0 - 1, false, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.gold);
        gc->Gold(c.gold);
        EXPECT_EQ(open.textGold->color, c.openAffordable ? gold : grey);
        EXPECT_EQ(locked.textGold->color, c.lockedAffordable ? gold : grey);
        EXPECT_FALSE(locked.buttonUnlock->enabled);
    }

    // A notation change redraws the open window's amounts.
    SetLevel(ally, 400);
    UISkill& dear = *window.UISkills[9];
    ASSERT_GE(dear.skill->cost, 1e6);
    NumberFormatter::style = NumberFormatter::Style::Scientific;
    MessageSystem::SendMessage(MessageType::NotationChange, nullptr, true);
    EXPECT_EQ(dear.textGold->Text(), Price(dear.skill->cost));
    EXPECT_NE(dear.textGold->Text().find('e'), std::string::npos);
    EXPECT_EQ(window.damageText.Text()->Text(), NumberFormatter::Format(ally.GetDPS()) + " DPS");
    EXPECT_NE(window.damageText.Text()->Text().find('e'), std::string::npos);
    NumberFormatter::style = NumberFormatter::Style::Simplified;
    // Closed, the window hears no more of it.
    ASSERT_TRUE(window.closeButton->Click());
    const std::string closedText = dear.textGold->Text();
    MessageSystem::SendMessage(MessageType::NotationChange, nullptr, true);
    EXPECT_EQ(dear.textGold->Text(), closedText);
}

TEST_F(UIShipTest, UnlockAllBuysEverySkillUpToTheFirstLockedOrUnaffordableOne) {
    UIUnlockSkills& unlockAll = *tabs->UnlockSkills();
    Ally& a = TheAlly(0);
    Ally& b = TheAlly(1);
    Ally& idle = TheAlly(2);  // not bought: never touched
    tabs->SetActiveTab(1);
    EXPECT_FALSE(unlockAll.Button().enabled);  // no active ally

    SetLevel(a, 30);  // skills 0 and 1 unlocked
    SetLevel(b, 12);  // skill 0 unlocked
    // Gold for the first skill of a, not for its second: the walk stops there and b's first skill,
    // pricier still, is out of reach too.
    gc->Gold(a.skills[0]->cost + a.skills[1]->cost - 1);
    EXPECT_TRUE(unlockAll.Button().enabled);
    ASSERT_TRUE(unlockAll.Button().Click());
    EXPECT_TRUE(a.skills[0]->applied);
    EXPECT_FALSE(a.skills[1]->applied);
    EXPECT_FALSE(b.skills[0]->applied);
    EXPECT_NEAR(gc->Gold(), a.skills[1]->cost - 1, 1e-9 * a.skills[1]->cost);

    // Just enough for both that are left: the gold falls with each purchase.
    gc->Gold(a.skills[1]->cost + b.skills[0]->cost + 1);
    ASSERT_TRUE(unlockAll.Button().Click());
    EXPECT_TRUE(a.skills[1]->applied);
    EXPECT_TRUE(b.skills[0]->applied);
    EXPECT_NEAR(gc->Gold(), 1, 1e-9 * b.skills[0]->cost);
    gc->Gold(1e30);
    EXPECT_FALSE(a.skills[2]->applied);  // level 50 needed
    for (const auto& skill : idle.skills) EXPECT_FALSE(skill->applied);
    // What is left lies behind skills the levels do not unlock yet.
    EXPECT_FALSE(unlockAll.Button().enabled);
    EXPECT_FALSE(UIUnlockSkills::CanUnlockAny(gc->alliesController, 1e300));
    a.LevelUp(20, true);  // level 50
    EXPECT_TRUE(unlockAll.Button().enabled);
}

TEST(UISkillTest, PercentagesReadInTheirShortestForm) {
    struct Case { float value; const char* text; };
    const Case cases[] = {{0.05f, "5"}, {0.025f, "2.5"}, {0.1f, "10"}, {1.5f, "150"}, {0.125f, "12.5"}, {0, "0"}, {2, "200"}};
    for (const Case& c : cases) EXPECT_EQ(UISkill::Percentage(c.value), c.text) << c.value;
}

TEST(UIShipLabelTest, NamedWordsFillTheirSlotsAndFollowTheLanguageAlsoAfterAMove) {
    engine::Resources::AddRoot(STARWAKE_RESOURCES_DIR);
    LanguageSet set;
    ASSERT_EQ(LanguageSetImport::Import(set), "");
    engine::WidgetText text("t");
    UIShip::Label label(&text, "AllyDamageSkillDesc");
    label.SetValue(0, "25");
    EXPECT_EQ(text.Text(), "This ship's damage +25%");
    label.PreText("> ");
    label.PostText(" <");
    EXPECT_EQ(text.Text(), "> This ship's damage +25% <");
    label.SetValue(7, "x");  // past the end: appended as the second value
    label.SetValue(0, "50");
    EXPECT_EQ(text.Text(), "> This ship's damage +50% <");
    // Panels hold their labels by value: a moved label still follows the language.
    UIShip::Label moved = std::move(label);
    LanguageSet::SetLanguage(LanguageCode::Spanish);
    EXPECT_EQ(text.Text(), "> Da\u00F1o de esta nave +50% <");
    moved.Word("NoSuchWord");  // not a key: only the texts around it
    EXPECT_EQ(text.Text(), ">  <");
    const uint32_t revision = text.Revision();
    moved.PostText(" <");  // nothing changed: nothing written
    EXPECT_EQ(text.Revision(), revision);
    moved.Word("Level");
    EXPECT_EQ(text.Text(), "> Nivel <");
    LanguageSet::SetLanguage(LanguageCode::English);
    EXPECT_EQ(text.Text(), "> Level <");
}
