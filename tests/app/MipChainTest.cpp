#include <gtest/gtest.h>

#include <vector>

#include "app/MipChain.h"

namespace {

using app::MakeMipChain;

TEST(MipChainTest, LevelsHalveDownToOneTexel) {
    struct Case {
        int width, height;
        std::vector<std::pair<int, int>> sizes;
    };
    const std::vector<Case> cases = {
        {8, 8, {{4, 4}, {2, 2}, {1, 1}}},
        {8, 2, {{4, 1}, {2, 1}, {1, 1}}},   // the short side stays at one while the long one halves
        {5, 3, {{2, 1}, {1, 1}}},           // odd edges round down, as GL's level sizes do
        {1, 1, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.width) + " x " + std::to_string(c.height));
        const std::vector<uint8_t> pixels(static_cast<size_t>(c.width * c.height * 4), 7);
        const auto levels = MakeMipChain(pixels.data(), c.width, c.height, 4);
        ASSERT_EQ(levels.size(), c.sizes.size());
        for (size_t i = 0; i < levels.size(); ++i) {
            EXPECT_EQ(levels[i].width, c.sizes[i].first);
            EXPECT_EQ(levels[i].height, c.sizes[i].second);
            ASSERT_EQ(levels[i].pixels.size(), static_cast<size_t>(levels[i].width * levels[i].height * 4));
            // A flat picture stays flat at every level.
            for (uint8_t v : levels[i].pixels) EXPECT_EQ(v, 7);
        }
    }
}

TEST(MipChainTest, EachTexelAveragesItsFourAndChannelsStayApart) {
    // Two channels of a 4 x 2 picture: the first a left-right split, the second a single bright texel.
    const std::vector<uint8_t> pixels = {
        0, 255, 0, 0, 200, 0, 200, 0,  //
        0, 0,   0, 0, 200, 0, 201, 0,
    };
    const auto levels = MakeMipChain(pixels.data(), 4, 2, 2);
    ASSERT_EQ(levels.size(), 2u);
    EXPECT_EQ(levels[0].pixels, (std::vector<uint8_t>{0, 64, 200, 0}));  // 255 / 4 rounds to 64; 801 / 4 to 200
    // The last level averages the level above it, not the picture.
    EXPECT_EQ(levels[1].pixels, (std::vector<uint8_t>{100, 32}));
}

}  // namespace
