#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/OpaqueCover.h"

namespace {

using app::CoverRect;
using app::UncoveredBottom;

// The view as the window lays it out at 540 x 960 (points), with the bottom bar and a page over it.
constexpr CoverRect View{0, 0, 540, 960};
constexpr CoverRect Dock{0, 890, 540, 960};
constexpr CoverRect Page{0, 520, 540, 890};

TEST(OpaqueCoverTest, FullWidthBandsStackUpFromTheBottomEdge) {
    struct Case {
        std::string what;
        std::vector<CoverRect> opaque;
        float bottom;
    };
    const std::vector<Case> cases = {
        {"nothing opaque", {}, 960},
        {"the bottom bar alone", {Dock}, 890},
        {"a page on the bar", {Dock, Page}, 520},
        {"drawn page first, then the bar", {Page, Dock}, 520},
        {"a page without the bar floats", {Page}, 960},
        {"a gap of one point between page and bar", {Dock, {0, 520, 540, 889}}, 890},
        {"overlapping bands", {Dock, {0, 700, 540, 900}, {0, 300, 540, 710}}, 300},
        {"narrower than the view", {{12, 890, 528, 960}}, 960},
        {"wider than the view", {{-10, 890, 550, 970}}, 890},
        {"a full-screen curtain", {{0, 0, 540, 960}}, 0},
        {"a rectangle reaching above the view stops at its top", {{0, -50, 540, 960}}, 0},
        {"an empty rectangle at the bottom", {{0, 960, 540, 960}}, 960},
    };
    for (const Case& c : cases) EXPECT_FLOAT_EQ(UncoveredBottom(View, c.opaque), c.bottom) << c.what;
}

TEST(OpaqueCoverTest, ALetterboxedViewCountsOnlyBandsAcrossItsOwnWidth) {
    // A wide window centres the view; the page spans the view but not the window.
    const CoverRect view{300, 0, 840, 960};
    EXPECT_FLOAT_EQ(UncoveredBottom(view, {{300, 890, 840, 960}, {300, 520, 840, 890}}), 520);
    EXPECT_FLOAT_EQ(UncoveredBottom(view, {{0, 890, 540, 960}}), 960);
}

}  // namespace
