// The diamond shop: prices and stored uses (used first), the locks of its entries, the amounts on
// offer following the level, the notation and the pre-relic gold, the "new" mark with the tab's badge,
// the analytics names, and the stored uses kept by a save.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "bonuses/DailyBonus.h"
#include "common/MessageSystem.h"
#include "common/NumberFormatter.h"
#include "core/CustomDateTime.h"
#include "core/GameController.h"
#include "core/SaveData.h"
#include "achievements/AchievementsController.h"
#include "engine/DateTime.h"
#include "engine/WidgetButton.h"
#include "engine/WidgetScrollArea.h"
#include "engine/WidgetImage.h"
#include "engine/WidgetText.h"
#include "platform/NativeBridge.h"
#include "powerups/AutoFinger.h"
#include "scene/GameScene.h"
#include "shop/ShopController.h"
#include "shop/ShopItem.h"
#include "ui/UIController.h"
#include "ui/UIDailyBonus.h"
#include "ui/UIShop.h"
#include "ui/UITabNotification.h"
#include "support/GameFixture.h"

namespace {

namespace fs = std::filesystem;
using engine::DateTime;
using engine::DateTimeKind;
using game::CustomDateTime;
using game::ShopController;
using game::ShopItemDiamond;
using game::UIShop;

// Records the analytics events the shop sends.
class RecordingBridge : public game::NativeBridge {
public:
    void ShowInterstitial() override {}
    void ShowVideoReward() override {}
    bool RewardVideoAvailable() override { return true; }
    void SetAlarmNotification(game::AlarmType, const std::string&, const std::string&, int64_t) override {}
    void CancelAlarms() override {}
    bool CheckPermission() override { return true; }
    void RequestPermission() override {}
    void RevokeConsent() override {}
    void EnviarPantalla(const std::string& pantalla) override { screens.push_back(pantalla); }
    std::vector<std::string> screens;
};

// What the first level of an achievement pays: bought gold and relic gold count as earned.
constexpr int FirstAchievementLevel = game::AchievementsController::diamondReward[0];

// Runs each test against the whole game scene. The helpers go through scene.shop and scene.ui, so
// StartGame has to come first in every test that uses them.
class ShopTest : public testing_support::GameFixture {
protected:
    // The bridge is cleared before the scene is torn down, because a test's RecordingBridge is a
    // local of the test body and is already destroyed here. The notation style is static, so a
    // Scientific left behind would reach the next test.
    void TearDown() override {
        game::NativeBridge::Instance = nullptr;
        GameFixture::TearDown();
        game::NumberFormatter::style = game::NumberFormatter::Style::Simplified;
    }
    void GoOnline() {
        CustomDateTime::UpdateTime(true, DateTime::FromParts(2026, 6, 10, 15, 30, 0, 0, DateTimeKind::Local));
        // The day's bonus offered with the time is not what these tests are about.
        if (scene.ui->DailyBonus().IsOpen()) scene.ui->DailyBonus().Close();
    }
    ShopController& Shop() { return *scene.shop; }
    UIShop& Entry(ShopItemDiamond type) { return *Shop().Entry(type); }
    // Reads the button itself rather than LockReason, so a test also notices when the shop worked
    // out a new state but did not refresh the entry.
    bool Enabled(ShopItemDiamond type) { return Entry(type).levelUpButton->enabled; }
};

TEST_F(ShopTest, TheEntriesHeadTheDiamondsTabInTheirOrder) {
    StartGame(3);
    const auto& list = scene.ui->Tabs().List(3);
    ASSERT_GE(list.ChildCount(), 3u);
    EXPECT_EQ(list.Child(0)->Name(), "gold");
    EXPECT_EQ(list.Child(1)->Name(), "autofinger");
    EXPECT_EQ(list.Child(2)->Name(), "restart");
    EXPECT_LT(list.Child(0)->rect.y, list.Child(1)->rect.y);
    EXPECT_LT(list.Child(1)->rect.y, list.Child(2)->rect.y);
    EXPECT_FALSE(scene.ui->Tabs().Page(3).FindByName("Empty")->visible);
    // The prices repeat the shop's own data on purpose: a changed price has to be changed here
    // too, and in the diamond sums of the tests below.
    const struct {
        ShopItemDiamond type;
        int cost;
        const char* name;
    } items[] = {{ShopItemDiamond::gold, 100, "Lots of gold"},
                 {ShopItemDiamond::autofinger, 200, "Automatic finger"},
                 {ShopItemDiamond::restart, 300, "Fast restart"}};
    for (const auto& i : items) {
        SCOPED_TRACE(i.name);
        EXPECT_EQ(Shop().Item(i.type)->cost, i.cost);
        EXPECT_EQ(Entry(i.type).diamondText->Text(), "\u00BA " + std::to_string(i.cost));
        EXPECT_EQ(Entry(i.type).nameText.Text()->Text(), i.name);
        EXPECT_EQ(Entry(i.type).image->sprite, "TexturesPack/ShopItems/" + std::string(game::ShopItemDiamondName(i.type)));
    }
    // 3600 seconds is one hour; the expected time goes through the same formatter as the shop's
    // text, so only the length of the run is fixed here, not the wording of an hour.
    EXPECT_EQ(Entry(ShopItemDiamond::autofinger).descriptionText.Text()->Text(),
              "30 automatic taps a second for " + game::NumberFormatter::FormatTime(3600, true, true));
}

TEST_F(ShopTest, AtAHundredDiamondsTheGoldUnlocksAndBuyingSpendsThem) {
    StartGame(3);
    // The expected amounts below hold for level 1 alone, so the test stops here if a new game
    // starts elsewhere.
    ASSERT_EQ(gc->level, 1);
    // The most 10000 ordinary enemies of level 1 pay: 1.53 x 20 x 0.07 x 10000 in single-precision constants.
    EXPECT_NEAR(Shop().goldAmount, 21419.9996, 1e-3);
    // 21419.9996 rounds to 21.42 thousands, which the simplified notation writes as 21.42A.
    EXPECT_NE(Entry(ShopItemDiamond::gold).descriptionText.Text()->Text().find("$ 21.42A"), std::string::npos)
        << Entry(ShopItemDiamond::gold).descriptionText.Text()->Text();
    // 99 is one short of the price and 100 meets it exactly, so the two checks pin the limit as
    // inclusive.
    gc->Diamond(99);
    EXPECT_FALSE(Enabled(ShopItemDiamond::gold));
    gc->Diamond(100);
    EXPECT_TRUE(Enabled(ShopItemDiamond::gold));
    // The gold before the click; the difference afterwards is the purchase alone, whatever the run
    // already held.
    const double gold = gc->Gold();
    Entry(ShopItemDiamond::gold).Click();
    // The gold bought is earned gold: it reaches the first total-gold achievement, which pays its diamond.
    EXPECT_EQ(gc->Diamond(), 0 + FirstAchievementLevel);
    EXPECT_DOUBLE_EQ(gc->Gold() - gold, Shop().goldAmount);
    // The 100 diamonds are spent, and the achievement's reward does not cover another purchase, so
    // the same click has to lock the button again.
    EXPECT_FALSE(Enabled(ShopItemDiamond::gold));
    // Refused without diamonds or a stored use: nothing changes.
    EXPECT_EQ(Shop().Buy(*Shop().Item(ShopItemDiamond::gold)), ShopController::Spent::nothing);
    EXPECT_DOUBLE_EQ(gc->Gold() - gold, Shop().goldAmount);
}

TEST_F(ShopTest, AStoredUseGoesFirstAndCostsNoDiamonds) {
    StartGame(3);
    RecordingBridge bridge;
    // Installed after StartGame, because the list at the end is compared whole and a screen sent
    // during start-up would break it. The pointer refers to a local, and TearDown clears it.
    game::NativeBridge::Instance = &bridge;
    gc->Diamond(500);
    UIShop& entry = Entry(ShopItemDiamond::gold);
    // With one use stored the entry changes its look at once: the label turns to Use, the price
    // disappears and the count appears, all without a frame being run.
    Shop().AddQty(ShopItemDiamond::gold, 1);
    EXPECT_EQ(entry.buttonText.Text()->Text(), "Use");
    EXPECT_FALSE(entry.diamondText->visible);
    EXPECT_TRUE(entry.amountText.Text()->visible);
    EXPECT_EQ(entry.amountText.Text()->Text(), "Uses: 1");
    const double gold = gc->Gold();
    entry.Click();
    EXPECT_EQ(gc->Diamond(), 500 + FirstAchievementLevel) << "the stored use paid (and the gold its first achievement)";
    EXPECT_DOUBLE_EQ(gc->Gold() - gold, Shop().goldAmount);
    // The stored use is gone, so the entry returns to its price and the next click is paid with
    // diamonds.
    EXPECT_EQ(Shop().GetQty(ShopItemDiamond::gold), 0);
    EXPECT_EQ(entry.buttonText.Text()->Text(), "Buy");
    EXPECT_TRUE(entry.diamondText->visible);
    EXPECT_FALSE(entry.amountText.Text()->visible);
    entry.Click();
    // 500 less the price of 100 gives 400. The achievement's reward is added once, although both
    // clicks brought gold, because its first level pays only once.
    EXPECT_EQ(gc->Diamond(), 400 + FirstAchievementLevel) << "then the price";
    // The restart item with two stored uses, bought on pre-relic gold.
    gc->PreRelicGold(3);
    // With two uses stored and pre-relic gold present the entry is unlocked, so this click takes a
    // stored use too.
    Shop().SetQty(ShopItemDiamond::restart, 2);
    Entry(ShopItemDiamond::restart).Click();
    // The number in a name is the quantity held before the click: 1 for the stored gold use, 0 for
    // the one bought with diamonds, and 2 for the restart although one of those is being spent.
    // BuyItemDiamond marks the diamond purchase.
    EXPECT_EQ(bridge.screens, (std::vector<std::string>{"BuyItem_gold_had_1", "BuyItemDiamond_gold_had_0", "BuyItem_restart_had_2"}));
}

TEST_F(ShopTest, TheRelicGoldItemNeedsPreRelicGoldAndLeavesTheRunAlone) {
    StartGame(3);
    scene.ui->SetActiveTab(3);  // the descriptions are written while the diamonds tab shows them
    gc->Diamond(1000);
    UIShop& entry = Entry(ShopItemDiamond::restart);
    // 1000 diamonds cover the price of 300, so only the missing pre-relic gold can be what locks
    // the entry.
    EXPECT_FALSE(Enabled(ShopItemDiamond::restart)) << "no pre-relic gold to turn into relic gold";
    EXPECT_FALSE(entry.LockReason(gc->Diamond()).empty());
    // 8 pre-relic gold times 1.5 gives the 12 expected below. 1.5f is exact in binary, so the
    // amounts can be compared for equality.
    gc->relicGoldFromPRGMultiplier = 1.5f;
    gc->PreRelicGold(8);
    EXPECT_TRUE(Enabled(ShopItemDiamond::restart));
    EXPECT_DOUBLE_EQ(Shop().relicGoldAmount, 12);
    EXPECT_EQ(entry.descriptionText.Text()->Text(), "Get <color=#24FFE5FF>& 12</color> now, as a restart would pay, and keep playing");
    // Kept to show that the purchase does not restart the run, which would change the level.
    const int level = gc->level;
    entry.Click();
    EXPECT_DOUBLE_EQ(gc->RelicGold(), 12);
    EXPECT_DOUBLE_EQ(gc->PreRelicGold(), 8) << "the pre-relic gold stays";
    EXPECT_EQ(gc->level, level);
    // 1000 less 300 leaves 700, and the achievement's reward comes on top.
    EXPECT_EQ(gc->Diamond(), 700 + FirstAchievementLevel) << "the relic gold reaches its first achievement";
    gc->PreRelicGold(0);
    EXPECT_FALSE(Enabled(ShopItemDiamond::restart));
    Shop().AddQty(ShopItemDiamond::restart, 1);
    EXPECT_FALSE(Enabled(ShopItemDiamond::restart)) << "a stored use does not lift the condition";
}

TEST_F(ShopTest, TheAutomaticFingerWaitsForNetworkTimeAndIsLockedWhileItRuns) {
    StartGame(3);
    gc->Diamond(1000);
    // The first half of the test needs the game offline; StartGame resets the network time, and
    // this makes sure of it.
    ASSERT_FALSE(CustomDateTime::IsAvailable());
    EXPECT_FALSE(Enabled(ShopItemDiamond::autofinger)) << "an hour of it is timed on network time";
    EXPECT_TRUE(Enabled(ShopItemDiamond::gold)) << "the others can be bought offline";
    GoOnline();
    EXPECT_TRUE(Enabled(ShopItemDiamond::autofinger)) << "unlocked as soon as the time arrives";
    Entry(ShopItemDiamond::autofinger).Click();
    // 1000 less 200, with no achievement reward, since this item hands out no gold.
    EXPECT_EQ(gc->Diamond(), 800);
    // Gives the run two frames to get going before its state is read.
    Frames(2);
    game::AutoFinger& finger = *game::AutoFinger::Instance;
    ASSERT_TRUE(finger.active);
    EXPECT_EQ(finger.currentDuration, 3600);
    Shop().AddQty(ShopItemDiamond::autofinger, 2);
    EXPECT_FALSE(Enabled(ShopItemDiamond::autofinger)) << "locked while it runs, even with stored uses";
    // The two uses just added are counted before the run ends, so the last check can show that
    // neither its end nor the direct call to Use took one.
    const int before = Shop().GetQty(ShopItemDiamond::autofinger);
    finger.Use(true, 1);  // shortens the run to a second
    // Twice the shortened run, so it is surely over when the state is read.
    Seconds(2);
    ASSERT_FALSE(finger.active);
    EXPECT_TRUE(Enabled(ShopItemDiamond::autofinger)) << "its end unlocks the entry";
    EXPECT_EQ(Shop().GetQty(ShopItemDiamond::autofinger), before);
}

TEST_F(ShopTest, AmountsFollowTheLevelTheMultiplierAndTheNotation) {
    StartGame(3);
    UIShop& gold = Entry(ShopItemDiamond::gold);
    const std::string atStart = gold.descriptionText.Text()->Text();
    const double atOne = Shop().goldAmount;
    // Level and multiplier are plain fields and announce nothing when assigned, so the change is
    // published by hand two lines further down.
    gc->level = 5;
    gc->goldMultiplier = 2;
    gc->ChangeLevelAction.Invoke();
    // Level 5 is four steps above level 1, so the amount grows by 1.53 to the fourth, about 5.48,
    // and the multiplier doubles that to about 10.96. The cast keeps the single-precision value of
    // 1.53; the double constant would miss the tolerance of 1e-9.
    EXPECT_NEAR(Shop().goldAmount / atOne, std::pow(static_cast<double>(1.53f), 4) * 2, 1e-9);
    EXPECT_EQ(gold.descriptionText.Text()->Text(), atStart) << "a hidden page's text waits";
    scene.ui->SetActiveTab(3);
    // 0.2 seconds are nine frames, time for the page now shown to write its waiting text.
    Seconds(0.2);
    EXPECT_NE(gold.descriptionText.Text()->Text().find("$ " + game::NumberFormatter::Format(Shop().goldAmount)), std::string::npos)
        << "written once the tab shows it";
    // Back to the starting values, so the amount is atOne again and only its notation can differ.
    gc->level = 1;
    gc->goldMultiplier = 1;
    gc->ChangeLevelAction.Invoke();
    game::NumberFormatter::style = game::NumberFormatter::Style::Scientific;
    // The tab is on show now, so the message has to rewrite the text at once; no frame runs before
    // the checks.
    game::MessageSystem::SendMessage(game::MessageType::NotationChange, nullptr, true);
    EXPECT_NE(gold.descriptionText.Text()->Text().find("$ " + game::NumberFormatter::Format(atOne)), std::string::npos);
    EXPECT_EQ(gold.descriptionText.Text()->Text().find("21.42A"), std::string::npos);
}

TEST_F(ShopTest, AReceivedUseMarksTheEntryAndTheTabUntilPressed) {
    StartGame(3);
    GoOnline();  // a collection is dated on network time
    game::UITabNotification& badge = scene.ui->Tabs().DiamondsBadge();
    UIShop& gold = Entry(ShopItemDiamond::gold);
    // Three grants reach two entries: gold twice and restart once. Gold therefore stores two uses
    // but carries one mark, and the badge counts 2, not 3.
    game::DailyBonus{game::DailyBonusType::alotGold, 1, 5}.Grant();
    game::DailyBonus{game::DailyBonusType::alotGold, 1, 5}.Grant();
    game::DailyBonus{game::DailyBonusType::restart, 1, 15}.Grant();
    Frames(1);
    EXPECT_TRUE(gold.imageNew->visible);
    EXPECT_TRUE(Entry(ShopItemDiamond::restart).imageNew->visible);
    EXPECT_FALSE(Entry(ShopItemDiamond::autofinger).imageNew->visible);
    EXPECT_EQ(Shop().GetQty(ShopItemDiamond::gold), 2);
    EXPECT_EQ(badge.count, 2) << "two entries hold something new";
    EXPECT_TRUE(badge.Badge().visible);
    // One press clears the mark although a stored use is still left, so the badge drops from 2 to
    // 1 while the quantity drops from 2 to 1 as well.
    gold.Click();
    Frames(1);
    EXPECT_FALSE(gold.imageNew->visible);
    EXPECT_EQ(badge.count, 1);
    gold.Click();  // the second use: no mark left to hide
    Frames(1);
    EXPECT_EQ(badge.count, 1);
    // A load restarts the run, not the shop's marks.
    gc->LoadStart();
    Frames(2);
    EXPECT_EQ(badge.count, 1);
    EXPECT_TRUE(badge.Badge().visible);
}

// Writes and reads real save files in a temporary folder of its own, so two games in a row can
// share one save without touching others.
class ShopSaveTest : public testing_support::GameFixture {
protected:
    void SetUp() override {
        // mkdtemp replaces the X characters inside the string's own buffer, so the pattern has to
        // be a writable string and the folder is taken from it only afterwards.
        std::string pattern = (fs::temp_directory_path() / "starwake-shop-XXXXXX").string();
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        folder = pattern;
        game::GameController::saveFolder = folder.string();
    }
    void TearDown() override {
        // The game ends first, while its save folder still exists; only then is the path reset and
        // the folder removed.
        GameFixture::TearDown();
        game::GameController::saveFolder.clear();
        fs::remove_all(folder);
    }
    fs::path folder;
};

TEST_F(ShopSaveTest, StoredUsesAndTheDailyCycleSurviveASaveAndLoad) {
    StartGame(8);
    // The arrival of network time offers the day's bonus, which the next line closes and thereby
    // collects.
    CustomDateTime::UpdateTime(true, DateTime::FromParts(2026, 6, 10, 15, 30, 0, 0, DateTimeKind::Local));
    scene.ui->DailyBonus().Close();  // collects day 1
    ASSERT_EQ(gc->loadData.dailyBonusStreak, 1);
    // The streak and the three quantities are all different, so a value saved or loaded into the
    // wrong field shows up.
    gc->loadData.dailyBonusStreak = 9;
    scene.shop->SetQty(ShopItemDiamond::gold, 3);
    scene.shop->SetQty(ShopItemDiamond::autofinger, 1);
    scene.shop->SetQty(ShopItemDiamond::restart, 7);
    const int64_t date = gc->loadData.lastDailyBonus;
    ASSERT_TRUE(gc->SaveNow().saved);
    // Ends the first game, so the values checked after the next StartGame come from the file and
    // not from memory.
    scene.Teardown();

    // StartGame also resets the network time, so this second game runs offline on the loaded
    // collection date.
    StartGame(8);
    EXPECT_EQ(scene.shop->GetQty(ShopItemDiamond::gold), 3);
    EXPECT_EQ(scene.shop->GetQty(ShopItemDiamond::autofinger), 1);
    EXPECT_EQ(scene.shop->GetQty(ShopItemDiamond::restart), 7);
    EXPECT_EQ(scene.shop->Entry(ShopItemDiamond::restart)->buttonText.Text()->Text(), "Use");
    EXPECT_EQ(gc->loadData.dailyBonusStreak, 9);
    EXPECT_EQ(gc->loadData.lastDailyBonus, date);
    // Without network time the loaded collection date stays as it was.
    ASSERT_TRUE(gc->SaveNow().saved);
    // Decodes the file without the game's loading code. If saving and loading swapped the same two
    // fields, the checks above would still pass, but these would not.
    game::SaveData record;
    std::string error;
    std::ifstream in(folder / "save.json");
    std::stringstream text;
    text << in.rdbuf();
    ASSERT_TRUE(game::savefile::DecodeEnvelope(text.str(), game::GameController::defaultPassPhrase, {}, record, error)) << error;
    EXPECT_EQ(record.lotsOfGoldAmount, 3);
    EXPECT_EQ(record.autofingerAmount, 1);
    EXPECT_EQ(record.fastRestartsAmount, 7);
    EXPECT_EQ(record.dailyBonusStreak, 9);
    EXPECT_EQ(record.lastDailyBonus, date);
}

}  // namespace
