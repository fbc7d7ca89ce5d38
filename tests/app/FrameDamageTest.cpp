/*
 * Checks FrameDamage, which compares the boxes of one frame with those of the frame before and
 * returns the pixel rectangles that differ, along with the helpers ClipToWindow and RectsMeet. A
 * frame runs through Begin, then Add and Cover, then Finish, and the object keeps what the next
 * frame is compared with, so tests reuse one object across frames and settle it before making a
 * change. Changes are tracked by grid cell, so results are whole cells cut to the frame. Groups
 * record a stretch of Adds between BeginGroup and EndGroup, for AddGroup to replay on a later
 * frame.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "app/FrameDamage.h"

namespace {

using app::FrameDamage;
using app::PixelRect;

// Expected rectangles follow the class's own grid step, but literal coordinates further down, such
// as the 161 in the group test, are worked for 32-pixel cells and need checking if the step
// changes.
constexpr int Cell = FrameDamage::Cell;

// What one frame draws: boxes (pixels, y down) with how each looks, and opaque covers drawn after them.
struct Drawn {
    float minX, minY, maxX, maxY;
    // Stands for everything about the box but its place: the same bounds with another look count
    // as a change.
    uint64_t look;
};
struct Frame {
    // Order matters where boxes share a cell, as the later one is drawn over the earlier.
    std::vector<Drawn> drawn;
    std::vector<Drawn> covers;  // look unused
};

// Runs one complete frame and leaves it in damage as the one the next call is compared with, so
// two calls on the same object make a before and an after. At most maxRects rectangles come back;
// the default of 64 leaves the small changes here unjoined.
std::vector<PixelRect> DrawFrame(FrameDamage& damage, const Frame& frame, int width = 540, int height = 960, size_t maxRects = 64) {
    damage.Begin(width, height);
    for (const Drawn& d : frame.drawn) damage.Add(d.minX, d.minY, d.maxX, d.maxY, d.look);
    for (const Drawn& c : frame.covers) damage.Cover(c.minX, c.minY, c.maxX, c.maxY);
    return damage.Finish(maxRects);
}

// Adds up sizes without looking for overlaps, so the sum equals the number of pixels only when the
// rectangles are disjoint, as the joining test demands of Finish.
long Area(const std::vector<PixelRect>& rects) {
    long area = 0;
    for (const PixelRect& r : rects) area += static_cast<long>(r.maxX - r.minX) * (r.maxY - r.minY);
    return area;
}

// Max edges are exclusive: a rectangle 0..32 holds pixel 31 but not 32.
bool Inside(const std::vector<PixelRect>& rects, int x, int y) {
    for (const PixelRect& r : rects)
        if (x >= r.minX && x < r.maxX && y >= r.minY && y < r.maxY) return true;
    return false;
}

TEST(FrameDamageTest, TheFirstFrameAndANewSizeAreDrawnWhole) {
    FrameDamage damage;
    const Frame still{{{100, 100, 140, 140, 7}}, {}};
    // With no earlier frame to compare with, all 540 * 960 pixels count as changed, though the
    // only box is 40 by 40.
    EXPECT_EQ(Area(DrawFrame(damage, still)), 540L * 960);
    EXPECT_TRUE(DrawFrame(damage, still).empty()) << "the same frame again changes nothing";
    // The box is the same as before, so only the new size can cause this full redraw.
    const std::vector<PixelRect> resized = DrawFrame(damage, still, 1080, 1920);
    ASSERT_EQ(resized.size(), 1u);
    EXPECT_EQ(resized[0].maxX, 1080);
    EXPECT_EQ(resized[0].maxY, 1920);
    // Box and size match the frame before, which would give an empty result; Everything, called
    // before Finish, overrides that.
    damage.Begin(1080, 1920);
    damage.Add(100, 100, 140, 140, 7);
    damage.Everything();
    EXPECT_EQ(Area(damage.Finish(64)), 1080L * 1920) << "asked for the whole frame";
}

// Against a settled frame with one thing at (100..140, 100..140) and one far away: which pixels the next
// frame marks as changed.
TEST(FrameDamageTest, ChangesMarkTheCellsOfWhatWasAndWhatIs) {
    const Frame before{{{100, 100, 140, 140, 7}, {400, 800, 420, 820, 9}}, {}};
    struct Case {
        std::string what;
        Frame after;
        // Sample pixels that must, and must not, lie in the returned rectangles.
        std::vector<std::pair<int, int>> changed, unchanged;
    };
    // Worked with 32-pixel cells, the box at 100..140 touches cells 96..128 and 128..160 on both
    // axes. The cover 64..192 holds them whole, so the change beneath is hidden; the cover 70..120
    // leaves 120..128 of the first cell open, so the change counts. Swapping the two boxes marks
    // nothing because they share no cell. The box from y 950 marks the bottom row 928..960 over
    // the full width, and so not pixel (0, 900).
    const std::vector<Case> cases = {
        {"nothing moves", before, {}, {{110, 110}, {410, 810}}},
        {"a look changes in place", {{{100, 100, 140, 140, 8}, {400, 800, 420, 820, 9}}, {}}, {{110, 110}, {135, 135}}, {{410, 810}}},
        {"a thing moves: where it was and where it is", {{{300, 500, 340, 540, 7}, {400, 800, 420, 820, 9}}, {}},
         {{110, 110}, {310, 510}}, {{410, 810}, {10, 10}}},
        {"a thing goes away", {{{400, 800, 420, 820, 9}}, {}}, {{110, 110}}, {{410, 810}}},
        {"the order of drawing changes", {{{400, 800, 420, 820, 9}, {100, 100, 140, 140, 7}}, {}}, {}, {{110, 110}, {410, 810}}},
        {"a second thing drawn over the first", {{{100, 100, 140, 140, 7}, {100, 100, 140, 140, 5}, {400, 800, 420, 820, 9}}, {}},
         {{110, 110}}, {{410, 810}}},
        {"a change under an opaque panel does not show", {{{100, 100, 140, 140, 8}, {400, 800, 420, 820, 9}}, {{64, 64, 192, 192, 0}}},
         {}, {{110, 110}, {410, 810}}},
        {"a panel that covers a cell only in part hides nothing", {{{100, 100, 140, 140, 8}, {400, 800, 420, 820, 9}}, {{70, 64, 120, 192, 0}}},
         {{100, 100}}, {{410, 810}}},
        {"a box past the drawable's edge is cut to it", {{{100, 100, 140, 140, 7}, {400, 800, 420, 820, 9}, {-50, 950, 600, 1200, 3}}, {}},
         {{0, 959}, {539, 959}}, {{110, 110}, {0, 900}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        FrameDamage damage;
        // The first frame comes back whole whatever it holds, so its result is dropped.
        DrawFrame(damage, before);
        // The same frame twice, so covers apply to a settled frame too.
        DrawFrame(damage, Frame{before.drawn, c.after.covers});
        // Any cover was already there in the frame before, so the only difference left is in the
        // boxes.
        const std::vector<PixelRect> rects = DrawFrame(damage, c.after);
        for (auto [x, y] : c.changed) {
            EXPECT_TRUE(Inside(rects, x, y)) << x << "," << y;
            // Changed answers for single pixels after Finish and must agree with the rectangles.
            EXPECT_TRUE(damage.Changed(x, y)) << x << "," << y;
        }
        for (auto [x, y] : c.unchanged) {
            EXPECT_FALSE(Inside(rects, x, y)) << x << "," << y;
            EXPECT_FALSE(damage.Changed(x, y)) << x << "," << y;
        }
        // The widest case is the bottom strip: 540 pixels take 17 cells of 32, the last one cut. A
        // moved box takes four cells where it was and four where it is.
        EXPECT_LE(Area(rects), 20L * Cell * Cell) << "a small change marks a few cells, not the frame";
    }
}

TEST(FrameDamageTest, JoiningKeepsEveryChangedPixelOnceWithinTheLimit) {
    // Scattered changes: more rectangles than allowed.
    Frame before, after;
    // i * 5 % 15 repeats 0, 5, 10, giving columns 1, 6 and 11, while the rows go 1, 3, 5 up to 23.
    // With a free row between neighbours no two cells touch, and a box from 4 to 14 within its
    // cell stays clear of the edges.
    for (int i = 0; i < 12; ++i) {
        // Each inside a cell of its own, no two next to each other.
        const float x = static_cast<float>(Cell * (1 + (i * 5) % 15) + 4), y = static_cast<float>(Cell * (1 + i * 2) + 4);
        before.drawn.push_back({x, y, x + 10, y + 10, 1});
        after.drawn.push_back({x, y, x + 10, y + 10, 2});
    }
    // Limits below twelve force joining; 64 leaves the twelve cells as they are.
    for (size_t limit : {1u, 3u, 6u, 64u}) {
        SCOPED_TRACE(limit);
        FrameDamage d;
        DrawFrame(d, before);
        const std::vector<PixelRect> rects = DrawFrame(d, after, 540, 960, limit);
        EXPECT_LE(rects.size(), limit);
        for (const Drawn& a : after.drawn) EXPECT_TRUE(Inside(rects, static_cast<int>(a.minX), static_cast<int>(a.minY)));
        // No pixel in two rectangles: each would be drawn twice.
        for (size_t i = 0; i < rects.size(); ++i)
            for (size_t j = i + 1; j < rects.size(); ++j) {
                const PixelRect &a = rects[i], &b = rects[j];
                // The strict comparisons let rectangles share an edge without counting as
                // overlapping.
                EXPECT_FALSE(a.minX < b.maxX && b.minX < a.maxX && a.minY < b.maxY && b.minY < a.maxY);
            }
        // The exact area holds only without joining, since a joined rectangle also takes in
        // unchanged cells lying between the changed ones.
        if (limit == 64u) {
            EXPECT_EQ(Area(rects), 12L * Cell * Cell) << "unjoined, only the changed cells";
        }
    }
}

TEST(FrameDamageTest, RunsOfTheSameSpanJoinDownwards) {
    FrameDamage damage;
    // Settles the small box that is also in the next frame; without this the next frame would come
    // back whole and show nothing of the joining.
    DrawFrame(damage, {{{0, 0, 10, 10, 1}}, {}});
    // A column two cells wide and three tall, and a separate cell to its right.
    const std::vector<PixelRect> rects = DrawFrame(damage, {{{0, 0, 10, 10, 1}, {Cell, Cell, 3 * Cell, 4 * Cell, 4}, {5 * Cell, Cell, 5 * Cell + 1, Cell + 1, 4}}, {}});
    // Three rows give the same span, Cell to 3 * Cell, and become one rectangle. The one-pixel box
    // marks the cell at 5 * Cell, and the two unmarked cells between keep it apart from the
    // column.
    ASSERT_EQ(rects.size(), 2u);
    const PixelRect column{Cell, Cell, 3 * Cell, 4 * Cell};
    // Either order of the two rectangles is accepted.
    const bool found = (rects[0].minX == column.minX && rects[0].minY == column.minY && rects[0].maxX == column.maxX &&
                        rects[0].maxY == column.maxY) ||
                       (rects[1].minX == column.minX && rects[1].minY == column.minY && rects[1].maxX == column.maxX &&
                        rects[1].maxY == column.maxY);
    EXPECT_TRUE(found);
}

// A part handed to a scissor or a copy must lie in the window: one past its edge is an X error for a
// copy of a sub-rectangle, and a scissor past it is wasted.
TEST(FrameDamageTest, PartsAreCutToTheWindow) {
    struct Case {
        std::string what;
        PixelRect part;
        int width, height;
        PixelRect expected;
    };
    // Each edge is clamped on its own: 500..576 by 900..992 becomes 500..540 by 900..960.
    const std::vector<Case> cases = {
        {"inside stays as it is", {10, 20, 110, 220}, 540, 960, {10, 20, 110, 220}},
        {"the whole window", {0, 0, 540, 960}, 540, 960, {0, 0, 540, 960}},
        {"past the right and bottom edges", {500, 900, 576, 992}, 540, 960, {500, 900, 540, 960}},
        {"past the left and top edges", {-32, -8, 40, 30}, 540, 960, {0, 0, 40, 30}},
        {"larger than the window on every side", {-100, -100, 1000, 2000}, 540, 960, {0, 0, 540, 960}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const PixelRect cut = app::ClipToWindow(c.part, c.width, c.height);
        EXPECT_EQ(cut.minX, c.expected.minX);
        EXPECT_EQ(cut.minY, c.expected.minY);
        EXPECT_EQ(cut.maxX, c.expected.maxX);
        EXPECT_EQ(cut.maxY, c.expected.maxY);
    }
    // Nothing of these is in the window: each comes back empty, never with a negative size.
    const std::vector<std::pair<PixelRect, std::pair<int, int>>> outside = {
        {{540, 0, 600, 100}, {540, 960}}, {{0, 960, 100, 1000}, {540, 960}}, {{-64, -64, 0, 0}, {540, 960}},
        {{10, 10, 50, 50}, {0, 0}}, {{30, 30, 20, 40}, {540, 960}},
    };
    for (const auto& [part, size] : outside) {
        const PixelRect cut = app::ClipToWindow(part, size.first, size.second);
        // Both sizes must be zero even when the part misses the window on one axis only, as {540,
        // 0, 600, 100} does, or has its edges reversed, as {30, 30, 20, 40} has.
        EXPECT_EQ(cut.maxX - cut.minX, 0) << part.minX << "," << part.minY;
        EXPECT_EQ(cut.maxY - cut.minY, 0) << part.minX << "," << part.minY;
        EXPECT_GE(cut.minX, 0);
        EXPECT_GE(cut.minY, 0);
        // An empty result must still lie within the window; for a window of 0 by 0 that leaves
        // only 0, 0, 0, 0.
        EXPECT_LE(cut.maxX, std::max(0, size.first));
        EXPECT_LE(cut.maxY, std::max(0, size.second));
    }
}

// A group added again on a later frame must mark the cells exactly as working its Adds out again
// would: a partial frame drawn from the replay has to equal the whole one.
TEST(FrameDamageTest, AGroupAddedAgainMarksWhatItsAddsWould) {
    // The first two boxes overlap, so their order matters in a replay, and the third runs past the
    // left and bottom edges, so the replay must cut it as Add does.
    const std::vector<Drawn> panel = {{100, 100, 140, 140, 7}, {120, 120, 200, 150, 8}, {-20, 900, 30, 990, 9}};
    struct Step {
        std::string what;
        bool replay;  // the panel from last frame's group, not worked out again
        int width;
        std::vector<Drawn> before, after;  // drawn around the panel
        // What AddGroup must return; read only on steps that replay.
        bool addedAgain;
    };
    // The group recorded at width 540 is refused at 600. That step records it anew, which is why
    // the next replay is accepted.
    const std::vector<Step> steps = {
        {"first frame", false, 540, {}, {}, true},
        {"the same again", true, 540, {}, {}, true},
        {"something new under the panel", true, 540, {{110, 110, 130, 130, 3}}, {}, true},
        {"the same thing moved over it", true, 540, {}, {{110, 110, 130, 130, 3}}, true},
        {"a new size: the group is refused", true, 600, {}, {}, false},
        {"the same again at the new size", true, 600, {}, {}, true},
    };
    // Both objects see the same frames; fresh works out the panel's Adds each time, while replayed
    // takes them from the group where the step says so.
    FrameDamage fresh, replayed;
    FrameDamage::Group freshGroup, group;
    for (const Step& s : steps) {
        SCOPED_TRACE(s.what);
        for (FrameDamage* d : {&fresh, &replayed}) {
            d->Begin(s.width, 960);
            for (const Drawn& b : s.before) d->Add(b.minX, b.minY, b.maxX, b.maxY, b.look);
            if (d == &replayed && s.replay) {
                const bool added = d->AddGroup(group);
                EXPECT_EQ(added, s.addedAgain);
                // After a refusal the caller must add the boxes itself, recording them again, or
                // the panel would be missing from this frame.
                if (!added) {
                    d->BeginGroup();
                    for (const Drawn& b : panel) d->Add(b.minX, b.minY, b.maxX, b.maxY, b.look);
                    d->EndGroup(group);
                }
            } else {
                d->BeginGroup();
                for (const Drawn& b : panel) d->Add(b.minX, b.minY, b.maxX, b.maxY, b.look);
                d->EndGroup(d == &fresh ? freshGroup : group);
            }
            for (const Drawn& b : s.after) d->Add(b.minX, b.minY, b.maxX, b.maxY, b.look);
        }
        const std::vector<PixelRect> a = fresh.Finish(64), b = replayed.Finish(64);
        // Compares coverage rather than the lists of rectangles. Steps of 8 pixels are finer than
        // a cell, and the total area below backs up the samples.
        for (int y = 0; y < 960; y += 8)
            for (int x = 0; x < s.width; x += 8) ASSERT_EQ(Inside(a, x, y), Inside(b, x, y)) << x << "," << y;
        EXPECT_EQ(Area(a), Area(b));
    }
}

TEST(FrameDamageTest, AGroupTellsApartWhatItsAddsTellApart) {
    // Against a settled frame drawing a group of two boxes: which changes inside the group show.
    const std::vector<Drawn> before = {{100, 100, 140, 140, 7}, {100, 100, 140, 140, 8}};
    struct Case {
        std::string what;
        std::vector<Drawn> after;
        bool changed;
        // The default lies inside both boxes; the cases about growing look nearer the right edge.
        int x = 110, y = 110;  // where to look
    };
    // Swapping two boxes in the same cells shows, as the top one changes. Growing from 140 to 161
    // enters the cell that starts at 160, hence the look at 165. Growing to 141 stays within the
    // cells already held and is not marked, so a caller that needs such a change seen must change
    // the look too.
    const std::vector<Case> cases = {
        {"the same", before, false},
        {"their order swapped", {before[1], before[0]}, true},
        {"one look changed", {{100, 100, 140, 140, 7}, {100, 100, 140, 140, 9}}, true},
        {"one gone", {before[0]}, true},
        {"one grown into the next cell", {{100, 100, 140, 140, 7}, {100, 100, 161, 140, 8}}, true, 165, 110},
        {"one grown within the cells it had", {{100, 100, 140, 140, 7}, {100, 100, 141, 140, 8}}, false, 135, 110},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        FrameDamage damage;
        FrameDamage::Group group;
        // The first frame is drawn whole and the second settles it; only the third is judged.
        for (const std::vector<Drawn>* drawn : {&before, &before, &c.after}) {
            damage.Begin(540, 960);
            // A full-frame box under the group and a small one after it stay the same, so the
            // checks below can tell whether a change inside the group spills into other cells.
            damage.Add(0, 0, 540, 960, 1);
            damage.BeginGroup();
            for (const Drawn& b : *drawn) damage.Add(b.minX, b.minY, b.maxX, b.maxY, b.look);
            damage.EndGroup(group);
            damage.Add(400, 800, 420, 820, 2);
            const std::vector<PixelRect> rects = damage.Finish(64);
            if (drawn == &c.after) {
                EXPECT_EQ(Inside(rects, c.x, c.y), c.changed);
                EXPECT_FALSE(Inside(rects, 410, 810));
                EXPECT_FALSE(Inside(rects, 10, 10));
            }
        }
    }
}

// The pixels a mark covers (as Add rounds bounds) and whether two rectangles share a pixel: a part of
// the frame skips what lies wholly outside it, so an edge case gotten wrong leaves a stale pixel.
TEST(FrameDamageTest, CoveredPixelsAndMeetingRects) {
    struct Covers {
        float minX, minY, maxX, maxY;
        PixelRect expected;
    };
    // Mins round down and maxes round up: -3.5..2.5 becomes -4..3. A box empty or reversed on one
    // axis shrinks to nothing at its min corner on both. Huge values are held to 1 << 24 either
    // way, since converting a float beyond the range of int is undefined.
    const std::vector<Covers> covers = {
        {10, 20, 30, 40, {10, 20, 30, 40}},
        {10.5f, 20.25f, 30.5f, 40.75f, {10, 20, 31, 41}},
        {-3.5f, -0.5f, 2.5f, 0.5f, {-4, -1, 3, 1}},
        {5, 5, 5, 9, {5, 5, 5, 5}},
        {9, 5, 3, 9, {9, 5, 9, 5}},
        {-1e30f, 0, 1e30f, 1, {-(1 << 24), 0, 1 << 24, 1}},
    };
    for (const Covers& c : covers) {
        SCOPED_TRACE(std::to_string(c.minX) + "," + std::to_string(c.minY) + " " + std::to_string(c.maxX) + "," + std::to_string(c.maxY));
        const PixelRect p = FrameDamage::Covered(c.minX, c.minY, c.maxX, c.maxY);
        EXPECT_EQ(p.minX, c.expected.minX);
        EXPECT_EQ(p.minY, c.expected.minY);
        EXPECT_EQ(p.maxX, c.expected.maxX);
        EXPECT_EQ(p.maxY, c.expected.maxY);
    }
    struct Meet {
        std::string what;
        PixelRect a, b;
        bool meet;
    };
    // Touching rectangles share no pixel because max is exclusive. The empty one at x 50..50 would
    // pass a plain comparison of edges (0 < 50 and 50 < 100), so emptiness has to be ruled out
    // separately.
    const std::vector<Meet> meets = {
        {"overlapping", {0, 0, 32, 32}, {31, 31, 64, 64}, true},
        {"one inside the other", {0, 0, 100, 100}, {40, 40, 41, 41}, true},
        {"touching on the right edge", {0, 0, 32, 32}, {32, 0, 64, 32}, false},
        {"touching on the bottom edge", {0, 0, 32, 32}, {0, 32, 32, 64}, false},
        {"apart", {0, 0, 10, 10}, {20, 20, 30, 30}, false},
        {"an empty one inside", {0, 0, 100, 100}, {50, 50, 50, 80}, false},
        {"an empty one as the first", {50, 50, 50, 50}, {0, 0, 100, 100}, false},
    };
    for (const Meet& m : meets) {
        SCOPED_TRACE(m.what);
        // Asked both ways round, as the answer must not depend on the order.
        EXPECT_EQ(app::RectsMeet(m.a, m.b), m.meet);
        EXPECT_EQ(app::RectsMeet(m.b, m.a), m.meet);
    }
}

}  // namespace
