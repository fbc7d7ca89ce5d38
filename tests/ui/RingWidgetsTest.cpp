/*
 * Checks two ring widgets on bare engine widgets, with no game running: a slider that passes its
 * value to a fill image, and a ring that turns at speeds it picks at random. The second is stepped
 * by hand with fixed frame times.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "engine/Random.h"
#include "engine/WidgetImage.h"
#include "ui/RadialSlider.h"
#include "ui/UICircleHUD.h"

using namespace game;

TEST(RadialSliderTest, ValueFillsTheRingOfItsFirstChild) {
    engine::Widget bar("HPBar");
    auto* fill = static_cast<engine::WidgetImage*>(bar.AddChild(std::make_unique<engine::WidgetImage>("Fill", "Ring")));
    RadialSlider slider(bar);
    // These values are exact in binary, so plain equality is enough.
    for (float v : {0.0f, 0.25f, 1.0f}) {
        slider.Value(v);
        EXPECT_EQ(slider.Value(), v);
        EXPECT_EQ(fill->FillAmount(), v);
    }
    engine::Widget empty("LevelBar");
    EXPECT_THROW(RadialSlider{empty}, std::runtime_error);
}

TEST(UICircleHUDTest, TurnsAndPicksNewSpeedsWithinItsRange) {
    // A fixed seed makes each run pick the same speeds.
    engine::Random::InitState(3);
    engine::WidgetImage ring("RingBack", "RingBack");
    UICircleHUD circle(&ring);
    circle.Update(0.5f);
    EXPECT_FLOAT_EQ(ring.rotation, 25);  // 50 degrees a second at first
    // Half a second has been taken off the countdown, so it started at 2.
    EXPECT_FLOAT_EQ(circle.changeTime, 1.5f);
    bool sawBothWays[2] = {false, false};
    // 5400 frames of 1/45 second make two minutes; with at most 4 seconds between changes, that
    // leaves room for about 30 picks.
    for (int frame = 0; frame < 45 * 120; ++frame) {
        circle.Update(1.0f / 45);
        const float magnitude = std::fabs(circle.speed);
        // Exactly 50 is the starting speed.
        ASSERT_TRUE(magnitude == 50 || (magnitude >= 10 && magnitude <= 119)) << circle.speed;
        ASSERT_LE(circle.changeTime, 4.0f);
        ASSERT_GE(ring.rotation, -360.0f);
        ASSERT_LE(ring.rotation, 360.0f);
        sawBothWays[circle.direction > 0 ? 0 : 1] = true;
    }
    EXPECT_TRUE(sawBothWays[0] && sawBothWays[1]);
}
