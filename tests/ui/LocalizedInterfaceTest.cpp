// The interface in the four languages: every label reads the language table, follows a change of
// language at once, and fits its rect in every language.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "bonuses/TimedBonusType.h"
#include "core/GameController.h"
#include "engine/Log.h"
#include "engine/Resources.h"
#include "engine/WidgetLayout.h"
#include "engine/WidgetText.h"
#include "lang/EnumWords.h"
#include "lang/LanguageCode.h"
#include "lang/LanguageSet.h"
#include "lang/LanguageSetImport.h"
#include "lang/LanguageUpdater.h"
#include "support/GameFixture.h"
#include "ui/UIAdBonus.h"
#include "ui/UIController.h"
#include "ui/UIPrompt.h"

using namespace game;
using engine::Widget;
using engine::WidgetText;

namespace {

// Depth-first walk that visits a widget before its children. It does not look at the visible flag,
// so texts of closed windows are visited too; a caller that wants only shown ones has to test that
// in visit.
void ForEachText(Widget& w, const std::function<void(WidgetText&)>& visit) {
    if (auto* text = dynamic_cast<WidgetText*>(&w)) visit(*text);
    for (size_t i = 0; i < w.ChildCount(); ++i) ForEachText(*w.Child(i), visit);
}

// Looks for the name only beneath the given parent, so a common name such as "Label" gives the one
// in the wanted panel. A missing parent, a missing child and a child that is not a text end in the
// same exception, which names both.
WidgetText& TextAt(Widget& root, const std::string& parent, const std::string& name) {
    Widget* holder = root.FindByName(parent);
    Widget* found = holder ? holder->FindByName(name) : nullptr;
    auto* text = dynamic_cast<WidgetText*>(found);
    if (!text) throw std::runtime_error("no text " + parent + "/" + name);
    return *text;
}

// Why a label does not fit, or empty.
std::string Overflow(const WidgetText& text, LanguageCode language) {
    // The fit belongs to the text as it stands now; the language argument only goes into the
    // message. The caller must therefore switch the language before asking.
    const engine::TextFit& fit = text.Fit();
    if (fit.fits) return {};
    return text.Path() + " in " + std::string(LanguageCodeName(language)) + ": \"" + text.PlainText() + "\" is " +
           std::to_string(fit.width) + " wide on " + std::to_string(fit.lines) + " line(s) at size " +
           std::to_string(fit.fontSize) + " in a rect of " + std::to_string(text.rect.width) + " x " +
           std::to_string(text.rect.height);
}

// Base of the tests that run a whole game. It gathers log lines about unknown language keys while
// a test runs and fails that test at the end if there were some, so a misspelt key is caught even
// where no expectation looks at its label.
class LocalizedInterfaceTest : public testing_support::GameFixture {
protected:
    // A panel given a name that is no key says so in the log.
    void SetUp() override {
        // Set before the test body calls StartGame, so messages logged while the panels are built
        // are heard as well. The callback holds this, so it must be removed before the fixture
        // goes away. The text arrives as a view and is stored as a string of its own.
        engine::Log::SetListener([this](engine::LogLevel, std::string_view text) {
            if (text.find("no language key") != std::string_view::npos) unknownWords.emplace_back(text);
        });
    }
    void TearDown() override {
        engine::Log::SetListener({});
        // The message after << is evaluated only when the expectation fails, so front() is not
        // reached on an empty list.
        EXPECT_TRUE(unknownWords.empty()) << unknownWords.front();
        GameFixture::TearDown();
    }
    Widget& Root() { return scene.ui->Root(); }
    std::vector<std::string> unknownWords;
};

// The widgets are looked up once and read again after each switch, which proves that the labels
// already on screen change in place, without a panel being rebuilt or reopened.
TEST_F(LocalizedInterfaceTest, ThePanelsShowTheLanguageInForceAndFollowAChange) {
    StartGame(3);
    ASSERT_EQ(LanguageSet::SetLanguage(LanguageCode::English), LanguageCode::English);
    WidgetText& level = *dynamic_cast<WidgetText*>(Root().FindByName("LevelText"));
    WidgetText& boss = TextAt(Root(), "BossFight", "Label");
    WidgetText& exit = TextAt(Root(), "ExitPanel", "Question");
    WidgetText& dps = *dynamic_cast<WidgetText*>(Root().FindByName("ActualDPS"));
    EXPECT_EQ(level.Text(), "Level 1");
    EXPECT_EQ(boss.Text(), "Fight boss");
    // Cuts from the last space on, space included: "DPS 12" would give " 12", so "DPS" + dpsValue
    // is the whole caption again. The number comes from the game, so the test compares it with
    // itself instead of fixing it.
    const std::string dpsValue = dps.Text().substr(dps.Text().rfind(' '));

    LanguageSet::SetLanguage(LanguageCode::French);
    // A caption keeps the value it was given; the ship panels' labels, made in code, switch too.
    EXPECT_EQ(level.Text(), "Niveau 1");
    EXPECT_EQ(boss.Text(), "Affronter le boss");
    EXPECT_EQ(exit.Text(), "Quitter le jeu\u00A0?");
    EXPECT_EQ(dps.Text(), "DPS" + dpsValue);
    std::vector<std::string> shipLevels;
    ForEachText(Root(), [&](WidgetText& t) {
        // This name starts with a small letter, unlike the "LevelText" looked up above. One French
        // label is enough here; the next test looks for labels left behind.
        if (t.Name() == "levelText" && t.Text().starts_with("Niveau ")) shipLevels.push_back(t.Text());
    });
    EXPECT_FALSE(shipLevels.empty()) << "no ship, power-up or relic panel shows its level in French";

    LanguageSet::SetLanguage(LanguageCode::Spanish);
    EXPECT_EQ(level.Text(), "Nivel 1");
    EXPECT_EQ(exit.Text(), "\u00BFSalir del juego?");
}

// Works the other way round from the test above: it lists the English texts that must have
// disappeared and searches the whole tree for them, so a new label is covered without being named
// here.
TEST_F(LocalizedInterfaceTest, NoLabelIsLeftInEnglishAfterTheLanguageChanges) {
    StartGame(5);
    LanguageSet::SetLanguage(LanguageCode::English);
    // The English texts that read differently in the other language: a label still showing one after the
    // switch is not bound to the table.
    for (LanguageCode language : {LanguageCode::French, LanguageCode::Portuguese, LanguageCode::Spanish}) {
        // GetText answers in the language in force, and the round before left another one, so
        // English has to be set again before its texts are collected.
        LanguageSet::SetLanguage(LanguageCode::English);
        // Two keys may share one English text; emplace keeps the first, so the key named in a
        // failure can be another one with the same wording.
        std::map<std::string, std::string> englishOnly;  // English text -> its key
        std::vector<std::string> english;
        for (const EnumWordsEntry& key : AllEnumWords()) english.push_back(LanguageSet::GetText(key.word));
        LanguageSet::SetLanguage(language);
        size_t i = 0;
        for (const EnumWordsEntry& key : AllEnumWords()) {
            // english was filled in the order of AllEnumWords, so the index must advance for
            // skipped keys too; that is why i++ stands before the test.
            const std::string& en = english[i++];
            // Three kinds of text prove nothing and are left out: an empty one would match blank
            // labels, one that reads the same in both languages cannot show which is in use, and
            // one with #value is a pattern that labels show filled in.
            if (!en.empty() && en != LanguageSet::GetText(key.word) && en.find("#value") == std::string::npos)
                englishOnly.emplace(en, std::string(key.name));
        }
        ForEachText(Root(), [&](WidgetText& t) {
            auto found = englishOnly.find(t.PlainText());
            EXPECT_TRUE(found == englishOnly.end())
                << t.Path() << " still reads \"" << t.PlainText() << "\" (" << found->second << ") in " << LanguageCodeName(language);
        });
    }
}

// The game is started once and only the language changes, so this also measures labels that were
// laid out for the language before.
TEST_F(LocalizedInterfaceTest, EveryTextOfTheRunningGameFitsInEveryLanguage) {
    StartGame(7);
    // Every window and panel is in the tree, shown or not: each is measured as it would be drawn.
    for (LanguageCode language : LanguageSet::languagesConversor) {
        LanguageSet::SetLanguage(language);
        ForEachText(Root(), [&](WidgetText& t) {
            const std::string problem = Overflow(t, language);
            EXPECT_TRUE(problem.empty()) << problem;
        });
    }
    // The language is set through a static call, not on this fixture, so English is put back at
    // the end.
    LanguageSet::SetLanguage(LanguageCode::English);
}

// Opens the reward panel for each mix of language, noAds setting and offer, since both the wording
// and the value change the width to fit.
TEST_F(LocalizedInterfaceTest, EveryRewardOfferFitsItsPanelInEveryLanguage) {
    StartGame(9);
    UIAdBonus& panel = scene.ui->AdBonus();
    struct Offer {
        TimedBonusType type;
        // title and word are names of language keys, not texts to show; the fixture's log listener
        // catches one that is unknown. value is the ready text put into the description, with or
        // without colour tags.
        const char *title, *word, *value;
    } offers[] = {
        {TimedBonusType::Gold, "SuperRewards", "RewardGold", "<color=#25FF3AFF>888.88AB</color>"},
        {TimedBonusType::Diamond, "SuperRewards", "RewardDiamond", "<color=#FF2474FF>1</color>"},
        {TimedBonusType::AlliesDamage, "SuperRewards", "RewardAlliesDamage", "01:30:00"},
        {TimedBonusType::AutoShooter, "SuperRewards", "RewardAutoshooter", "15:00"},
        {TimedBonusType::Autofinger, "SuperRewards", "RewardAutofinger", "15:00"},
        {TimedBonusType::IncreaseGold, "SuperRewards", "RewardIncreaseGold", "15:00"},
        {TimedBonusType::dpsExtra, "TitleDPSBonus", "DescriptionDPSBonus", "20"},
    };
    for (LanguageCode language : LanguageSet::languagesConversor) {
        LanguageSet::SetLanguage(language);
        for (bool noAds : {false, true}) {
            // Set before Show, so that the panel opens with the setting already in force.
            gc->noAds = noAds;
            for (const Offer& offer : offers) {
                panel.Show(offer.type, offer.title, offer.word, offer.value, nullptr);
                // Colour tags are taken off the value first, because PlainText has none: the gold
                // offer is searched for as 888.88AB, while 15:00 is searched for as it stands.
                EXPECT_NE(panel.bonusText->PlainText().find(engine::WidgetText::SplitColorTags(offer.value)[0].text), std::string::npos)
                    << offer.word << ": " << panel.bonusText->Text();
                ForEachText(panel.Root(), [&](WidgetText& t) {
                    // Only the text's own flag is tested, so a text under a hidden parent is still
                    // measured.
                    if (!t.visible) return;
                    const std::string problem = Overflow(t, language);
                    EXPECT_TRUE(problem.empty()) << problem;
                });
                panel.Close();
            }
        }
    }
    gc->noAds = false;
    LanguageSet::SetLanguage(LanguageCode::English);
}

TEST_F(LocalizedInterfaceTest, EveryPromptFitsItsWindowInEveryLanguage) {
    StartGame(11);
    UIPrompt& prompt = scene.ui->Prompt();
    for (LanguageCode language : LanguageSet::languagesConversor) {
        LanguageSet::SetLanguage(language);
        // Measures the prompt as the latest Show left it, so it must run after each one and before
        // the next replaces the texts.
        auto check = [&](const char* what) {
            ForEachText(prompt.Root(), [&](WidgetText& t) {
                if (!t.visible) return;
                const std::string problem = Overflow(t, language);
                EXPECT_TRUE(problem.empty()) << what << ": " << problem;
            });
        };
        prompt.Show("Warning", "OfflineDescription", "OfflineQuestion", nullptr, nullptr, false);
        // Compares with the table in the current language, so a description left over from the
        // previous round would fail here.
        EXPECT_EQ(prompt.descriptionText.Text()->Text(), LanguageSet::GetText(EnumWords::OfflineDescription));
        check("restart without network time");
        prompt.ShowInfo("Warning", "OfflineStartDescription", nullptr, false);
        check("start without network time");
        prompt.Show("RequestPermissionTitle", "RequestPermissionDescription", "RequestPermissionQuestion", nullptr, nullptr, false);
        check("permission");
        prompt.No();
    }
    LanguageSet::SetLanguage(LanguageCode::English);
}

// Needs no running game: the layout files are loaded straight from the resources, so a layout is
// checked even if no window uses it during the other tests.
TEST(LocalizedLayoutsTest, EveryLayoutsBoundLabelsFitInEveryLanguage) {
    engine::Resources::AddRoot(STARWAKE_RESOURCES_DIR);
    LanguageSet set;
    // Import returns an error text, empty on success. It needs the resource root added above, and
    // the labels below need the table it fills.
    ASSERT_EQ(LanguageSetImport::Import(set), "");
    const std::filesystem::path folder = std::filesystem::path(STARWAKE_RESOURCES_DIR) / "UI";
    // Declared after the language table, so the widgets are destroyed before it.
    std::vector<std::unique_ptr<Widget>> layouts;
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        if (entry.path().extension() == ".json")
            layouts.push_back(engine::WidgetLayout::Load("UI/" + entry.path().stem().string()));
    // Guards against a folder that is wrong or nearly empty, where the loops below would pass with
    // little or nothing to check.
    ASSERT_GT(layouts.size(), 10u);
    size_t bound = 0;
    for (LanguageCode language : LanguageSet::languagesConversor) {
        LanguageSet::SetLanguage(language);
        for (const auto& layout : layouts)
            ForEachText(*layout, [&](WidgetText& t) {
                // A text without a word has no key to compare with.
                if (t.word.empty()) return;
                ++bound;
                // Inside a lambda ASSERT leaves only this call, so the walk goes on to the next
                // label.
                ASSERT_NE(LanguageUpdater::Of(&t), nullptr) << t.Path();
                EXPECT_EQ(t.Text(), LanguageSet::GetText(*EnumWordsFromName(t.word))) << t.Path();
                const std::string problem = Overflow(t, language);
                EXPECT_TRUE(problem.empty()) << problem;
            });
    }
    // Counts a label once for each language. Only zero matters: it would mean that no expectation
    // above ever ran.
    EXPECT_GT(bound, 0u);
    LanguageSet::SetLanguage(LanguageCode::English);
}

}  // namespace
