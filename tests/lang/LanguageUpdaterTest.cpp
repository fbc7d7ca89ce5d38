// A localized label: the key's text with the panel's values and fixed texts, the currency symbols in
// their colours, rendering only on change without allocating once its buffers have room, and
// following the language while it lives.
#include "lang/LanguageUpdater.h"

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "engine/WidgetLayout.h"
#include "engine/WidgetText.h"
#include "lang/LanguageSet.h"
#include "support/CountingAllocator.h"

using namespace game;

namespace {

constexpr const char* Gold = "<color=#25FF3AFF>$ </color>";
constexpr const char* Relic = "<color=#24FFE5FF>& </color>";
constexpr const char* PreRelic = "<color=#E4C822FF>* </color>";
constexpr const char* Diamond = "<color=#FF2474FF>\u00BA </color>";

// A table in English and Spanish whose texts carry placeholders and symbols.
class LanguageUpdaterTest : public ::testing::Test {
protected:
    void SetUp() override {
        set.data.languages = {{LanguageCode::English, true}, {LanguageCode::Spanish, true}};
        Add(EnumWords::Level, "Level", "Nivel");
        Add(EnumWords::Day, "Day #value0", "Día #value0");
        Add(EnumWords::IncreaseCriticalDesc, "Critical chance +#value0%, critical damage +#value1%",
            "Probabilidad de crítico +#value0%, daño crítico +#value1%");
        Add(EnumWords::ATotalGold, "Earn $ #value0 in total", "Gana $ #value0 en total");
    }
    void Add(EnumWords word, std::string en, std::string es) {
        set.data.words.push_back(Words{std::string(EnumWordsName(word)), static_cast<int32_t>(word),
                                       {{LanguageCode::English, en}, {LanguageCode::Spanish, es}}, {}, {}});
    }

    LanguageSet set;
    engine::WidgetText widget{"Label"};
};

std::vector<std::string> Values(std::initializer_list<const char*> values) { return {values.begin(), values.end()}; }

}  // namespace

TEST_F(LanguageUpdaterTest, ValuesFillTheirNumberedPlaceholders) {
    LanguageUpdater label(&widget, EnumWords::IncreaseCriticalDesc);
    label.Start();
    EXPECT_EQ(widget.Text(), "Critical chance +#value0%, critical damage +#value1%");
    label.SetValue(0, "5");
    // One value: the second placeholder stays as written.
    EXPECT_EQ(widget.Text(), "Critical chance +5%, critical damage +#value1%");
    label.SetValue(5, "20");  // past the end: appended as the second value, whatever the index
    EXPECT_EQ(label.Values(), Values({"5", "20"}));
    EXPECT_EQ(widget.Text(), "Critical chance +5%, critical damage +20%");
    label.SetValue(0, "7");
    EXPECT_EQ(widget.Text(), "Critical chance +7%, critical damage +20%");
    label.SetValues({});
    EXPECT_TRUE(label.Values().empty());
    EXPECT_EQ(widget.Text(), "Critical chance +#value0%, critical damage +#value1%");
}

TEST_F(LanguageUpdaterTest, SetValueAppendsAtTheEndAndTheThirdValueFillsValue2) {
    LanguageUpdater label(nullptr);
    label.SetValues(Values({"a", "b"}));
    label.SetValue(5, "c");
    EXPECT_EQ(label.Values(), Values({"a", "b", "c"}));
    EXPECT_EQ(LanguageUpdater::Render("#value2 #value0", label.Values(), false), "c a");
}

TEST(LanguageUpdaterRenderTest, PlaceholdersAreReadWholeAndFilledOnce) {
    const std::vector<std::string> eleven = {"v0", "v1", "v2", "v3", "v4", "v5", "v6", "v7", "v8", "v9", "v10"};
    struct Case {
        const char* text;
        std::vector<std::string> values;
        const char* rendered;
    };
    const Case cases[] = {
        {"#value1 and #value0", {"x", "y"}, "y and x"},
        {"#value0#value0", {"x"}, "xx"},
        // The eleventh value, not the second followed by "0".
        {"#value10 #value1", eleven, "v10 v1"},
        {"#value10", {"x", "y"}, "#value10"},
        // A value's own text is not searched for placeholders.
        {"#value0 #value1", {"#value1", "y"}, "#value1 y"},
        {"#value #valueX #value0", {"x"}, "#value #valueX x"},
        {"#value99999999999999999999", {"x"}, "#value99999999999999999999"},
        {"No placeholder", {"x"}, "No placeholder"},
        {"#value0", {}, "#value0"},
    };
    for (const Case& c : cases) EXPECT_EQ(LanguageUpdater::Render(c.text, c.values, false), c.rendered) << c.text;
}

TEST(LanguageUpdaterRenderTest, CurrencySymbolsTakeTheirColoursOnlyWithTheirSpace) {
    struct Case {
        const char* text;
        std::string colored;
    };
    const Case cases[] = {
        {"$ 100", std::string(Gold) + "100"},
        {"& 5 and * 7", std::string(Relic) + "5 and " + PreRelic + "7"},
        {"\u00BA 3", std::string(Diamond) + "3"},
        // The diamond sign without a space after it, at the end or before a figure, stays plain.
        {"50\u00BA", "50\u00BA"},
        {"\u00BA3", "\u00BA3"},
        {"$100 &5 *7", "$100 &5 *7"},
        {"* $ & \u00BA ", std::string(PreRelic) + Gold + Relic + Diamond},
    };
    for (const Case& c : cases) EXPECT_EQ(LanguageUpdater::Render(c.text, {}, true), c.colored) << c.text;
    EXPECT_EQ(LanguageUpdater::Render("$ 100", {}, false), "$ 100");
}

TEST_F(LanguageUpdaterTest, ColouredSymbolsAreDrawnAsColouredRuns) {
    LanguageUpdater label(&widget, EnumWords::ATotalGold, true);
    label.SetValue(0, "1.00A");
    label.Start();
    const std::vector<engine::TextRun>& runs = widget.Runs();
    ASSERT_EQ(runs.size(), 3u) << widget.Text();
    EXPECT_EQ(runs[0].text, "Earn ");
    EXPECT_FALSE(runs[0].color.has_value());
    EXPECT_EQ(runs[1].text, "$ ");
    ASSERT_TRUE(runs[1].color.has_value());
    EXPECT_NEAR(runs[1].color->g, 1.0f, 1e-6);
    EXPECT_NEAR(runs[1].color->r, 37 / 255.0f, 1e-6);
    EXPECT_EQ(runs[2].text, "1.00A in total");
}

TEST_F(LanguageUpdaterTest, FixedTextsFrameTheTextAndEqualChangesRenderNothing) {
    LanguageUpdater label(&widget, EnumWords::Level);
    label.PostText(" 12");
    EXPECT_EQ(widget.Text(), "Level 12");
    label.PreText("> ");
    EXPECT_EQ(widget.Text(), "> Level 12");
    const uint32_t revision = widget.Revision();
    // Something else wrote the widget meanwhile: an equal value does not render over it.
    widget.SetText("other");
    const uint32_t other = widget.Revision();
    label.PostText(" 12");
    label.PreText("> ");
    label.Word(EnumWords::Level);
    EXPECT_EQ(widget.Text(), "other");
    EXPECT_EQ(widget.Revision(), other);
    EXPECT_GT(other, revision);
    label.Word(EnumWords::Day);
    EXPECT_EQ(widget.Text(), "> Day #value0 12");
    // A key without a text: only the fixed texts show.
    label.Word(EnumWords::No);
    EXPECT_EQ(widget.Text(), ">  12");
}

TEST_F(LanguageUpdaterTest, ARenderWithRoomInItsBuffersAllocatesNothing) {
    // Values beyond the short-string size, coloured symbols and fixed texts: every buffer of the render
    // is on the heap, so a render that built new strings would be counted.
    LanguageUpdater label(&widget, EnumWords::ATotalGold, true);
    label.PreText("Reward of the day: ");
    label.PostText(" (this week only, while it lasts)");
    label.SetValue(0, "1.00AAAAAAAAAAAAAAAAAAAAAAAAAA");
    label.Start();
    const std::string first = widget.Text();
    EXPECT_EQ(first, std::string("Reward of the day: Earn ") + Gold + "1.00AAAAAAAAAAAAAAAAAAAAAAAAAA in total (this week only, while it lasts)");

    const std::string expectedSecond =
        std::string("Reward of the day: Earn ") + Gold + "2.50BBBBBBBBBBBBBBBBBBBBBBBBBB in total (this week only, while it lasts)";
    testing_support::allocations = 0;
    testing_support::countAllocations = true;
    label.SetValue(0, "2.50BBBBBBBBBBBBBBBBBBBBBBBBBB");  // as long: fits the room the first render made
    const bool secondShown = widget.Text() == expectedSecond;
    label.SetValue(0, "7");  // shorter
    testing_support::countAllocations = false;
    EXPECT_EQ(testing_support::allocations.load(), 0u);
    EXPECT_TRUE(secondShown) << "the longer value was shown";
    EXPECT_EQ(widget.Text(), std::string("Reward of the day: Earn ") + Gold + "7 in total (this week only, while it lasts)");

    // A label that reserved room renders a first, longer text without allocating either (its values
    // short enough to live inside their strings).
    engine::WidgetText other{"Other"};
    LanguageUpdater reserved(&other, EnumWords::IncreaseCriticalDesc);
    reserved.SetValue(0, "");
    reserved.SetValue(1, "");
    reserved.Reserve(200);
    testing_support::allocations = 0;
    testing_support::countAllocations = true;
    reserved.SetValue(0, "123456789012345");
    reserved.SetValue(1, "987654321098765");
    testing_support::countAllocations = false;
    EXPECT_EQ(testing_support::allocations.load(), 0u);
    EXPECT_EQ(other.Text(), "Critical chance +123456789012345%, critical damage +987654321098765%");
}

TEST_F(LanguageUpdaterTest, LivingLabelsFollowALanguageChangeAndGoneOnesAreNotCalled) {
    LanguageUpdater day(&widget, EnumWords::Day);
    day.SetValue(0, "3");
    day.Start();
    engine::WidgetText goneWidget("Gone");
    auto gone = std::make_unique<LanguageUpdater>(&goneWidget, EnumWords::Level);
    gone->Start();
    ASSERT_EQ(set.UpdateOnChangeLanguage.Count(), 2u);
    gone.reset();
    EXPECT_EQ(set.UpdateOnChangeLanguage.Count(), 1u);

    LanguageSet::SetLanguage(LanguageCode::Spanish);
    EXPECT_EQ(widget.Text(), "Día 3");
    EXPECT_EQ(goneWidget.Text(), "Level");
    // Not started yet: renders on change, follows the language only once started.
    LanguageUpdater late(&goneWidget, EnumWords::Level);
    late.PostText(" 2");
    EXPECT_EQ(goneWidget.Text(), "Nivel 2");
    LanguageSet::SetLanguage(LanguageCode::English);
    EXPECT_EQ(widget.Text(), "Day 3");
    EXPECT_EQ(goneWidget.Text(), "Nivel 2");
    late.Start();
    EXPECT_EQ(goneWidget.Text(), "Level 2");
}

TEST(LanguageUpdaterAloneTest, WithoutAWidgetOrATableTheLabelOnlyKeepsWhatItIsGiven) {
    LanguageUpdater label(nullptr, EnumWords::Level);
    label.Start();  // no LanguageSet: nothing to follow
    label.Word(EnumWords::Day);
    label.PreText("a");
    label.PostText("b");
    label.SetValue(0, "1");
    EXPECT_EQ(label.Word(), EnumWords::Day);
    EXPECT_EQ(label.PreText(), "a");
    EXPECT_EQ(label.PostText(), "b");
    EXPECT_EQ(label.Values(), std::vector<std::string>{"1"});

    engine::WidgetText widget("Label");
    LanguageUpdater shown(&widget, EnumWords::Level);
    shown.PreText("$ ");
    shown.PostText(" 4");
    EXPECT_EQ(widget.Text(), "$  4");  // the fixed texts still show; symbols colour only when asked
}

TEST_F(LanguageUpdaterTest, ALayoutsTextNamingAWordIsALabelThatGoesWithItsWidget) {
    // The table installs the binder while it lives.
    const std::string layout = R"({"name": "Root", "children": [
        {"name": "Caption", "type": "text", "text": "unbound", "word": "Level"},
        {"name": "Goal", "type": "text", "word": "ATotalGold", "symbols": true}]})";
    std::unique_ptr<engine::Widget> root = engine::WidgetLayout::Parse(layout, "test");
    auto* caption = dynamic_cast<engine::WidgetText*>(root->FindByName("Caption"));
    auto* goal = dynamic_cast<engine::WidgetText*>(root->FindByName("Goal"));
    ASSERT_TRUE(caption && goal);
    EXPECT_EQ(caption->Text(), "Level");
    ASSERT_NE(LanguageUpdater::Of(goal), nullptr);
    LanguageUpdater::Of(goal)->SetValue(0, "5");
    EXPECT_EQ(goal->Text(), std::string("Earn ") + Gold + "5 in total");
    EXPECT_EQ(LanguageUpdater::Of(nullptr), nullptr);
    EXPECT_EQ(set.UpdateOnChangeLanguage.Count(), 2u);

    LanguageSet::SetLanguage(LanguageCode::Spanish);
    EXPECT_EQ(caption->Text(), "Nivel");
    EXPECT_EQ(goal->Text(), std::string("Gana ") + Gold + "5 en total");
    root.reset();  // the labels go with their texts
    EXPECT_EQ(set.UpdateOnChangeLanguage.Count(), 0u);
    LanguageSet::SetLanguage(LanguageCode::English);

    EXPECT_THROW(engine::WidgetLayout::Parse(R"({"name": "R", "type": "text", "word": "NoSuchKey"})", "test"), std::runtime_error);
}

TEST(LanguageUpdaterAloneTest, WithoutATableALayoutsTextKeepsItsOwnWords) {
    std::unique_ptr<engine::Widget> root = engine::WidgetLayout::Parse(R"({"name": "R", "type": "text", "text": "Level", "word": "Level"})", "test");
    auto* text = dynamic_cast<engine::WidgetText*>(root.get());
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(text->Text(), "Level");
    EXPECT_EQ(LanguageUpdater::Of(text), nullptr);
}
