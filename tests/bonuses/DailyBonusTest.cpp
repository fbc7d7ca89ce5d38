// The daily login cycle on the trusted clock: which day is due after which gap, the local midnight,
// the fifteen rewards and their payment, and the panel that shows them and pays on closing.
#include <gtest/gtest.h>

#include <cmath>
#include <stdexcept>

#include "../engine/ScopedTimeZone.h"
#include "bonuses/DailyBonusController.h"
#include "common/MessageSystem.h"
#include "core/CustomDateTime.h"
#include "core/Enemy.h"
#include "core/GameController.h"
#include "engine/DateTime.h"
#include "engine/Widget.h"
#include "engine/WidgetButton.h"
#include "engine/WidgetImage.h"
#include "engine/WidgetText.h"
#include "scene/GameScene.h"
#include "shop/ShopController.h"
#include "ui/UIController.h"
#include "ui/UIDailyBonus.h"
#include "ui/UIShop.h"
#include "ui/UITabNotification.h"
#include "support/GameFixture.h"

namespace {

using engine::DateTime;
using engine::DateTimeKind;
using game::CustomDateTime;
using game::DailyBonus;
using game::DailyBonusController;
using game::DailyBonusType;

class DailyBonusTest : public testing_support::GameFixture {
protected:
    // The game with network time at this local date-time.
    void StartAt(const DateTime& local) {
        StartGame(21);
        CustomDateTime::UpdateTime(true, local);
        ASSERT_TRUE(CustomDateTime::IsAvailable());
    }
    void StartOnline() { StartAt(DateTime::FromParts(2026, 6, 10, 15, 30, 0, 0, DateTimeKind::Local)); }
    // The last collection `daysAgo` calendar days before today, of that cycle day.
    void CollectedDaysAgo(int daysAgo, int streak) {
        gc->loadData.lastDailyBonus = CustomDateTime::Now().Date().AddDays(-daysAgo).ToBinary();
        gc->loadData.dailyBonusStreak = streak;
    }
    game::UIDailyBonus& Panel() { return scene.ui->DailyBonus(); }
};

TEST_F(DailyBonusTest, TheGapSinceTheLastCollectionPicksTheDay) {
    StartOnline();
    const struct {
        int daysAgo, streak;
        int expected;  // 0: none due
        const char* what;
    } cases[] = {
        {1, 0, 1, "a new game: its last collection reads as yesterday"},
        {1, 6, 7, "the day after day 6"},
        {1, 14, 15, "the last day of the cycle"},
        {1, 15, 1, "day 15 yesterday: the cycle starts again"},
        {2, 6, 1, "day 6 two days ago: a missed day starts again"},
        {40, 9, 1, "a long absence"},
        {0, 3, 0, "collected today already"},
        {-1, 3, 0, "the clock went back a day"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        CollectedDaysAgo(c.daysAgo, c.streak);
        EXPECT_EQ(DailyBonusController::DaysSinceLastBonus(), c.daysAgo);
        EXPECT_EQ(DailyBonusController::CheckDailyBonus(), c.expected != 0);
        if (c.expected != 0) {
            EXPECT_EQ(DailyBonusController::GetCurrentDailyBonus(), c.expected);
        } else {
            EXPECT_THROW(DailyBonusController::GetCurrentDailyBonus(), std::runtime_error);
        }
    }
    // A never-collected save (date 0, year 1) is due at once too.
    gc->loadData.lastDailyBonus = 0;
    gc->loadData.dailyBonusStreak = 0;
    EXPECT_EQ(DailyBonusController::GetCurrentDailyBonus(), 1);
}

TEST_F(DailyBonusTest, NothingIsDueDuringTheTutorialOrWithoutNetworkTime) {
    StartGame(21);
    EXPECT_FALSE(CustomDateTime::IsAvailable());
    EXPECT_EQ(gc->tutorialPart, -1) << "StartGame plays past the tutorial";
    EXPECT_FALSE(DailyBonusController::CheckDailyBonus()) << "no network time";
    EXPECT_FALSE(Panel().IsOpen());
    // The panel waits for the clock and opens when the time arrives with a bonus due.
    CustomDateTime::UpdateTime(true, DateTime::FromParts(2026, 6, 10, 9, 0, 0, 0, DateTimeKind::Local));
    EXPECT_TRUE(Panel().IsOpen());
    Panel().Close();
    CollectedDaysAgo(3, 2);
    gc->tutorialPart = 4;
    EXPECT_FALSE(DailyBonusController::CheckDailyBonus()) << "whatever the dates, not during the tutorial";
    gc->tutorialPart = -1;
    EXPECT_TRUE(DailyBonusController::CheckDailyBonus());
}

// The day turns at the local midnight: in Tokyo (UTC+9) 23:59 and 00:01 the next day are one UTC day.
TEST_F(DailyBonusTest, CollectingAt2359AndAgainAt0001GivesConsecutiveDays) {
    ScopedTimeZone tokyo("Asia/Tokyo");
    StartAt(DateTime::FromParts(2026, 6, 10, 14, 59, 0, 0, DateTimeKind::Utc).ToLocalTime());
    ASSERT_EQ(CustomDateTime::Now().Hour(), 23);
    Panel().Close();  // the new game's day 1, offered as the time arrived
    CollectedDaysAgo(1, 4);
    ASSERT_TRUE(DailyBonusController::CheckDailyBonus());
    Panel().Show();
    Panel().Close();
    EXPECT_EQ(gc->loadData.dailyBonusStreak, 5);
    EXPECT_FALSE(DailyBonusController::CheckDailyBonus());
    Seconds(120);
    ASSERT_EQ(CustomDateTime::Now().Hour(), 0) << CustomDateTime::Now().ToIso8601();
    EXPECT_EQ(CustomDateTime::Now().ToUniversalTime().Day(), 10) << "still the same UTC day";
    ASSERT_TRUE(DailyBonusController::CheckDailyBonus());
    EXPECT_EQ(DailyBonusController::GetCurrentDailyBonus(), 6);
    // The stored date is the local midnight of the collection, read back in the same zone.
    const DateTime stored = DateTime::FromBinary(gc->loadData.lastDailyBonus);
    EXPECT_EQ(stored.Day(), 10);
    EXPECT_EQ(stored.Hour(), 0);
}

TEST_F(DailyBonusTest, TheFifteenDaysOfTheCycle) {
    StartOnline();
    gc->level = 7;
    gc->goldMultiplier = 1.5f;
    // The most ten ordinary enemies of level 7 pay, with the average gain of treasure ships (chance c,
    // ten times the gold times m), and the gold multiplier; single-precision constants widened.
    const double c = static_cast<double>(game::Enemy::extraGoldChance);
    const double treasure = static_cast<double>(1.0f - game::Enemy::extraGoldChance) +
                            c * 10 * static_cast<double>(game::Enemy::extraGoldMultiplier);
    const double tenEnemies = std::pow(static_cast<double>(1.53f), 7) * 20 * static_cast<double>(0.07f) * 10 * 1.5 * treasure;
    const struct {
        DailyBonusType type;
        double quantity;
    } cycle[] = {
        {DailyBonusType::gold, tenEnemies},      {DailyBonusType::gold, 2 * tenEnemies},  {DailyBonusType::diamonds, 2},
        {DailyBonusType::gold, 5 * tenEnemies},  {DailyBonusType::alotGold, 1},           {DailyBonusType::gold, 8 * tenEnemies},
        {DailyBonusType::diamonds, 5},           {DailyBonusType::relics, 0},             {DailyBonusType::gold, 12 * tenEnemies},
        {DailyBonusType::autofinger, 1},         {DailyBonusType::gold, 15 * tenEnemies}, {DailyBonusType::relics, 0},
        {DailyBonusType::gold, 20 * tenEnemies}, {DailyBonusType::diamonds, 20},          {DailyBonusType::restart, 1},
    };
    static_assert(std::size(cycle) == DailyBonusController::TOTAL_DAYS);
    gc->stats.topLevel = 19;  // below level 20 the bosses pay no pre-relic gold
    for (int day = 1; day <= DailyBonusController::TOTAL_DAYS; ++day) {
        SCOPED_TRACE(day);
        const auto bonus = DailyBonusController::GetDailyBonus(day);
        ASSERT_TRUE(bonus);
        EXPECT_EQ(bonus->day, day);
        EXPECT_EQ(bonus->type, cycle[day - 1].type);
        EXPECT_NEAR(bonus->quantity, cycle[day - 1].quantity, cycle[day - 1].quantity * 1e-12);
    }
    EXPECT_FALSE(DailyBonusController::GetDailyBonus(0));
    EXPECT_FALSE(DailyBonusController::GetDailyBonus(16));
}

TEST_F(DailyBonusTest, RelicDaysFollowTheHighestLevelEverReached) {
    StartOnline();
    const struct {
        int topLevel;
        float multiplier;
        double day8, day12;
    } cases[] = {
        {19, 1, 0, 0},
        // n = (50 - 20) / 5 + 1 = 7: floor(log10(7) * 7 / 3 + 1) = 2 pre-relic gold.
        {50, 1, 4, 10},
        {50, 1.5f, 6, 15},
        // n = 1: floor(0 + 1) = 1.
        {20, 1, 2, 5},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.topLevel);
        gc->stats.topLevel = c.topLevel;
        gc->level = 3;  // the current level does not count
        gc->relicGoldFromPRGMultiplier = c.multiplier;
        EXPECT_DOUBLE_EQ(DailyBonusController::GetDailyBonus(8)->quantity, c.day8);
        EXPECT_DOUBLE_EQ(DailyBonusController::GetDailyBonus(12)->quantity, c.day12);
    }
}

TEST_F(DailyBonusTest, EachKindPaysAndRecordsTheCollection) {
    StartOnline();
    game::ShopController& shop = *scene.shop;
    const struct {
        DailyBonusType type;
        double quantity;
        double gold, relicGold;
        int diamonds;
        game::ShopItemDiamond stored;  // only for the three shop kinds
        bool storesUse;
    } cases[] = {
        {DailyBonusType::gold, 250.5, 250.5, 0, 0, {}, false},
        {DailyBonusType::diamonds, 5, 0, 0, 5, {}, false},
        {DailyBonusType::relics, 4, 0, 4, 0, {}, false},
        {DailyBonusType::alotGold, 1, 0, 0, 0, game::ShopItemDiamond::gold, true},
        {DailyBonusType::autofinger, 1, 0, 0, 0, game::ShopItemDiamond::autofinger, true},
        {DailyBonusType::restart, 1, 0, 0, 0, game::ShopItemDiamond::restart, true},
    };
    int day = 1;
    for (const auto& c : cases) {
        SCOPED_TRACE(game::DailyBonusTypeName(c.type));
        const double gold = gc->Gold(), relicGold = gc->RelicGold();
        const int diamonds = gc->Diamond();
        const int stored = c.storesUse ? shop.GetQty(c.stored) : 0;
        gc->loadData.lastDailyBonus = 0;
        DailyBonus{c.type, c.quantity, day}.Grant();
        EXPECT_DOUBLE_EQ(gc->Gold() - gold, c.gold);
        EXPECT_DOUBLE_EQ(gc->RelicGold() - relicGold, c.relicGold);
        EXPECT_EQ(gc->Diamond() - diamonds, c.diamonds);
        if (c.storesUse) {
            EXPECT_EQ(shop.GetQty(c.stored), stored + 1);
            EXPECT_TRUE(shop.Entry(c.stored)->imageNew->visible) << "the entry shows its new mark";
        }
        EXPECT_EQ(gc->loadData.dailyBonusStreak, day);
        EXPECT_EQ(gc->loadData.lastDailyBonus, CustomDateTime::Now().Date().ToBinary());
        ++day;
    }
    Frames(1);  // the marks' messages to the tab badge are queued
    EXPECT_EQ(scene.ui->Tabs().DiamondsBadge().count, 3);
    EXPECT_TRUE(scene.ui->Tabs().DiamondsBadge().Badge().visible);
}

TEST_F(DailyBonusTest, ThePanelShowsTheCycleAndPaysTheAmountsOfItsOpening) {
    StartOnline();
    ASSERT_TRUE(Panel().IsOpen()) << "a new game is due day 1 as soon as it runs online";
    Panel().Close();
    gc->level = 12;
    CollectedDaysAgo(1, 5);  // today is day 6, a gold day
    Panel().Show();
    const auto& entries = Panel().Entries();
    ASSERT_EQ(entries.size(), 15u);
    EXPECT_EQ(Panel().dailyBonusPanel->ChildCount(), 15u) << "opened again: the old entries are gone";
    for (size_t i = 0; i < entries.size(); ++i) {
        const int day = static_cast<int>(i) + 1;
        SCOPED_TRACE(day);
        EXPECT_EQ(entries[i]->Bonus().day, day);
        EXPECT_EQ(entries[i]->today->visible, day == 6);
        EXPECT_FLOAT_EQ(entries[i]->Entry().alpha, day < 6 ? 0.3f : 1.0f);
        // Only a group passes its opacity on to the picture, texts and background inside it.
        EXPECT_EQ(entries[i]->Entry().Kind(), engine::WidgetKind::AlphaGroup);
        EXPECT_EQ(entries[i]->dayText.Text()->Text(), "Day " + std::to_string(day));
        EXPECT_EQ(entries[i]->typeImage->sprite, "TexturesPack/DailyBonus/" + std::string(game::DailyBonusTypeName(entries[i]->Bonus().type)));
    }
    EXPECT_EQ(entries[2]->qtyText->Text(), "\u00BA 2") << "day 3's diamonds";
    EXPECT_EQ(entries[2]->background->sprite, "DailyBonusBackDiamond");
    EXPECT_EQ(entries[0]->background->sprite, "DailyBonusBackGold");
    EXPECT_EQ(entries[7]->background->sprite, "DailyBonusBackRelic");
    EXPECT_EQ(entries[4]->qtyText->Text(), "1") << "a stored use is a count alone";

    const double offered = entries[5]->Bonus().quantity;
    EXPECT_EQ(entries[5]->qtyText->Text().rfind("$ ", 0), 0u);
    gc->level = 40;  // the level moves on before the panel is closed
    const double gold = gc->Gold();
    ASSERT_TRUE(Panel().collectButton->Click());
    EXPECT_FALSE(Panel().IsOpen());
    EXPECT_DOUBLE_EQ(gc->Gold() - gold, offered);
    EXPECT_EQ(gc->loadData.dailyBonusStreak, 6);
    EXPECT_FALSE(DailyBonusController::CheckDailyBonus());
    Panel().Close();
    EXPECT_DOUBLE_EQ(gc->Gold() - gold, offered) << "a second close pays nothing";

    // The back key closes the panel as its button does, and collects too.
    CollectedDaysAgo(1, 6);
    Panel().Show();
    const double gems = gc->Diamond();
    ASSERT_TRUE(gc->CloseTopWindow());
    EXPECT_EQ(gc->Diamond() - gems, 5) << "day 7's diamonds";
    EXPECT_EQ(gc->loadData.dailyBonusStreak, 7);
}

}  // namespace
