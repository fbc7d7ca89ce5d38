/*
 * Checks how a layer kept as a picture is planned: LayerCells turns marked boxes into runs of grid
 * cells to copy, and LayerCacheChoice decides from a hash per frame whether to draw directly,
 * rebuild the picture or reuse it. Reset starts a picture before Mark and Runs. Next remembers
 * earlier hashes, so the order of calls is part of each case and every sequence starts with a new
 * object.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/HudLayerPlan.h"

namespace {

using app::LayerCacheChoice;
using app::LayerCells;
using app::LayerUse;
using app::PixelRect;

constexpr int Cell = LayerCells::Cell;

// Whether a pixel lies in one of the runs, and in no more than one (a run copied twice would blend
// the layer over itself).
int Covering(const std::vector<PixelRect>& runs, int x, int y) {
    int n = 0;
    for (const PixelRect& r : runs)
        if (x >= r.minX && x < r.maxX && y >= r.minY && y < r.maxY) ++n;
    return n;
}

TEST(HudLayerPlanTest, RunsCoverEveryMarkedPixelOnceAndLittleElse) {
    struct Box {
        float minX, minY, maxX, maxY;
    };
    struct Case {
        std::string what;
        int width, height;
        std::vector<Box> boxes;
        std::vector<PixelRect> runs;
    };
    // Runs are listed row by row, left to right, and compared by index. Rows are not joined
    // downwards: the bar 40 pixels high gives one run for 0..Cell and another for Cell..40. With
    // 32-pixel cells, 200..210 falls in the seventh, 192..224.
    const std::vector<Case> cases = {
        {"nothing drawn", 540, 960, {}, {}},
        {"a box inside one cell", 540, 960, {{40.2f, 40.5f, 50, 60}}, {{Cell, Cell, 2 * Cell, 2 * Cell}}},
        {"a box on a cell's edge stays in it (max is exclusive)", 540, 960, {{0, 0, Cell, Cell}}, {{0, 0, Cell, Cell}}},
        {"a fraction past the edge takes the next cell", 540, 960, {{0, 0, Cell + 0.25f, 1}}, {{0, 0, 2 * Cell, Cell}}},
        {"a full-width bar is one run per row, cut at the picture's edge", 540, 40, {{0, 0, 540, 40}},
         {{0, 0, 540, Cell}, {0, Cell, 540, 40}}},
        {"two boxes apart in a row are two runs", 540, 960, {{0, 0, 10, 10}, {200, 0, 210, 10}},
         {{0, 0, Cell, Cell}, {6 * Cell, 0, 7 * Cell, Cell}}},
        {"boxes in neighbouring cells join", 540, 960, {{0, 0, 10, 10}, {33, 5, 40, 8}}, {{0, 0, 2 * Cell, Cell}}},
        {"off the picture or empty marks nothing", 100, 100, {{-50, -50, -1, -1}, {120, 0, 200, 50}, {10, 10, 10, 20}}, {}},
        {"partly off the picture is cut to it", 100, 100, {{-20, 90, 10, 130}}, {{0, 2 * Cell, Cell, 3 * Cell}, {0, 3 * Cell, Cell, 100}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        LayerCells cells;
        cells.Reset(c.width, c.height);
        for (const Box& b : c.boxes) cells.Mark(b.minX, b.minY, b.maxX, b.maxY);
        const std::vector<PixelRect> runs = cells.Runs();
        ASSERT_EQ(runs.size(), c.runs.size());
        for (size_t i = 0; i < runs.size(); ++i) {
            EXPECT_EQ(runs[i].minX, c.runs[i].minX) << i;
            EXPECT_EQ(runs[i].minY, c.runs[i].minY) << i;
            EXPECT_EQ(runs[i].maxX, c.runs[i].maxX) << i;
            EXPECT_EQ(runs[i].maxY, c.runs[i].maxY) << i;
        }
        for (const Box& b : c.boxes) {
            for (float y = b.minY; y < b.maxY; y += 1) {
                for (float x = b.minX; x < b.maxX; x += 1) {
                    // Pixels off the picture belong to no run. Skipping negatives here also
                    // matters for the casts below, which would round -0.5 to pixel 0.
                    if (x < 0 || y < 0 || x >= c.width || y >= c.height) continue;
                    EXPECT_EQ(Covering(runs, static_cast<int>(x), static_cast<int>(y)), 1) << x << "," << y;
                }
            }
        }
    }
}

TEST(HudLayerPlanTest, ResetForgetsThePreviousPicture) {
    LayerCells cells;
    cells.Reset(540, 960);
    // Marks the whole large picture, so any mark that outlived the Reset would add to or widen the
    // single run expected below.
    cells.Mark(0, 0, 540, 960);
    cells.Reset(64, 64);
    cells.Mark(40, 40, 41, 41);
    const std::vector<PixelRect> runs = cells.Runs();
    ASSERT_EQ(runs.size(), 1u);
    EXPECT_EQ(runs[0].minX, Cell);
    EXPECT_EQ(runs[0].maxY, 2 * Cell);
}

TEST(HudLayerPlanTest, CacheIsBuiltForAStillLayerAndSkippedForAMovingOne) {
    using enum LayerUse;
    struct Case {
        std::string what;
        std::vector<uint64_t> hashes;
        std::vector<LayerUse> uses;
    };
    // A hash seen twice in a row is worth building; one equal to the cached hash is reused even
    // straight after another. In 1, 1, 2, 1 the second frame caches 1, the 2 is drawn directly and
    // leaves the cache alone, and the last 1 reuses it. In 1, 2, 1, 2 nothing repeats in a row, so
    // nothing is built.
    const std::vector<Case> cases = {
        {"the first frame is drawn straight", {1}, {Direct}},
        {"still: built on the second frame, then reused", {1, 1, 1, 1}, {Direct, Rebuild, Reuse, Reuse}},
        {"moving on every frame never builds", {1, 2, 3, 4}, {Direct, Direct, Direct, Direct}},
        {"a change is drawn straight, then built again", {1, 1, 1, 2, 2, 2}, {Direct, Rebuild, Reuse, Direct, Rebuild, Reuse}},
        {"back to the cached look at once reuses it", {1, 1, 2, 1}, {Direct, Rebuild, Direct, Reuse}},
        {"alternating looks rebuild on neither", {1, 2, 1, 2}, {Direct, Direct, Direct, Direct}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        LayerCacheChoice choice;
        ASSERT_EQ(c.hashes.size(), c.uses.size());
        for (size_t i = 0; i < c.hashes.size(); ++i) EXPECT_EQ(choice.Next(c.hashes[i]), c.uses[i]) << "frame " << i;
    }
}

TEST(HudLayerPlanTest, ForgottenCacheIsBuiltAgainBeforeItIsUsed) {
    LayerCacheChoice choice;
    choice.Next(7);
    ASSERT_EQ(choice.Next(7), LayerUse::Rebuild);
    ASSERT_EQ(choice.Next(7), LayerUse::Reuse);
    // Forget drops the picture but not the last hash: the same 7 gives Rebuild at once, where a
    // new object would first answer Direct.
    choice.Forget();
    EXPECT_EQ(choice.Next(7), LayerUse::Rebuild);
    EXPECT_EQ(choice.Next(7), LayerUse::Reuse);
}

}  // namespace
