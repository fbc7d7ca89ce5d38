// The reward panel: which row of choices it shows, what its video choice asks of the native bridge, and
// that exactly one reward (or none, when closed) is paid per offer.
#include <gtest/gtest.h>

#include <optional>

#include "bonuses/TimedBonusType.h"
#include "core/GameController.h"
#include "engine/WidgetButton.h"
#include "engine/WidgetImage.h"
#include "engine/WidgetText.h"
#include "lang/LanguageSet.h"
#include "platform/DesktopBridge.h"
#include "support/GameFixture.h"
#include "ui/UIAdBonus.h"
#include "ui/UIController.h"

#include "RecordingBridge.h"

namespace {

using game::TimedBonusType;
using game::UIAdBonus;

class UIAdBonusTest : public testing_support::GameFixture {
protected:
    void SetUp() override {
        StartGame(4);
        panel = &scene.ui->AdBonus();
    }
    void TearDown() override {
        game::NativeBridge::Instance = nullptr;
        GameFixture::TearDown();
    }
    // Opens an offer whose payments are recorded.
    void Offer(TimedBonusType type) {
        panel->Show(type, "SuperRewards", "RewardGold", "<color=#25FF3AFF>10</color>", [this](bool enhanced) { paid.push_back(enhanced); });
    }
    UIAdBonus* panel = nullptr;
    std::vector<bool> paid;
};

TEST_F(UIAdBonusTest, ThePanelShowsTheRowForTheKindTheAdvertisementsAndTheVideo) {
    testing_support::RecordingBridge bridge;
    const struct {
        TimedBonusType type;
        bool noAds, video;
        const char* row;
        game::EnumWords note;
        bool fiveTimesEnabled;
    } cases[] = {
        {TimedBonusType::Gold, false, true, "panelNormal5X", game::EnumWords::NoAdsDesktopReward, true},
        {TimedBonusType::Diamond, false, false, "panelNormal5X", game::EnumWords::NoVideo, false},
        {TimedBonusType::AutoShooter, true, true, "panelNoAds", game::EnumWords::NoAds_TimedBonus, true},
        {TimedBonusType::dpsExtra, false, true, "panelYesNo", game::EnumWords::NoAdsDesktopDPSBonus, true},
        {TimedBonusType::dpsExtra, true, false, "panelNoAdsYesNo", game::EnumWords::NoAds_DPSBonus, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.row);
        gc->noAds = c.noAds;
        bridge.videoAvailable = c.video;
        Offer(c.type);
        ASSERT_TRUE(panel->IsOpen());
        EXPECT_TRUE(panel->Root().visible);
        for (const engine::Widget* row : {panel->panelNormal5X, panel->panelNoAds, panel->panelYesNo, panel->panelNoAdsYesNo})
            EXPECT_EQ(row->visible, row->Name() == c.row) << row->Name();
        EXPECT_EQ(panel->textAd->Text(), game::LanguageSet::GetText(c.note));
        if (std::string(c.row) == "panelNormal5X") {
            EXPECT_EQ(panel->button5X->enabled, c.fiveTimesEnabled);
        }
        EXPECT_EQ(panel->bonusImage->sprite, "TexturesPack/Bonus/" + std::string(game::TimedBonusTypeName(c.type)));
        EXPECT_EQ(panel->bonusText->PlainText(), "10 gold");
        panel->Close();
        EXPECT_FALSE(panel->Root().visible);
    }
    EXPECT_TRUE(paid.empty()) << "closing pays nothing";
    // The desktop's own words say why the video choice needs no video.
    EXPECT_NE(game::LanguageSet::GetText(game::EnumWords::NoAdsDesktopReward).find("5x"), std::string::npos);
}

TEST_F(UIAdBonusTest, TheVideoChoiceWaitsForTheVideoAndOnlyExactlyTruePaysTheLargerReward) {
    testing_support::RecordingBridge bridge;
    // A video there: the panel stays open until the bridge answers.
    Offer(TimedBonusType::Gold);
    ASSERT_TRUE(panel->button5X->Click());
    EXPECT_EQ(bridge.calls, (std::vector<std::string>{"ShowVideoReward"}));
    EXPECT_TRUE(panel->IsOpen());
    EXPECT_TRUE(paid.empty());
    bridge.VideoRewardResult("True");  // not the exact text: the video did not complete
    EXPECT_EQ(paid, (std::vector<bool>{false}));
    EXPECT_FALSE(panel->IsOpen());
    bridge.VideoRewardResult("true");  // a late answer for an offer that is over pays nothing
    EXPECT_EQ(paid.size(), 1u);

    Offer(TimedBonusType::Gold);
    panel->ShowVideo();
    bridge.VideoRewardResult("true");
    EXPECT_EQ(paid, (std::vector<bool>{false, true}));

    // No video: the normal reward stays; asked anyway, an interstitial plays and the larger reward is paid.
    bridge.videoAvailable = false;
    bridge.calls.clear();
    Offer(TimedBonusType::Gold);
    EXPECT_FALSE(panel->button5X->Click()) << "the five-times button is disabled";
    panel->ShowVideo();
    EXPECT_EQ(bridge.calls, (std::vector<std::string>{"ShowInterstitial"}));
    EXPECT_EQ(paid.back(), true);
    // Advertisements off: five times at once, nothing asked of the bridge.
    gc->noAds = true;
    bridge.calls.clear();
    Offer(TimedBonusType::Gold);
    panel->ShowVideo();
    EXPECT_TRUE(bridge.calls.empty());
    EXPECT_EQ(paid, (std::vector<bool>{false, true, true, true}));
    // The normal choice.
    gc->noAds = false;
    Offer(TimedBonusType::Gold);
    ASSERT_TRUE(dynamic_cast<engine::WidgetButton*>(panel->Root().FindByName("normalButton"))->Click());
    EXPECT_EQ(paid.back(), false);
    EXPECT_EQ(paid.size(), 5u);
}

TEST_F(UIAdBonusTest, OnTheDesktopTheVideoChoicePaysTheLargerRewardWithinTheClick) {
    std::vector<std::vector<std::string>> commands;
    game::DesktopBridge::Options options;
    options.runner = [&](const std::vector<std::string>& argv) {
        commands.push_back(argv);
        return 0;
    };
    game::DesktopBridge bridge(options);
    game::NativeBridge::Instance = &bridge;
    Offer(TimedBonusType::Gold);
    ASSERT_TRUE(panel->button5X->enabled);
    ASSERT_TRUE(panel->button5X->Click());
    EXPECT_EQ(paid, (std::vector<bool>{true}));
    EXPECT_FALSE(panel->IsOpen());
    Offer(TimedBonusType::dpsExtra);
    ASSERT_TRUE(dynamic_cast<engine::WidgetButton*>(panel->Root().FindByName("yesButton"))->Click());
    EXPECT_EQ(paid, (std::vector<bool>{true, true}));
    Offer(TimedBonusType::dpsExtra);
    ASSERT_TRUE(dynamic_cast<engine::WidgetButton*>(panel->Root().FindByName("noButton"))->Click());
    EXPECT_EQ(paid.size(), 2u) << "no starts nothing";
    EXPECT_TRUE(commands.empty());
}

}  // namespace
