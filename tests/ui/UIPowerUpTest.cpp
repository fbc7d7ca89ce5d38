// The power-ups' HUD buttons, the automatic finger's indicator and the power-up rows of the ship tab in
// the running game, through their widgets.
#include <gtest/gtest.h>

#include "common/MessageSystem.h"
#include "common/NumberFormatter.h"
#include "core/Const.h"
#include "core/Enemy.h"
#include "core/GameController.h"
#include "engine/WidgetButton.h"
#include "engine/WidgetImage.h"
#include "engine/WidgetScrollArea.h"
#include "engine/WidgetText.h"
#include "powerups/AutoFinger.h"
#include "powerups/AutoShooter.h"
#include "powerups/IncreaseCritical.h"
#include "powerups/PlayerDamage.h"
#include "powerups/Restart.h"
#include "ships/Player.h"
#include "support/GameFixture.h"
#include "ui/UIAutoFinger.h"
#include "ui/UIController.h"
#include "ui/UIPowerUp.h"
#include "ui/UIPowerUpButton.h"
#include "ui/UIPowerUps.h"
#include "ui/UIRestartButton.h"
#include "ui/UITabs.h"

using namespace game;
using State = PowerUp::StateName;

namespace {

// Counts the messages rather than noting that one came, so a repeated announcement is noticed.
struct MarkerListener {
    int available = 0;
    int bought = 0;
    bool OnAvailable(BaseMessage*) { ++available; return false; }
    bool OnBought(BaseMessage*) { ++bought; return false; }
};

// The running game; the enemy cannot die, so no gold comes in unless a test gives it.
class UIPowerUpTest : public testing_support::GameFixture {
protected:
    void SetUp() override {
        NumberFormatter::style = NumberFormatter::Style::Simplified;
        StartGame(5);
        gc->enemy()->maxHitPoints = gc->enemy()->hitPoints = 1e300;
        ui = scene.powerUpUi;
        // A fatal failure here also keeps the test body from running, so the tests can use ui
        // without checking it.
        ASSERT_NE(ui, nullptr);
        _listening.push_back(MessageSystem::AttachListener(MessageType::PowerUpAvailable,
                                                           MessageHandlerDelegate(&listener, &MarkerListener::OnAvailable)));
        _listening.push_back(
            MessageSystem::AttachListener(MessageType::PowerUpBought, MessageHandlerDelegate(&listener, &MarkerListener::OnBought)));
    }
    // Finds the button by the identity of its power-up. Returning a reference leaves no way to say
    // "none", so a miss throws, which the test framework reports as a failure of that test.
    UIPowerUpButton& Button(const PowerUp* p) {
        for (auto& b : ui->Buttons())
            if (b->powerUp == p) return *b;
        throw std::runtime_error("no button");
    }
    UIPowerUp& Row(const PowerUp* p) {
        for (auto& r : ui->Rows())
            if (r->powerUp == p) return *r;
        throw std::runtime_error("no row");
    }
    // Takes the level to reach, not the number of levels to add: from 199, ShipLevel(200) adds
    // one.
    void ShipLevel(int level) { player->LevelUp(level - player->level, false); }
    // The ship tab's page out, so that its rows take clicks.
    void OpenShipTab() {
        scene.ui->SetActiveTab(0);
        Seconds(1);
    }
    // Lets the bus deliver what was sent.
    void Deliver() { Frames(2); }

    UIPowerUps* ui = nullptr;
    MarkerListener listener;
    // Declared after listener and so destroyed before it, which means the connections go while the
    // object they point to still exists.
    std::vector<engine::Connection> _listening;
};

}  // namespace

TEST_F(UIPowerUpTest, TheListHoldsTheShipThenTheSixPowerUpsThenTheRestartSlot) {
    const engine::WidgetScrollArea& list = scene.ui->Tabs().List(0);
    std::vector<std::string> names;
    for (size_t i = 0; i < list.ChildCount(); ++i) names.push_back(list.Child(i)->Name());
    const std::vector<std::string> expected = {"Player", "AutoShooter", "IncreaseAlliesSpeed", "PlayerDamage", "IncreaseGold",
                                               "AlliesDamage", "IncreaseCritical", "Restart"};
    EXPECT_EQ(names, expected);
    // Two fewer than the list's entries, as the ship and the restart slot have no HUD button.
    EXPECT_EQ(ui->Buttons().size(), 6u);
    ASSERT_NE(ui->AutoFingerIndicator(), nullptr);
}

TEST_F(UIPowerUpTest, TheHudButtonShowsOnceBoughtThenFillsItsRingWhileRunningAndEmptiesItThroughTheCooldown) {
    AutoShooter& p = *AutoShooter::Instance;
    UIPowerUpButton& b = Button(&p);
    // Brings the button up to date at this exact moment instead of leaving it to whenever the HUD
    // last refreshed.
    b.RefreshTimer();
    EXPECT_FALSE(b.useButton->visible);
    EXPECT_EQ(b.coolDownText->Text(), "");

    p.LevelUp(false);
    // RefreshTimer is not called here, so this also checks that the HUD picks up the purchase by
    // itself as frames run.
    Seconds(0.2);
    EXPECT_TRUE(b.useButton->Interactive());
    EXPECT_EQ(b.image->sprite, "TexturesPack/PowerUps/AutoShooter");
    ASSERT_TRUE(b.useButton->Click());
    EXPECT_EQ(p.state, State::Using);

    // 12.4 s left of the 30: the countdown reads the whole 12 plus one.
    Seconds(17.6);
    b.RefreshTimer();
    EXPECT_TRUE(b.useButton->visible);
    // During the run the button stays on screen to carry the ring but cannot be clicked again.
    EXPECT_FALSE(b.useButton->enabled);
    EXPECT_EQ(b.coolDownText->Text(), "13");
    EXPECT_NEAR(b.coolDownSlider->FillAmount(), 17.6f / 30, 0.01f);
    EXPECT_TRUE(b.glow->visible);

    // The glow pulses between its bounds while the run lasts.
    float low = 1, high = 0;
    // No frame runs inside this loop, so the pulse advances with the RefreshTimer calls
    // themselves. Sixty of them must bring it within 0.1 of both bounds, 0.2 and 0.8, without
    // crossing either.
    for (int i = 0; i < 60; ++i) {
        b.RefreshTimer();
        low = std::min(low, b.glow->color.a);
        high = std::max(high, b.glow->color.a);
    }
    EXPECT_LT(low, 0.3f);
    EXPECT_GT(high, 0.7f);
    EXPECT_GE(low, 0.2f);
    EXPECT_LE(high, 0.8f);

    // 100 s after the start: 200 s of the cooldown left, and the ring a third of the way down.
    Seconds(100 - 17.6);
    b.RefreshTimer();
    ASSERT_EQ(p.state, State::CoolDown);
    // Again the whole seconds plus one: 200 left reads as 201, which is 3 minutes 21. The cooldown
    // is 300 s counted from the start of the run, so the ring stands at 200 / 300.
    EXPECT_EQ(b.coolDownText->Text(), "3:21");
    EXPECT_NEAR(b.coolDownSlider->FillAmount(), 2.0f / 3, 0.01f);
    EXPECT_FALSE(b.glow->visible);
    EXPECT_FALSE(b.useButton->enabled);

    // Goes 0.3 s past the end of the cooldown, and the cleared text and ring are then read without
    // a manual refresh.
    Seconds(200.3);
    EXPECT_EQ(p.state, State::Ready);
    EXPECT_TRUE(b.useButton->Interactive());
    EXPECT_EQ(b.coolDownText->Text(), "");
    EXPECT_FLOAT_EQ(b.coolDownSlider->FillAmount(), 0);
}

// A power-up at level 0 has no cooldown to show: when its run ends it goes straight back to
// Unavailable, and the button disappears.
TEST_F(UIPowerUpTest, AFreeRunOfAnUnboughtPowerUpShowsItsRingThenLeavesTheHud) {
    PlayerDamage& p = *PlayerDamage::Instance;
    UIPowerUpButton& b = Button(&p);
    // A run of 10 s. After 4 of them 6 are left, shown as 6 + 1 with a leading zero, and the ring
    // is 4 / 10 full.
    p.Use(false, 10);
    Seconds(4);
    b.RefreshTimer();
    EXPECT_TRUE(b.useButton->visible);
    EXPECT_FALSE(b.useButton->enabled);
    EXPECT_EQ(b.coolDownText->Text(), "07");
    EXPECT_NEAR(b.coolDownSlider->FillAmount(), 0.4f, 0.01f);
    Seconds(6.3);
    EXPECT_EQ(p.state, State::Unavailable);
    EXPECT_FALSE(b.useButton->visible);
    EXPECT_EQ(b.coolDownText->Text(), "");
}

TEST_F(UIPowerUpTest, TheAutomaticFingerIndicatorShowsOnlyWhileItRuns) {
    UIAutoFinger& indicator = *ui->AutoFingerIndicator();
    AutoFinger& finger = *AutoFinger::Instance;
    indicator.RefreshTimer();
    EXPECT_FALSE(indicator.Indicator().visible);
    finger.currentDuration = 500;  // time left on paper, but not running
    indicator.RefreshTimer();
    EXPECT_FALSE(indicator.Indicator().visible);
    EXPECT_EQ(indicator.coolDownText->Text(), "");

    finger.Use(false, 90);
    Seconds(1.5);
    EXPECT_TRUE(indicator.Indicator().visible);
    // 88.5 s are left of the 90, so the text shows 88 + 1 = 89 s as 1 minute 29, here with the
    // minutes padded to two digits.
    EXPECT_EQ(indicator.coolDownText->Text(), "01:29");
    // 90.5 s in total, just past the end of the run.
    Seconds(89);
    EXPECT_FALSE(indicator.Indicator().visible);
}

// The ship's level and the gold are separate conditions. The gold is made ample first, so that
// only the level can be keeping the row shut.
TEST_F(UIPowerUpTest, ARowBelowItsRequiredLevelShowsTheLevelInsteadOfThePriceAndStaysShut) {
    PowerUp& p = *IncreaseCritical::Instance;
    UIPowerUp& row = Row(&p);
    gc->Gold(1e30);  // far more than the price
    EXPECT_FALSE(row.levelUpButton->enabled);
    EXPECT_FALSE(row.goldText->visible);
    EXPECT_TRUE(row.unlockLevelText.Text()->visible);
    EXPECT_EQ(row.unlockLevelText.Text()->Text(), "Unlocks at level 180");
    EXPECT_FALSE(row.imageNew->visible);

    ShipLevel(180);
    gc->Gold(1e30);
    EXPECT_TRUE(row.levelUpButton->enabled);
    EXPECT_TRUE(row.goldText->visible);
    EXPECT_FALSE(row.unlockLevelText.Text()->visible);
    // The expected text is built from the current cost, so this checks which figure the row shows
    // and not how large it is.
    EXPECT_EQ(row.goldText->Text(), "$ " + NumberFormatter::Format(p.levelUpCost));
}

TEST_F(UIPowerUpTest, ARowAnnouncesAPossiblePurchaseOnceAndItsClickBuysALevel) {
    AutoShooter& p = *AutoShooter::Instance;
    UIPowerUp& row = Row(&p);
    ShipLevel(10);
    EXPECT_EQ(row.buttonText.Text()->Text(), "Unlock");
    EXPECT_FALSE(row.increaseLevelUpText->visible);
    EXPECT_EQ(row.background->color, (engine::Color{Const::disabledColor.r, Const::disabledColor.g, Const::disabledColor.b, 1}));
    EXPECT_EQ(row.descriptionText.Text()->Text(), "A drone fires 10 shots a second, each 100% of your tap damage");

    // Copied because buying a level changes levelUpCost, and the sums below need the price that
    // was paid.
    const double price = p.levelUpCost;
    // Gold with an argument sets the total rather than adding to it. One short of the price must
    // leave the button shut.
    gc->Gold(price - 1);
    EXPECT_FALSE(row.levelUpButton->enabled);
    gc->Gold(price * 2);
    gc->Gold(price * 3);  // still possible: announced once
    Deliver();
    EXPECT_TRUE(row.imageNew->visible);
    EXPECT_EQ(listener.available, 1);

    // The row's button takes clicks only while its page is out.
    OpenShipTab();
    ASSERT_TRUE(row.levelUpButton->Click());
    Deliver();
    EXPECT_EQ(p.level, 1);
    // The purse was last set to three prices and one was paid.
    EXPECT_DOUBLE_EQ(gc->Gold(), price * 2);
    EXPECT_FALSE(row.imageNew->visible);
    EXPECT_EQ(listener.bought, 1);
    EXPECT_EQ(row.levelText.Text()->Text(), "Level 1");
    EXPECT_EQ(row.buttonText.Text()->Text(), "Level up");
    EXPECT_TRUE(row.increaseLevelUpText->visible);
    EXPECT_EQ(row.increaseLevelUpText->Text(), "+20%");
    EXPECT_EQ(row.background->color, (engine::Color{1, 1, 1, 1}));
    // The next level costs 1.11^180 times more: out of reach now.
    EXPECT_FALSE(row.levelUpButton->enabled);

    // A restart hides a marker that is showing.
    gc->Gold(1e300);
    Deliver();
    // The marker has to be showing first, or the check after the restart would pass without
    // proving anything.
    ASSERT_TRUE(row.imageNew->visible);
    // No frame runs before the next check, so with true as the last argument the message has to
    // reach the row during this call.
    MessageSystem::SendMessage(MessageType::Restart, nullptr, true);
    EXPECT_FALSE(row.imageNew->visible);
}

TEST_F(UIPowerUpTest, TheRestartSlotOpensAtLevel200AndItsMarkerWaitsForTheFirstRestart) {
    UIRestartButton& row = *ui->RestartRow();
    int asked = 0;
    // Held in a local declared after asked, so the subscription object is destroyed before the
    // counter its callback writes to.
    engine::Connection counted = Restart::Instance->RestartRequested.Subscribe([&] { ++asked; });
    EXPECT_FALSE(row.levelUpButton->enabled);
    EXPECT_TRUE(row.unlockLevelText.Text()->visible);
    EXPECT_EQ(row.unlockLevelText.Text()->Text(), "Unlocks at level 200");
    EXPECT_EQ(row.buttonText.Text()->Text(), "Restart");
    // The restart slot has no price, so the gold text in its panel stays hidden.
    EXPECT_FALSE(row.Panel().FindByName("goldText")->visible);

    // One level short of the requirement, to pin the exact point at which the slot opens.
    ShipLevel(199);
    EXPECT_FALSE(row.levelUpButton->enabled);
    ShipLevel(200);
    Deliver();
    EXPECT_TRUE(row.levelUpButton->enabled);
    EXPECT_FALSE(row.unlockLevelText.Text()->visible);
    EXPECT_TRUE(row.imageNew->visible);
    EXPECT_EQ(listener.available, 1);
    // A further level while the slot is already open must not announce it again.
    ShipLevel(201);
    Deliver();
    EXPECT_EQ(listener.available, 1);

    OpenShipTab();
    ASSERT_TRUE(row.levelUpButton->Click());
    EXPECT_EQ(asked, 1);
    // The click only raises the request counted above. The restart itself is not carried out or
    // bought as a level.
    EXPECT_EQ(Restart::Instance->level, 0);
    MessageSystem::SendMessage(MessageType::Restart, nullptr, true);
    EXPECT_FALSE(row.imageNew->visible);
    // A game that has been restarted shows no marker again.
    gc->stats.restarts = 1;
    // The marker is already hidden at this point, so what is checked is that a refresh does not
    // bring it back.
    row.Refresh();
    EXPECT_FALSE(row.imageNew->visible);
}
