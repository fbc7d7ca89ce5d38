/*
 * Checks widget trees from the outside: a test builds a small tree under a root, drives it through
 * direct calls or through a WidgetInput fed with pointer positions, and compares results, recorded
 * events or a JSON dump. Parents own their children, so the raw pointers held here stay valid only
 * while the tree keeps the widget. Child rects are relative to the parent, while hit tests and
 * pointer positions use canvas coordinates, so most expected numbers are sums of offsets along the
 * parent chain. Listener tests compare the whole event list, which checks order as well as count.
 * Table-driven tests print the failing case with the message.
 */
#include "engine/Widget.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <stdexcept>
#include <string>
#include <vector>

#include "engine/WidgetAlphaGroup.h"
#include "engine/WidgetButton.h"
#include "engine/WidgetImage.h"
#include "engine/WidgetInput.h"
#include "engine/WidgetLayout.h"
#include "engine/WidgetScrollArea.h"
#include "engine/WidgetSlider.h"
#include "engine/WidgetText.h"
#include "engine/WidgetToggle.h"

using namespace engine;

namespace {

const Color red{1, 0, 0, 1};
const Color green{0, 1, 0, 1};
// Dereferencing is valid only because this text parses. Taking the colour from the parser gives
// the run comparisons below exactly the floats that a tag with the same hex produces.
const Color gold = *Color::Parse("#25FF3AFF");

// The parent owns the new button and the caller only borrows the pointer. The rect is relative to
// the parent, so under a panel at (100, 100) a button at (100, 100) starts at canvas (200, 200).
WidgetButton* AddButton(Widget& parent, const std::string& name, Rect rect) {
    auto* b = parent.CreateChild<WidgetButton>(name);
    b->rect = rect;
    return b;
}

// Records the button's lists in the order they fire.
struct ButtonLog {
    std::vector<std::string> events;
    // Keeps the Connection from each Subscribe for as long as the log exists. The tests declare
    // the log after the root, so these are destroyed while the button is still alive.
    std::vector<Connection> connections;
    // The callbacks capture this, so the log must stay at the same address once attached; copying
    // or moving it would leave them writing to the old object.
    void Attach(WidgetButton& b) {
        connections.push_back(b.onPress.Subscribe([this] { events.push_back("press"); }));
        connections.push_back(b.onRelease.Subscribe([this] { events.push_back("release"); }));
        connections.push_back(b.onClick.Subscribe([this] { events.push_back("click"); }));
    }
};

}  // namespace

TEST(WidgetColor, ParsesHexWithAndWithoutAlpha) {
    struct Case { const char* text; std::optional<Color> expected; };
    // Each pair of hex digits becomes a byte divided by 255, so 80 gives 128 / 255 and 3A gives 58
    // / 255. Missing alpha means 1. A leading # with exactly six or eight digits is required,
    // hence the rejected five and seven digit forms.
    const Case cases[] = {
        {"#FF0000", Color{1, 0, 0, 1}},
        {"#00ff0080", Color{0, 1, 0, 128 / 255.0f}},
        {"#25FF3AFF", Color{37 / 255.0f, 1, 58 / 255.0f, 1}},
        {"FF0000", std::nullopt},
        {"#FF000", std::nullopt},
        {"#FF00000", std::nullopt},
        {"#GG0000", std::nullopt},
        {"", std::nullopt},
    };
    for (const Case& c : cases) {
        auto parsed = Color::Parse(c.text);
        // Must be an ASSERT: if only the parsed side held a value, the comparison below would
        // dereference an empty optional. It also ends the test at the first such mismatch.
        ASSERT_EQ(parsed.has_value(), c.expected.has_value()) << c.text;
        if (parsed) {
            EXPECT_EQ(*parsed, *c.expected) << c.text;
        }
    }
    // ToHex writes upper case and includes the alpha even when the input had none. The bytes must
    // survive the trip through floats: 80 becomes 128 / 255 and has to come back as 80.
    EXPECT_EQ(Color::Parse("#25ff3a")->ToHex(), "#25FF3AFF");
    EXPECT_EQ(Color::Parse("#FF247480")->ToHex(), "#FF247480");
}

// A run is a stretch of text with one colour, and nullopt marks text outside every colour tag.
// Open tags behave like a stack: in the nested case, closing green returns to red and closing red
// returns to nullopt. Empty input gives no runs at all, not one empty run.
TEST(WidgetText, SplitsColourTagsIntoRuns) {
    using Runs = std::vector<TextRun>;
    struct Case { const char* text; Runs expected; };
    const Case cases[] = {
        {"", {}},
        {"plain", {{"plain", std::nullopt}}},
        {"<color=#25FF3AFF>$ </color>120", {{"$ ", gold}, {"120", std::nullopt}}},
        {"<color=#FF2474FF>\u00BA </color>5", {{"\u00BA ", Color::Parse("#FF2474FF")}, {"5", std::nullopt}}},
        // Nested tags return to the enclosing colour.
        {"a<color=#FF0000>b<color=#00FF00>c</color>d</color>e",
         {{"a", std::nullopt}, {"b", red}, {"c", green}, {"d", red}, {"e", std::nullopt}}},
        // An unclosed tag colours to the end.
        {"x<color=#FF0000>rest", {{"x", std::nullopt}, {"rest", red}}},
        // A closing tag with nothing open is dropped.
        {"a</color>b", {{"ab", std::nullopt}}},
        // Not our tags, or not tags at all: shown as written.
        {"<color=#XYZ>bad", {{"<color=#XYZ>bad", std::nullopt}}},
        {"<b>bold</b>", {{"<b>bold</b>", std::nullopt}}},
        {"1 < 2 > 0", {{"1 < 2 > 0", std::nullopt}}},
        {"<color=#FF0000 no end", {{"<color=#FF0000 no end", std::nullopt}}},
        {"trailing <", {{"trailing <", std::nullopt}}},
        // Case and quotes are accepted.
        {"<COLOR=\"#ff0000\">r</Color>", {{"r", red}}},
        // Same colour next to itself is one run; empty tags leave nothing behind.
        {"<color=#FF0000>a</color><color=#FF0000>b</color>", {{"ab", red}}},
        {"<color=#FF0000></color>x", {{"x", std::nullopt}}},
    };
    for (const Case& c : cases) EXPECT_EQ(WidgetText::SplitColorTags(c.text), c.expected) << c.text;
}

TEST(WidgetText, ReusedRunStorageHoldsOnlyTheNewRuns) {
    // This vector is passed to both calls, so the overload under test has to replace its contents
    // instead of appending to them.
    std::vector<TextRun> runs;
    WidgetText::SplitColorTags("a<color=#FF0000>b</color>c<color=#00FF00>d", runs);
    // The runs are a, red b, c and green d, the last from an unclosed tag. Starting with four
    // makes any left over visible when the next text yields only one.
    ASSERT_EQ(runs.size(), 4u);
    WidgetText::SplitColorTags("<color=#00FF00>only</color>", runs);
    EXPECT_EQ(runs, (std::vector<TextRun>{{"only", green}}));
}

TEST(WidgetText, EqualTextChangesNothingAndRunsFollowChanges) {
    WidgetText label("Label", "<color=#FF0000>$ </color>5");
    // The revision is how a caller can notice changed text without comparing strings. Only
    // equality and inequality are tested, so the size of the step is not part of the contract.
    uint32_t revision = label.Revision();
    label.SetText("<color=#FF0000>$ </color>5");
    EXPECT_EQ(label.Revision(), revision);
    EXPECT_EQ(label.PlainText(), "$ 5");
    label.SetText("<color=#FF0000>$ </color>6");
    EXPECT_NE(label.Revision(), revision);
    // Read after the second SetText, so runs or plain text kept from the first string would show
    // up as a 5 here.
    EXPECT_EQ(label.Runs(), (std::vector<TextRun>{{"$ ", red}, {"6", std::nullopt}}));
    EXPECT_EQ(label.PlainText(), "$ 6");
}

TEST(WidgetImage, FillAmountStaysWithinZeroAndOne) {
    WidgetImage ring("Ring");
    // NaN needs its own handling: every comparison with it is false, so a plain clamp would let it
    // through. It has to end as 0, while the infinities go to the nearer limit.
    const std::pair<float, float> cases[] = {{0.25f, 0.25f}, {-1, 0}, {3, 1}, {std::nanf(""), 0},
                                             {INFINITY, 1}, {-INFINITY, 0}};
    for (auto [in, out] : cases) {
        ring.SetFillAmount(in);
        EXPECT_EQ(ring.FillAmount(), out) << in;
    }
}

TEST(WidgetTree, PathsLookupsAndCanvasRects) {
    Widget root("HUD");
    Widget* top = root.CreateChild<Widget>("Top");
    top->rect = {100, 200, 500, 500};
    WidgetText* label = top->CreateChild<WidgetText>("Label");
    label->rect = {10, 20, 100, 50};

    EXPECT_EQ(label->Path(), "HUD/Top/Label");
    // Find takes a path relative to the widget it is called on and leaves out that widget's own
    // name, whereas Lookup expects the full path.
    EXPECT_EQ(root.Find("Top/Label"), label);
    EXPECT_EQ(root.Lookup("HUD/Top/Label"), label);
    EXPECT_EQ(root.Lookup("HUD"), &root);
    EXPECT_EQ(root.Lookup("Top/Label"), nullptr);  // a full path starts with the root's name
    EXPECT_EQ(root.Find("Top/Missing"), nullptr);
    // Only a name is given, and the match is a grandchild, so this search goes below the direct
    // children.
    EXPECT_EQ(root.FindByName("Label"), label);
    // The widget exists but is a text, so asking for it as a button gives null instead of a
    // wrongly typed pointer.
    EXPECT_EQ(root.FindAs<WidgetButton>("Top/Label"), nullptr);
    // Position is the parent's plus its own, 100 + 10 and 200 + 20; the size is unchanged.
    EXPECT_EQ(label->CanvasRect(), (Rect{110, 220, 100, 50}));

    // Hiding a parent leaves the child's own flag alone. The effective state is worked out through
    // the ancestors, so showing the parent again restores each child as it was.
    top->visible = false;
    EXPECT_TRUE(label->visible);
    EXPECT_FALSE(label->VisibleInHierarchy());
    top->visible = true;
    top->enabled = false;
    EXPECT_FALSE(label->EnabledInHierarchy());

    // Detaching hands ownership to the caller, so top and its label live on through this pointer.
    // The label's path then starts at Top, since the parent chain now ends there.
    std::unique_ptr<Widget> detached = root.DetachChild(top);
    ASSERT_EQ(detached.get(), top);
    EXPECT_EQ(top->Parent(), nullptr);
    EXPECT_EQ(root.ChildCount(), 0u);
    EXPECT_EQ(label->Path(), "Top/Label");
}

TEST(WidgetTree, AlphaGroupsMultiplyTheirSubtree) {
    Widget root("Root");
    auto* outer = root.CreateChild<WidgetAlphaGroup>("Outer");
    outer->alpha = 0.5f;
    auto* panel = outer->CreateChild<Widget>("Panel");
    panel->alpha = 0.1f;  // a plain widget's alpha is its own only
    auto* inner = panel->CreateChild<WidgetAlphaGroup>("Inner");
    inner->alpha = 0.5f;
    auto* image = inner->CreateChild<WidgetImage>("Image");
    image->alpha = 0.8f;
    // Only the groups above pass their alpha down: 0.8 * 0.5 * 0.5 = 0.2. The panel's 0.1 is
    // skipped although it lies between the two groups.
    EXPECT_FLOAT_EQ(image->DrawAlpha(), 0.8f * 0.5f * 0.5f);
    EXPECT_FLOAT_EQ(inner->DrawAlpha(), 0.25f);
    // The panel's own alpha does count for itself, multiplied by the outer group: 0.1 * 0.5.
    EXPECT_FLOAT_EQ(panel->DrawAlpha(), 0.05f);
}

TEST(WidgetButton, PressReleaseAndClick) {
    struct Case {
        const char* name;
        bool hideBeforePress, disableParentBeforePress, disableWhilePressed, releaseOver;
        bool pressTaken;
        std::vector<std::string> expected;
    };
    // A press that was taken is followed by a release even if the button is disabled meanwhile, so
    // listeners that reacted to the press can undo it. The click needs more: the release must be
    // over the button and the button still enabled.
    const Case cases[] = {
        {"release over clicks", false, false, false, true, true, {"press", "release", "click"}},
        {"release outside cancels", false, false, false, false, true, {"press", "release"}},
        {"hidden takes no press", true, false, false, true, false, {}},
        {"disabled parent takes no press", false, true, false, true, false, {}},
        {"disabled while down releases without click", false, false, true, true, true, {"press", "release"}},
    };
    for (const Case& c : cases) {
        // A fresh tree for each case keeps the flags and the pressed state of one from leaking
        // into the next.
        Widget root("Root");
        auto* b = AddButton(root, "B", {0, 0, 100, 100});
        ButtonLog log;
        log.Attach(*b);
        if (c.hideBeforePress) b->visible = false;
        if (c.disableParentBeforePress) root.enabled = false;
        EXPECT_EQ(b->Press(), c.pressTaken) << c.name;
        if (c.disableWhilePressed) b->enabled = false;
        // Called even when the press was refused; the empty expected lists show that such a
        // release fires nothing.
        b->Release(c.releaseOver);
        EXPECT_EQ(log.events, c.expected) << c.name;
        EXPECT_FALSE(b->IsPressed()) << c.name;
    }
}

TEST(WidgetButton, ReleaseWithoutPressAndSecondPressDoNothing) {
    Widget root("Root");
    auto* b = AddButton(root, "B", {0, 0, 100, 100});
    ButtonLog log;
    log.Attach(*b);
    b->Release(true);
    EXPECT_TRUE(log.events.empty());
    EXPECT_TRUE(b->Press());
    // A button already down refuses another press and fires nothing, so the single release
    // afterwards still pairs with a single press event.
    EXPECT_FALSE(b->Press());
    b->Release(true);
    b->Release(true);
    EXPECT_EQ(log.events, (std::vector<std::string>{"press", "release", "click"}));
    EXPECT_TRUE(b->Click());
    // Click adds three events to the three already logged, as many as a full press, release and
    // click.
    EXPECT_EQ(log.events.size(), 6u);
}

TEST(WidgetInput, ClickFiresOnlyWhenReleasedOverTheButton) {
    Widget root("Root");
    auto* b = AddButton(root, "B", {100, 100, 200, 100});
    ButtonLog log;
    log.Attach(*b);
    WidgetInput input(root);

    // The button covers x from 100 to 300 and y from 100 to 200 on the canvas. PointerDown returns
    // the widget it hit, and the input remembers it until PointerUp.
    EXPECT_EQ(input.PointerDown({150, 150}), b);
    EXPECT_EQ(input.Pressed(), b);
    input.PointerMove({500, 500});
    input.PointerUp({500, 500});  // dragged off
    EXPECT_EQ(log.events, (std::vector<std::string>{"press", "release"}));
    EXPECT_EQ(input.Pressed(), nullptr);

    log.events.clear();
    input.PointerDown({150, 150});
    input.PointerMove({500, 500});
    // Only the position at release decides the click: (290, 190) is inside the button, so having
    // been dragged outside in between does not matter.
    input.PointerUp({290, 190});  // dragged back on
    EXPECT_EQ(log.events, (std::vector<std::string>{"press", "release", "click"}));

    log.events.clear();
    EXPECT_EQ(input.PointerDown({10, 10}), nullptr);  // a tap on the game
    // The release lands on the button, but the press began on nothing, so there is no pressed
    // widget to release or click.
    input.PointerUp({150, 150});
    EXPECT_TRUE(log.events.empty());
}

TEST(WidgetInput, ReleaseUnderAWidgetThatAppearedOnTopIsNotOver) {
    Widget root("Root");
    auto* b = AddButton(root, "B", {0, 0, 100, 100});
    auto* cover = root.CreateChild<WidgetImage>("Cover");
    cover->rect = {0, 0, 1080, 1920};
    // An image is passed over by hit tests unless this is set, and without it the cover would not
    // block the button.
    cover->raycastTarget = true;
    cover->visible = false;
    ButtonLog log;
    log.Attach(*b);
    WidgetInput input(root);
    input.PointerDown({50, 50});
    cover->visible = true;
    // The point is still inside the button's rect, so a bounds check alone would click. The
    // release asks what is topmost there now, and the cover, a later sibling, wins.
    input.PointerUp({50, 50});
    EXPECT_EQ(log.events, (std::vector<std::string>{"press", "release"}));
}

TEST(WidgetInput, ButtonDestroyedWhileDownIsForgotten) {
    Widget root("Root");
    auto* b = AddButton(root, "B", {0, 0, 100, 100});
    WidgetInput input(root);
    ASSERT_EQ(input.PointerDown({50, 50}), b);
    // From here b dangles. The input must drop its reference when the widget is destroyed, as it
    // cannot find out from the pointer afterwards.
    root.DestroyChild(b);
    EXPECT_EQ(input.Pressed(), nullptr);
    input.PointerUp({50, 50});  // nothing left to release; must not touch the destroyed button
}

TEST(WidgetToggle, GroupsAreExclusive) {
    Widget root("Root");
    Widget* left = root.CreateChild<Widget>("Left");
    Widget* right = root.CreateChild<Widget>("Right");
    // The second argument is the group name. Membership goes by name across the whole tree, not by
    // shared parent, and a toggle made without one belongs to no group.
    auto* a = left->CreateChild<WidgetToggle>("A", "tabs");
    auto* b = right->CreateChild<WidgetToggle>("B", "tabs");  // another parent, the same tree
    auto* c = right->CreateChild<WidgetToggle>("C", "tabs");
    auto* other = root.CreateChild<WidgetToggle>("Other", "sound");
    auto* single = root.CreateChild<WidgetToggle>("Single");
    std::vector<std::string> log;
    std::vector<Connection> changes;
    for (WidgetToggle* t : {a, b, c, other, single})
        changes.push_back(t->onValueChanged.Subscribe([t, &log](bool on) { log.push_back(t->Name() + (on ? " on" : " off")); }));

    other->SetOn(true);
    a->SetOn(true);
    EXPECT_TRUE(b->Click());
    // The toggle being replaced reports off before the new one reports on, so a listener does not
    // see two of the group on at once.
    EXPECT_EQ(log, (std::vector<std::string>{"Other on", "A on", "A off", "B on"}));
    EXPECT_FALSE(a->IsOn());
    EXPECT_TRUE(b->IsOn());
    EXPECT_TRUE(other->IsOn());  // another group is left alone
    // Any member can be asked, even one that is off itself.
    EXPECT_EQ(c->ActiveInGroup(), b);

    log.clear();
    b->Click();  // clicking the open tab keeps it open
    EXPECT_TRUE(b->IsOn());
    EXPECT_TRUE(log.empty());
    // Without this a group member that is on ignores clicks. Once B may switch off, the group can
    // be left with none on, and ActiveInGroup gives null.
    b->allowSwitchOff = true;
    b->Click();
    EXPECT_FALSE(b->IsOn());
    EXPECT_EQ(c->ActiveInGroup(), nullptr);

    single->Click();
    single->Click();
    // The log was last cleared before B was switched off, so that event comes first. The ungrouped
    // toggle simply flips with each click.
    EXPECT_EQ(log, (std::vector<std::string>{"B off", "Single on", "Single off"}));
}

TEST(WidgetHitTest, PicksTheTopMostInteractiveTarget) {
    Widget root("Root");
    auto* backdrop = root.CreateChild<WidgetImage>("Backdrop");
    backdrop->rect = {0, 0, 1000, 1000};
    backdrop->raycastTarget = true;
    Widget* panel = root.CreateChild<Widget>("Panel");
    panel->rect = {100, 100, 400, 400};
    auto* under = AddButton(*panel, "Under", {0, 0, 200, 200});
    // With the panel at (100, 100), Under covers 100 to 300 and Over covers 200 to 400 on both
    // axes. They overlap from 200 to 300, which is why (250, 250) tests the stacking order.
    auto* over = AddButton(*panel, "Over", {100, 100, 200, 200});  // later sibling: drawn on top
    auto* label = over->CreateChild<WidgetText>("Label");          // not a target: the button gets it
    label->rect = {0, 0, 200, 200};

    EXPECT_EQ(root.HitTest({250, 250}), over);
    EXPECT_EQ(root.HitTest({150, 150}), under);
    EXPECT_EQ(root.HitTest({50, 50}), backdrop);
    EXPECT_EQ(root.HitTest({1500, 50}), nullptr);
    // Over's right edge is 200 + 200 = 400 and is excluded, while 399.5 below still hits. The
    // panel reaches to 500 but is no target itself, so the point falls through to the backdrop.
    EXPECT_EQ(root.HitTest({400, 250}), backdrop);  // right and bottom edges are outside
    EXPECT_EQ(root.HitTest({250, 400}), backdrop);
    EXPECT_EQ(root.HitTest({399.5f, 250}), over);

    over->visible = false;
    EXPECT_EQ(root.HitTest({250, 250}), under);
    over->visible = true;
    // A disabled button does not block the point; the search goes on to whatever lies beneath it.
    over->enabled = false;
    EXPECT_EQ(root.HitTest({250, 250}), under);
    panel->enabled = false;  // a disabled parent takes its subtree out
    EXPECT_EQ(root.HitTest({250, 250}), backdrop);
    panel->enabled = true;
    panel->visible = false;
    EXPECT_EQ(root.HitTest({250, 250}), backdrop);
    EXPECT_EQ(panel->HitTest({150, 150}), nullptr);  // testing inside a hidden subtree
    panel->visible = true;
    EXPECT_EQ(panel->HitTest({150, 150}), under);
}

TEST(WidgetHitTest, ScrollAreasShiftAndClipTheirContent) {
    Widget root("Root");
    auto* scroll = root.CreateChild<WidgetScrollArea>("List");
    scroll->rect = {100, 100, 300, 300};
    scroll->contentSize = {300, 1000};
    auto* first = AddButton(*scroll, "First", {0, 0, 300, 100});
    auto* far = AddButton(*scroll, "Far", {0, 500, 300, 100});

    EXPECT_EQ(root.HitTest({150, 150}), first);
    // Far spans y 600 to 700 on the canvas and contains this point, but the viewport ends at y
    // 400.
    EXPECT_EQ(root.HitTest({150, 650}), nullptr);  // outside the viewport: clipped
    EXPECT_EQ(root.HitTest({150, 350}), scroll);   // the area itself takes drags

    WidgetInput input(root);
    EXPECT_TRUE(input.Scroll({150, 150}, {0, 450}));  // over a button: its scroll area scrolls
    EXPECT_EQ(scroll->ContentOffset(), glm::vec2(0, 450));
    // The offset is subtracted from content positions: 100 + 500 - 450 = 150. First moves to 100 -
    // 450 = -350 in the same way.
    EXPECT_EQ(far->CanvasRect(), (Rect{100, 150, 300, 100}));
    EXPECT_EQ(root.HitTest({150, 200}), far);
    EXPECT_EQ(root.HitTest({150, 120}), scroll);  // "First" has moved above the viewport

    EXPECT_TRUE(scroll->ScrollBy({0, 10000}));
    // The limit is 1000 - 300 = 700 down and 300 - 300 = 0 across. At the limit a further scroll
    // returns false because nothing moves.
    EXPECT_EQ(scroll->ContentOffset(), glm::vec2(0, 700));  // content minus viewport
    EXPECT_FALSE(scroll->ScrollBy({0, 5}));
    EXPECT_FALSE(input.Scroll({10, 10}, {0, -5}));  // nothing there

    input.PointerDown({150, 380});  // dragging the area down by 100 pulls the content down with it
    // This point is below the viewport, yet the drag continues because the area was captured at
    // PointerDown. The offset goes from 700 to 700 - 100 = 600.
    input.PointerMove({150, 480});
    input.PointerUp({150, 480});
    EXPECT_EQ(scroll->ContentOffset(), glm::vec2(0, 600));
}

TEST(WidgetSlider, ValuesStayInRange) {
    WidgetSlider slider("Bar", 0, 10, 3);
    int changes = 0;
    Connection counted = slider.onValueChanged.Subscribe([&](float) { ++changes; });
    slider.SetValue(12);
    EXPECT_EQ(slider.Value(), 10);
    slider.SetValue(10);
    // Setting 12 stores 10 and notifies once; setting 10 again changes nothing and stays silent.
    EXPECT_EQ(changes, 1);
    EXPECT_FLOAT_EQ(slider.NormalizedValue(), 1);
    slider.SetRange(8, 4);  // reversed: put in order, value clamped
    EXPECT_EQ(slider.Min(), 4);
    EXPECT_EQ(slider.Max(), 8);
    EXPECT_EQ(slider.Value(), 8);
    // Narrowing the range to 4 to 8 pulled the value from 10 down to 8, and that counts as a
    // change too.
    EXPECT_EQ(changes, 2);
    slider.wholeNumbers = true;
    slider.SetValue(5.6f);
    EXPECT_EQ(slider.Value(), 6);
    slider.SetRange(3, 3);
    // With min equal to max the usual (value - min) / (max - min) would divide by zero, so an
    // empty range has to give 0.
    EXPECT_EQ(slider.NormalizedValue(), 0);

    Widget root("Root");
    auto* s = root.CreateChild<WidgetSlider>("Volume", 0, 1, 0);
    s->rect = {100, 0, 400, 50};
    WidgetInput input(root);
    EXPECT_EQ(input.PointerDown({200, 25}), s);
    // The position along the bar sets the value as soon as the pointer goes down: (200 - 100) /
    // 400 = 0.25. The move to 900 would give 2 and is clamped to 1.
    EXPECT_FLOAT_EQ(s->Value(), 0.25f);
    input.PointerMove({900, 25});
    EXPECT_FLOAT_EQ(s->Value(), 1);
    input.PointerUp({900, 25});
    s->enabled = false;
    EXPECT_EQ(input.PointerDown({200, 25}), nullptr);
    EXPECT_FLOAT_EQ(s->Value(), 1);
}

TEST(WidgetInput, CanvasIsFittedAndCentredInTheWindow) {
    // The canvas is 1080 by 1920, and the scale is the smaller of the two ratios so that all of it
    // fits: here 540 / 1080 and 960 / 1920 are both 0.5.
    EXPECT_FLOAT_EQ(WidgetInput::CanvasScale({540, 960}), 0.5f);
    EXPECT_EQ(WidgetInput::WindowToCanvas({270, 480}, {540, 960}), glm::vec2(540, 960));
    // A landscape window: the canvas is as tall as the window and centred across.
    glm::vec2 window{1920, 1080};
    float scale = 1080.0f / 1920.0f;
    EXPECT_FLOAT_EQ(WidgetInput::CanvasScale(window), scale);
    glm::vec2 topLeft = WidgetInput::CanvasToWindow({0, 0}, window);
    // At scale 0.5625 the canvas is 607.5 wide in a window of 1920, which leaves 656.25 on each
    // side. Height sets the scale, so there is no margin at the top.
    EXPECT_FLOAT_EQ(topLeft.x, (1920 - 1080 * scale) / 2);
    EXPECT_FLOAT_EQ(topLeft.y, 0);
    glm::vec2 back = WidgetInput::WindowToCanvas(WidgetInput::CanvasToWindow({300, 1700}, window), window);
    EXPECT_NEAR(back.x, 300, 1e-3);
    EXPECT_NEAR(back.y, 1700, 1e-3);
}

TEST(WidgetLayout, BuildsEveryKindFromJson) {
    const char* text = R"({
      "name": "Root", "comment": "ignored",
      "children": [
        { "name": "Label", "type": "text", "rect": [10, 20, 300, 40], "text": "<color=#FF0000>$ </color>1",
          "color": "#FFFFFF80", "fontSize": 30, "align": "center", "wrap": true },
        { "name": "Ring", "type": "image", "sprite": "Ring", "fill": 0.5, "fillMethod": "radial", "clockwise": false },
        { "name": "Go", "type": "button", "rect": [0, 0, 100, 50], "visible": false, "sprite": "Button",
          "children": [ { "name": "Caption", "type": "text", "text": "Go" } ] },
        { "name": "T1", "type": "toggle", "group": "tabs", "isOn": true },
        { "name": "T2", "type": "toggle", "group": "tabs", "allowSwitchOff": true },
        { "name": "Bar", "type": "slider", "min": 0, "max": 5, "value": 2, "wholeNumbers": true, "enabled": false },
        { "name": "List", "type": "scroll", "rect": [0, 100, 500, 500], "contentSize": [500, 2000] },
        { "name": "Fade", "type": "group", "alpha": 0.5, "raycast": true }
      ]
    })";
    std::unique_ptr<Widget> root = WidgetLayout::Parse(text, "test.json");
    EXPECT_EQ(root->rect, (Rect{0, 0, 1080, 1920}));  // the root fills the canvas
    auto* label = root->FindAs<WidgetText>("Label");
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(label->Text(), "<color=#FF0000>$ </color>1");
    EXPECT_EQ(label->rect, (Rect{10, 20, 300, 40}));
    EXPECT_FLOAT_EQ(label->color.a, 128 / 255.0f);
    EXPECT_EQ(label->fontSize, 30);
    EXPECT_EQ(label->align, TextAlign::Center);
    EXPECT_TRUE(label->wrap);
    auto* ring = root->FindAs<WidgetImage>("Ring");
    ASSERT_NE(ring, nullptr);
    // The default size is filled in by the layout loader; a widget created in code without a rect
    // has size 0, as the Describe test shows.
    EXPECT_EQ(ring->rect, (Rect{0, 0, 1080, 1920}));  // no rect: the parent's size
    EXPECT_EQ(ring->fillMethod, FillMethod::Radial);
    EXPECT_FLOAT_EQ(ring->FillAmount(), 0.5f);
    EXPECT_FALSE(ring->fillClockwise);
    EXPECT_FALSE(ring->raycastTarget);
    auto* go = root->FindAs<WidgetButton>("Go");
    ASSERT_NE(go, nullptr);
    EXPECT_FALSE(go->visible);
    // The JSON has no raycast key here: buttons are targets by default and images, like Ring
    // above, are not.
    EXPECT_TRUE(go->raycastTarget);
    EXPECT_EQ(go->sprite, "Button");
    // Caption has no rect either, so it takes the size of Go, 100 by 50, at Go's origin.
    EXPECT_EQ(root->Find("Go/Caption")->rect, (Rect{0, 0, 100, 50}));
    EXPECT_TRUE(root->FindAs<WidgetToggle>("T1")->IsOn());
    EXPECT_TRUE(root->FindAs<WidgetToggle>("T2")->allowSwitchOff);
    auto* bar = root->FindAs<WidgetSlider>("Bar");
    ASSERT_NE(bar, nullptr);
    EXPECT_EQ(bar->Max(), 5);
    EXPECT_EQ(bar->Value(), 2);
    EXPECT_FALSE(bar->enabled);
    EXPECT_EQ(root->FindAs<WidgetScrollArea>("List")->contentSize, glm::vec2(500, 2000));
    auto* fade = root->Find("Fade");
    EXPECT_EQ(fade->Kind(), WidgetKind::AlphaGroup);
    EXPECT_FLOAT_EQ(fade->alpha, 0.5f);
    EXPECT_TRUE(fade->raycastTarget);
}

TEST(WidgetLayout, ErrorsNameTheSourceAndTheWidget) {
    struct Case { const char* json; const char* expected; };
    // Messages give the full path of the widget at fault, with root standing in while no name is
    // known. The loader is stricter than the setters: a fill of 2 or a reversed slider range is an
    // error here, whereas SetFillAmount clamps and SetRange reorders. For toggles of one group
    // under different parents, the later one that is on gets the blame.
    const Case cases[] = {
        {"{", "not valid JSON"},
        {"[]", "root: a widget must be a JSON object"},
        {R"({"type": "panel"})", "root: \"name\" must be a non-empty string"},
        {R"({"name": "R", "children": [{"name": "a/b"}]})", "R/a/b: \"name\" must not contain '/'"},
        {R"({"name": "R", "children": [{"name": "X", "type": "knob"}]})", "R/X: unknown type \"knob\""},
        {R"({"name": "R", "children": [{"name": "X", "type": "text", "sprite": "S"}]})",
         "R/X: unknown key \"sprite\" for a text"},
        {R"({"name": "R", "children": [{"name": "X", "rect": [1, 2, 3]}]})", "R/X: \"rect\" must be an array of 4 numbers"},
        {R"({"name": "R", "children": [{"name": "X", "rect": [0, 0, -1, 5]}]})", "R/X: \"rect\" must not have a negative size"},
        {R"({"name": "R", "children": [{"name": "X", "type": "image", "color": "red"}]})", "R/X: \"color\" must be a colour"},
        {R"({"name": "R", "children": [{"name": "X", "type": "image", "fill": 2}]})", "R/X: \"fill\" must be between 0 and 1"},
        {R"({"name": "R", "children": [{"name": "X", "type": "text", "align": "middle"}]})",
         "R/X: \"align\" must be one of left | center | right"},
        {R"({"name": "R", "children": [{"name": "X", "visible": 1}]})", "R/X: \"visible\" must be true or false"},
        {R"({"name": "R", "children": [{"name": "X", "anchor": "middle"}]})", "R/X: \"anchor\" must be one of center, top"},
        {R"({"name": "R", "children": [{"name": "X", "anchor": 2}]})", "R/X: \"anchor\" must be one of"},
        {R"({"name": "R", "children": [{"name": "X", "type": "slider", "min": 2, "max": 1}]})",
         "R/X: \"max\" must not be below \"min\""},
        {R"({"name": "R", "children": [{"name": "X"}, {"name": "X"}]})", "R: two children are named \"X\""},
        {R"({"name": "R", "children": [{"name": "P", "children": [{"name": "A", "type": "toggle", "group": "g", "isOn": true}]},
                                       {"name": "B", "type": "toggle", "group": "g", "isOn": true}]})",
         "R/B: toggle group \"g\" already has R/P/A on"},
    };
    for (const Case& c : cases) {
        try {
            WidgetLayout::Parse(c.json, "UI/Broken.json");
            // Reached only when broken JSON was accepted. It records a failure without leaving the
            // loop, so the remaining cases still run.
            ADD_FAILURE() << "accepted: " << c.json;
        } catch (const std::runtime_error& e) {
            std::string message = e.what();
            // A result of 0 from rfind with start 0 means the message begins with the source name.
            // The expected text is then searched anywhere, so a case may give just part of a
            // message.
            EXPECT_EQ(message.rfind("UI/Broken.json: ", 0), 0u) << message;
            EXPECT_NE(message.find(c.expected), std::string::npos) << message;
        }
    }
}

TEST(WidgetDescribe, SerialisesTheSubtree) {
    Widget root("HUD");
    root.rect = {0, 100, 1080, 800};
    auto* b = AddButton(root, "BossFight", {20, 30, 10, 10});
    b->visible = false;
    b->CreateChild<WidgetText>("Label", "Fight boss")->rect = {1, 2, 8, 6};
    auto* ring = root.CreateChild<WidgetImage>("Ring", "Ring");
    ring->fillMethod = FillMethod::Radial;
    ring->SetFillAmount(0.5f);
    root.CreateChild<WidgetToggle>("Tab", "tabs")->SetOn(true);
    auto* bar = root.CreateChild<WidgetSlider>("Bar", 0, 4, 1);
    bar->enabled = false;

    // Rects are in canvas coordinates: BossFight is at 0 + 20 and 100 + 30, and its label at 20 +
    // 1 and 130 + 2. The flags are each widget's own, so the label reads visible under a hidden
    // button. Using ordered_json makes the order of keys part of the comparison, while whole
    // numbers still equal floats of the same value.
    nlohmann::ordered_json expected = nlohmann::ordered_json::parse(R"({
      "path": "HUD", "type": "panel", "visible": true, "enabled": true, "rect": [0, 100, 1080, 800], "children": [
        { "path": "HUD/BossFight", "type": "button", "visible": false, "enabled": true, "rect": [20, 130, 10, 10], "children": [
            { "path": "HUD/BossFight/Label", "type": "text", "visible": true, "enabled": true, "rect": [21, 132, 8, 6],
              "text": "Fight boss" } ] },
        { "path": "HUD/Ring", "type": "image", "visible": true, "enabled": true, "rect": [0, 100, 0, 0], "sprite": "Ring", "fill": 0.5 },
        { "path": "HUD/Tab", "type": "toggle", "visible": true, "enabled": true, "rect": [0, 100, 0, 0], "isOn": true, "group": "tabs" },
        { "path": "HUD/Bar", "type": "slider", "visible": true, "enabled": false, "rect": [0, 100, 0, 0], "value": 1.0, "min": 0.0, "max": 4.0 }
      ]})");
    EXPECT_EQ(root.Describe(), expected);
    // Describing from the button still gives paths that begin at HUD, because they follow the
    // parent chain and not the starting point.
    EXPECT_EQ(b->Describe()["children"][0]["text"], "Fight boss");  // any subtree, with full paths
}
