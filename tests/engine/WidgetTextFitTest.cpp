// A label's measured width and its fitting to its rect: the sizes and wrapping the window draws with.
#include "engine/WidgetText.h"

#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "engine/WidgetLayout.h"

using engine::TextFit;
using engine::WidgetText;

namespace {

// Checks text measuring and fitting without a window: labels are built in memory and their results
// are compared with widths that WidgetText itself measures, so few assertions depend on exact
// glyph sizes. The static measuring and wrapping calls come first, then Fit(), which chooses a
// size and wrapping from the label's text, rect and floor. The last test parses JSON layouts and
// passes their texts to a binder. That binder belongs to WidgetLayout as a whole, so the test that
// sets it also clears it.
std::unique_ptr<WidgetText> Label(std::string text, float width, float height, float fontSize, bool wrap = false) {
    auto t = std::make_unique<WidgetText>("t", std::move(text));
    t->rect = {0, 0, width, height};
    t->fontSize = fontSize;
    t->wrap = wrap;
    return t;
}

TEST(WidgetTextMeasure, WidthsGrowWithTheTextAndTheSizeAndSwitchCutAtTheBoldSize) {
    EXPECT_EQ(WidgetText::MeasureWidth("", 40), 0);
    const float word = WidgetText::MeasureWidth("Level", 40);
    EXPECT_GT(word, 40);   // five letters are wider than one em
    EXPECT_LT(word, 200);  // and narrower than five
    // Width scales linearly with the size, so half the size gives half the width, up to float
    // rounding.
    EXPECT_NEAR(WidgetText::MeasureWidth("Level", 20), word / 2, 0.01f);
    EXPECT_GT(WidgetText::MeasureWidth("Level up", 40), word);
    // Both strings have three letters, so the difference comes from the glyphs: each has its own
    // width.
    EXPECT_GT(WidgetText::MeasureWidth("WWW", 40), WidgetText::MeasureWidth("iii", 40));
    // Accented letters are measured as letters, not bytes: "é" is two bytes but about one "e".
    EXPECT_NEAR(WidgetText::MeasureWidth("\u00E9", 40), WidgetText::MeasureWidth("e", 40), 4);
    // The bold cut, from its size on, is wider.
    const float below = WidgetText::MeasureWidth("Allies", WidgetText::BoldFromSize - 0.01f);
    EXPECT_GT(WidgetText::MeasureWidth("Allies", WidgetText::BoldFromSize), below);
}

// WrapLines returns the number of lines and writes the width of the widest one into its last
// argument. A width of 0 sets no limit, so the text then breaks just at its own line breaks.
TEST(WidgetTextMeasure, WrappingBreaksAtSpacesKeepsLongWordsWholeAndHonoursLineBreaks) {
    float widest = 0;
    EXPECT_EQ(WidgetText::WrapLines("one two three", 40, 0, widest), 1);
    const float oneLine = widest;
    // The limit is inclusive: a line exactly as wide as the limit stays whole, and one unit less
    // moves a word to a second line.
    EXPECT_EQ(WidgetText::WrapLines("one two three", 40, oneLine, widest), 1);
    EXPECT_EQ(WidgetText::WrapLines("one two three", 40, oneLine - 1, widest), 2);
    EXPECT_LT(widest, oneLine);
    // Three line breaks make four lines, because the empty one between "b" and "c" counts too.
    EXPECT_EQ(WidgetText::WrapLines("a\nb\n\nc", 40, 0, widest), 4);
    // A word wider than the width stays whole: its line is the widest.
    EXPECT_EQ(WidgetText::WrapLines("supercalifragilistic", 40, 50, widest), 1);
    EXPECT_GT(widest, 50);
    // An unbreakable space joins.
    EXPECT_EQ(WidgetText::WrapLines("Quitter\u00A0?", 40, WidgetText::MeasureWidth("Quitter", 40), widest), 1);
}

TEST(WidgetTextFit, ALabelShrinksOrWrapsOnlyAsFarAsItMust) {
    const std::string text = "Affronter le boss";
    // The cases below give their widths as shares of this one, so the size a single line needs is
    // the same share of 44. At 0.8 of the width that is 44 * 0.8 = 35.2.
    const float full = WidgetText::MeasureWidth(text, 44);
    struct Case {
        const char* what;
        float width, height;
        // This is the label's own setting, an input; wrapped below is the outcome expected from
        // Fit(). They differ in the third case, where a label that does not ask for wrapping is
        // still wrapped because two lines fit in its height at full size.
        bool wrap;
        bool fits, wrapped;
        // Bounds for the chosen size rather than one value, since a shrunk size may land slightly
        // under the ideal. For the wrapping label the height holds two lines at size 30, hence an
        // upper bound of 31.
        float minSize, maxSize;
    } cases[] = {
        {"room to spare: its own size", full + 20, 56, false, true, false, 44, 44},
        {"a little short: shrunk on one line", full * 0.8f, 56, false, true, false, 44 * 0.78f, 44 * 0.8f + 0.1f},
        {"two lines of room: wrapped at its size", full * 0.8f, 2 * 44 * WidgetText::LineHeight, false, true, true, 44, 44},
        {"a wrapping label too low for its lines: shrunk", full * 0.55f, 2 * 30 * WidgetText::LineHeight, true, true, true, 26.4f, 31},
        {"too long even at the floor", full * 0.4f, 56, false, false, false, 44 * WidgetText::DefaultFloor, 44 * WidgetText::DefaultFloor},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::unique_ptr<WidgetText> label = Label(text, c.width, c.height, 44, c.wrap);
        const TextFit& fit = label->Fit();
        EXPECT_EQ(fit.fits, c.fits);
        EXPECT_EQ(fit.wrap, c.wrapped);
        EXPECT_GE(fit.fontSize, c.minSize - 0.01f);
        EXPECT_LE(fit.fontSize, c.maxSize + 0.01f);
        // A text that stops at the floor is still wider than its rect, so its width is checked
        // just for the cases that fit.
        if (c.fits) {
            EXPECT_LE(fit.width, c.width + 0.5f);
        }
    }
}

// The text changes through a setter, but rect and minFontSize are plain fields written directly.
// Fit() therefore has to notice the changes itself on its next call; nothing here tells it to
// start again.
TEST(WidgetTextFit, TheFitFollowsTheTextTheRectAndTheFloor) {
    const std::unique_ptr<WidgetText> owned = Label("Level", 400, 50, 40);
    WidgetText& label = *owned;
    EXPECT_EQ(label.Fit().fontSize, 40);
    label.SetText("Se desbloquea en el nivel");  // far wider than the rect at 40
    // At 0.7 of the width it has at size 40, the text needs a size of about 28, which the default
    // floor still allows.
    label.rect.width = WidgetText::MeasureWidth(label.Text(), 40) * 0.7f;
    EXPECT_TRUE(label.Fit().fits);
    EXPECT_LT(label.Fit().fontSize, 40);
    label.rect.width *= 0.8f;  // past the default floor...
    EXPECT_FALSE(label.Fit().fits);
    // The width is now 0.7 * 0.8 = 0.56 of the full one, which calls for a size of about 22.4.
    // That lies under the default floor but above 20.
    label.minFontSize = 20;  // ...but not the label's own
    EXPECT_TRUE(label.Fit().fits);
    EXPECT_GE(label.Fit().fontSize, 20);
    // A list of lines shrinks rather than wrapping an entry out of line with the others.
    label.minFontSize = 0;
    label.SetText("one\nAffronter le boss");
    // The height has room for ten lines at full size, so the width alone forces the change, to
    // about 40 * 0.8 = 32.
    label.rect = {0, 0, WidgetText::MeasureWidth("Affronter le boss", 40) * 0.8f, 10 * 40 * WidgetText::LineHeight};
    EXPECT_TRUE(label.Fit().fits);
    EXPECT_FALSE(label.Fit().wrap);
    // The two lines come from the text's own line break; wrapping the long entry would have made
    // three.
    EXPECT_EQ(label.Fit().lines, 2);
    EXPECT_LT(label.Fit().fontSize, 40);
    // With room for the full size again, the width below can be compared with a measurement at 40.
    label.rect.width = WidgetText::MeasureWidth("Affronter le boss", 40) + 1;
    // Colour tags take no room.
    label.SetText("<color=#25FF3AFF>$ </color>12");
    EXPECT_EQ(label.Fit().width, WidgetText::MeasureWidth("$ 12", 40));
}

TEST(WidgetLayoutWords, ATextNamingAWordIsBoundAsItIsBuiltAndAWrongWordFailsTheLayout) {
    const std::string layout = R"({"name": "Root", "children": [
        {"name": "Caption", "type": "text", "text": "Level", "word": "Level", "symbols": true, "minFontSize": 30},
        {"name": "Plain", "type": "text", "text": "12"}]})";
    // Without a binder the text keeps its own words.
    std::unique_ptr<engine::Widget> root = engine::WidgetLayout::Parse(layout, "test");
    auto* caption = dynamic_cast<WidgetText*>(root->FindByName("Caption"));
    ASSERT_NE(caption, nullptr);
    EXPECT_EQ(caption->Text(), "Level");
    EXPECT_EQ(caption->word, "Level");
    EXPECT_TRUE(caption->replaceSymbols);
    EXPECT_EQ(caption->minFontSize, 30);
    EXPECT_EQ(caption->binding, nullptr);

    // Adds nothing to its base: the test needs some binding object whose presence can be seen on
    // the label.
    struct Marker : engine::TextBinding {};
    std::vector<std::string> bound;
    // The binder returns an empty string to accept a text, or a message that makes Parse throw. It
    // would refuse "Plain", whose word is not "Level", so the second parse succeeds because texts
    // without a word never reach it.
    engine::WidgetLayout::SetTextBinder([&](WidgetText& text) -> std::string {
        if (text.word != "Level") return "no language key \"" + text.word + "\"";
        bound.push_back(text.Name());
        text.binding = std::make_unique<Marker>();
        return {};
    });
    // Assigning the new tree destroys the old one and leaves caption dangling, which is why the
    // label is looked up again below.
    root = engine::WidgetLayout::Parse(layout, "test");
    EXPECT_EQ(bound, std::vector<std::string>{"Caption"});  // only texts that name a word
    EXPECT_NE(dynamic_cast<WidgetText*>(root->FindByName("Caption"))->binding, nullptr);
    try {
        engine::WidgetLayout::Parse(R"({"name": "Root", "children": [{"name": "Bad", "type": "text", "word": "Levle"}]})", "bad.json");
        // Records the failure without leaving the test, so the binder is still cleared further
        // down.
        ADD_FAILURE() << "a wrong word must fail the layout";
    } catch (const std::runtime_error& e) {
        // The message has to name the layout, the widget and the word, so that whoever edits the
        // layout can find the mistake.
        EXPECT_NE(std::string(e.what()).find("bad.json"), std::string::npos) << e.what();
        EXPECT_NE(std::string(e.what()).find("Bad"), std::string::npos) << e.what();
        EXPECT_NE(std::string(e.what()).find("Levle"), std::string::npos) << e.what();
    }
    // The binder holds a reference to the local bound, so it must not outlive this test: a later
    // Parse would write to a vector that is gone.
    engine::WidgetLayout::SetTextBinder(nullptr);
    // A floor of 30 above the label's own size of 20 contradicts itself, and the layout is
    // refused.
    EXPECT_THROW(engine::WidgetLayout::Parse(R"({"name": "R", "type": "text", "fontSize": 20, "minFontSize": 30})", "t"),
                 std::runtime_error);
}

}  // namespace
