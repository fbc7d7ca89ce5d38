// The exclamation badges and the frame rate overlay.
#include "ui/UITabNotificationExclamation.h"

#include <gtest/gtest.h>

#include <memory>

#include "common/MessageSystem.h"
#include "engine/Widget.h"
#include "engine/WidgetText.h"
#include "ui/FPSCounter.h"

using namespace game;

namespace {

// The parent widget owns the child and mark only points at it, so badge must stay declared first:
// mark's initializer calls into it.
struct Badge {
    engine::Widget badge{"Exclamation"};
    engine::Widget* mark = badge.AddChild(std::make_unique<engine::Widget>("Mark"));
};

TEST(UITabNotificationExclamationTest, ShowsOnItsMessageAndHidesOnTheOtherOrARestart) {
    Badge relics, diamonds;
    // The widgets are declared before the controllers that refer to them, so they are destroyed
    // after them. Only the relics badge passes a mark; the diamonds badge leaves that argument
    // out.
    UITabNotificationExclamation relicsBadge(relics.badge, MessageType::RelicsNotificationShow, MessageType::RelicsNotificationHide, relics.mark);
    UITabNotificationExclamation diamondsBadge(diamonds.badge, MessageType::DiamondsShow, MessageType::DiamondsHide);
    EXPECT_FALSE(relics.badge.visible);
    EXPECT_FALSE(relics.mark->visible);

    // No frame runs between sending and checking, so the message has to take effect inside this
    // call.
    MessageSystem::SendMessage(MessageType::RelicsNotificationShow, nullptr, true);
    EXPECT_TRUE(relics.badge.visible);
    EXPECT_TRUE(relics.mark->visible);
    EXPECT_FALSE(diamonds.badge.visible) << "each badge hears its own messages only";
    MessageSystem::SendMessage(MessageType::RelicsNotificationShow, nullptr, true);  // twice is still shown, once
    MessageSystem::SendMessage(MessageType::RelicsNotificationHide, nullptr, true);
    EXPECT_FALSE(relics.badge.visible);
    EXPECT_FALSE(relics.mark->visible);

    // Both badges are shown again first, so that the restart has something to hide.
    MessageSystem::SendMessage(MessageType::RelicsNotificationShow, nullptr, true);
    MessageSystem::SendMessage(MessageType::DiamondsShow, nullptr, true);
    MessageSystem::SendMessage(MessageType::Restart, nullptr, true);
    EXPECT_FALSE(relics.badge.visible);
    EXPECT_FALSE(diamonds.badge.visible) << "a restart hides every exclamation badge";
}

TEST(FPSCounterTest, ShowsTheSmoothedRateOnceASecondAndOnlyWhileShown) {
    engine::WidgetText text("FPSCounter");
    FPSCounter counter(text);
    EXPECT_FALSE(counter.Visible());
    // 100 frames of 0.02 s make 2 s, well past the one-second display interval, so an empty text
    // shows the counter was idle.
    for (int i = 0; i < 100; ++i) counter.Update(0.02f);
    EXPECT_EQ(text.Text(), "") << "hidden, it does no work";

    counter.ToggleVisible();
    ASSERT_TRUE(counter.Visible());
    // The smoothing starts from 0: after 1.2 s of 50 fps frames it has nearly caught up.
    for (int i = 0; i < 60; ++i) counter.Update(0.02f);
    // stoi reads the leading digits and stops at the space; it throws if nothing was displayed.
    const int shown = std::stoi(text.Text());
    EXPECT_TRUE(text.Text().ends_with(" fps")) << text.Text();
    // A smoothed frame time climbing from 0 towards 0.02 s gives a rate falling towards 50, so the
    // error is upwards only.
    EXPECT_GE(shown, 50);
    EXPECT_LE(shown, 60);
    // A run of slow frames brings it down by the next display.
    for (int i = 0; i < 40; ++i) counter.Update(0.05f);
    // Frames of 0.05 s are 20 fps, and 40 of them last 2 s, enough to include a display; the limit
    // of 30 leaves room for smoothing.
    EXPECT_LT(std::stoi(text.Text()), 30) << text.Text();
    counter.ToggleVisible();
    EXPECT_FALSE(counter.Visible());
}

TEST(FPSCounterTest, CountsClicksPerSecond) {
    engine::WidgetText text("Clicks");
    FPSCounter counter(text, FPSCounter::CounterType::clicks);
    counter.ToggleVisible();
    for (int i = 0; i < 7; ++i) counter.CountClick();
    // 0.5 is exact in binary, so two halves reach the full second without rounding, and the first
    // alone displays nothing.
    counter.Update(0.5f);
    EXPECT_EQ(text.Text(), "");
    counter.Update(0.5f);
    EXPECT_EQ(text.Text(), "7 cps");
    counter.Update(1.0f);
    EXPECT_EQ(text.Text(), "0 cps") << "the count starts again each second";
}

}  // namespace
