// The DPS bonus: four hours of 20 % more damage on the device clock, its HUD timer, and its start kept
// in the save.
#include <gtest/gtest.h>

#include <filesystem>

#include "bonuses/BonusDPSController.h"
#include "core/CustomDateTime.h"
#include "core/GameController.h"
#include "core/SaveData.h"
#include "core/StringCipher.h"
#include "engine/DateTime.h"
#include "engine/TimeSource.h"
#include "ships/Ally.h"
#include "ships/Player.h"
#include "engine/WidgetButton.h"
#include "support/ConsoleProcess.h"
#include "support/Files.h"
#include "support/GameFixture.h"
#include "ui/UIAdBonus.h"
#include "ui/UIController.h"

namespace {

namespace fs = std::filesystem;
using engine::DateTime;
using game::BonusDPSController;
using game::GameController;

class BonusDPSTest : public testing_support::GameFixture {
protected:
    void SetUp() override {
        folder = testing_support::MakeTempDir("starwake-dps");
        GameController::saveFolder = folder.string();
    }
    void TearDown() override {
        GameFixture::TearDown();
        GameController::saveFolder.clear();
        fs::remove_all(folder);
    }
    // The fixture's device time at the start of a game.
    static DateTime Start() { return DateTime::FromParts(2026, 3, 1, 12, 0, 0, 0, engine::DateTimeKind::Local); }
    void WriteSave(const game::SaveData& record) {
        testing_support::WriteFile(folder / "save.json", game::savefile::EncodeEnvelope(record, GameController::defaultPassPhrase));
    }
    BonusDPSController& dps() { return *gc->bonusDPSController; }
    std::string Timer() { return scene.ui->DPSBonusTimerText(); }
    fs::path folder;
};

TEST_F(BonusDPSTest, ItRaisesEveryShipsDamageForFourHoursAndTheHudCountsDown) {
    StartGame(8);
    EXPECT_FALSE(dps().isActive);
    EXPECT_EQ(gc->DPSBonus(), 1);
    EXPECT_EQ(Timer(), "Get DPS bonus");
    EXPECT_LT(dps().RemainingSeconds(), 0) << "no start at all is long over";
    gc->Gold(1e9);
    gc->allies[0]->LevelUp(1, true);
    const double playerDamage = player->damage, allyDamage = gc->allies[0]->damage;
    const size_t ticking = gc->RefreshTimerAction.Count();

    // The HUD's button opens the offer; yes starts it.
    ASSERT_TRUE(dynamic_cast<engine::WidgetButton*>(scene.ui->Root().FindByName("DPSBonusButton"))->Click());
    game::UIAdBonus& panel = scene.ui->AdBonus();
    ASSERT_TRUE(panel.IsOpen());
    EXPECT_EQ(panel.Type(), game::TimedBonusType::dpsExtra);
    EXPECT_FALSE(dps().isActive) << "nothing before the answer";
    panel.ShowVideo();
    EXPECT_TRUE(dps().isActive);
    EXPECT_DOUBLE_EQ(gc->DPSBonus(), 1.2);
    EXPECT_DOUBLE_EQ(player->damage, playerDamage * 1.2);
    EXPECT_DOUBLE_EQ(gc->allies[0]->damage, allyDamage * 1.2);
    EXPECT_EQ(gc->RefreshTimerAction.Count(), ticking + 1);
    EXPECT_EQ(Timer(), "DPS bonus 04:00:00");
    Seconds(61.05);
    EXPECT_EQ(dps().RemainingSeconds(), 14400 - 61);
    EXPECT_EQ(Timer(), "DPS bonus 03:58:59");

    // Asking again starts the four hours over; the factor does not stack.
    Seconds(3600);
    gc->GetDPSBonus();
    panel.ShowVideo();
    EXPECT_EQ(dps().RemainingSeconds(), 14400);
    EXPECT_DOUBLE_EQ(player->damage, playerDamage * 1.2);

    // The first tick after the four hours ends it, and the damage goes back; at exactly none left it
    // still runs.
    dps().LastActivation(game::CustomDateTime::NowLocal().AddSeconds(-14399.5));
    Seconds(0.6);
    EXPECT_EQ(dps().RemainingSeconds(), 0);
    EXPECT_TRUE(dps().isActive);
    Seconds(1);
    EXPECT_FALSE(dps().isActive);
    EXPECT_EQ(gc->DPSBonus(), 1);
    EXPECT_DOUBLE_EQ(player->damage, playerDamage);
    EXPECT_DOUBLE_EQ(gc->allies[0]->damage, allyDamage);
    EXPECT_EQ(gc->RefreshTimerAction.Count(), ticking);
    EXPECT_EQ(Timer(), "Get DPS bonus");
}

TEST_F(BonusDPSTest, ALoadedStartRunsOnByTheClock) {
    const struct {
        double hoursBefore;
        bool active;
        int left;
    } cases[] = {{2, true, 7200}, {4, false, 0}, {5, false, -3600}};  // at exactly none left it does not start
    for (const auto& c : cases) {
        SCOPED_TRACE(c.hoursBefore);
        game::SaveData record;
        record.dpsBonusActivated = Start().AddHours(-c.hoursBefore).ToBinary();
        WriteSave(record);
        StartGame(8);
        EXPECT_EQ(dps().isActive, c.active);
        EXPECT_NEAR(dps().RemainingSeconds(), c.left, 1);
        EXPECT_DOUBLE_EQ(gc->DPSBonus(), c.active ? 1.2 : 1.0);
        EXPECT_EQ(Timer().starts_with("DPS bonus "), c.active);
        scene.Teardown();
    }
}

TEST_F(BonusDPSTest, TheStartSurvivesASaveAndALoad) {
    StartGame(8);
    Seconds(30);
    dps().Start();
    const DateTime started = dps().LastActivation();
    ASSERT_TRUE(gc->SaveNow().saved);
    game::SaveData saved;
    std::string error;
    ASSERT_TRUE(game::savefile::DecodeEnvelope(testing_support::ReadFile(folder / "save.json"), GameController::defaultPassPhrase, {},
                                               saved, error))
        << error;
    EXPECT_EQ(saved.dpsBonusActivated, started.ToBinary());
    scene.Teardown();

    StartGame(8);  // the device clock starts over at the same time, so the bonus is 30 s younger
    EXPECT_EQ(dps().LastActivation().ToBinary(), started.ToBinary());
    EXPECT_TRUE(dps().isActive);
    EXPECT_NEAR(dps().RemainingSeconds(), 14400 + 30, 1);
}

}  // namespace
