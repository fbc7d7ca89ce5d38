// The settings' radio choices: onChecked hears a toggle turning on, never one turning off.
#include "ui/RadioToggle.h"

#include <gtest/gtest.h>

#include <memory>

#include "engine/Widget.h"
#include "engine/WidgetToggle.h"

using namespace game;

namespace {

// Both toggles share the group "choice", so turning one on turns the other off. That gives an off
// change on each switch, which the counters must not show.
TEST(RadioToggleTest, OnlyTheToggleTurningOnIsHeardAndItsMarkFollows) {
    engine::Widget group("Group");
    auto* a = group.CreateChild<engine::WidgetToggle>("A", "choice");
    auto* b = group.CreateChild<engine::WidgetToggle>("B", "choice");
    engine::Widget* bMark = b->AddChild(std::make_unique<engine::Widget>("Check"));
    RadioToggle first(*a), second(*b);
    int firstChecked = 0, secondChecked = 0;
    auto c1 = first.onChecked.Subscribe([&] { ++firstChecked; });
    auto c2 = second.onChecked.Subscribe([&] { ++secondChecked; });
    EXPECT_FALSE(bMark->visible) << "the mark starts as the toggle is";

    // Turned on from code, this counts as a choice just as a click does: firstChecked goes to 1
    // and stays there when b's click turns a off.
    a->SetOn(true);
    b->Click();
    EXPECT_EQ(firstChecked, 1);
    EXPECT_EQ(secondChecked, 1) << "turning the first off on the way is not a choice";
    EXPECT_FALSE(a->IsOn());
    EXPECT_TRUE(bMark->visible);

    b->Click();  // the choice in force, chosen again
    EXPECT_TRUE(b->IsOn());
    EXPECT_EQ(secondChecked, 1);
    // Choosing the first again raises its count to 2 and hides the mark under b.
    a->Click();
    EXPECT_EQ(firstChecked, 2);
    EXPECT_FALSE(bMark->visible);
}

}  // namespace
