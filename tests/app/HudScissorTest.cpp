#include <gtest/gtest.h>
#include <imgui.h>

#include <algorithm>
#include <string>
#include <vector>

#include "app/HudLayer.h"

namespace {

using app::HudLayer;
using app::PixelRect;

bool Same(const PixelRect& a, const PixelRect& b) { return a.minX == b.minX && a.minY == b.minY && a.maxX == b.maxX && a.maxY == b.maxY; }

std::string Text(const PixelRect& r) {
    return std::to_string(r.minX) + "," + std::to_string(r.minY) + " .. " + std::to_string(r.maxX) + "," + std::to_string(r.maxY);
}

// The HUD is drawn in parts through ImGui's backend, which makes its own scissor from each command's
// clip rectangle with float truncations. A part's pixels must come out exactly: one column short leaves
// a stale line on screen, one too many draws a pixel twice.
struct Frame {
    std::string what;
    ImVec2 origin, scale;
    int height;  // of the framebuffer, in pixels
};
const std::vector<Frame> Frames = {
    {"one pixel per point", {0, 0}, {1, 1}, 960},
    {"two pixels per point", {0, 0}, {2, 2}, 1920},
    {"a display that does not start at zero", {100, 50}, {1, 1}, 960},
    {"a scale that is not a whole number", {0, 0}, {1.5f, 1.25f}, 1200},
};

TEST(HudScissorTest, AClipRectangleTurnsIntoExactlyTheScissorAsked) {
    const std::vector<PixelRect> scissors = {{0, 0, 540, 960}, {0, 0, 1, 1}, {539, 959, 540, 960}, {96, 352, 416, 608}, {33, 7, 34, 900}};
    for (const Frame& f : Frames) {
        SCOPED_TRACE(f.what);
        for (const PixelRect& s : scissors) {
            const PixelRect back = HudLayer::BackendScissor(HudLayer::ClipRectFor(s, f.origin, f.scale), f.origin, f.scale, f.height);
            EXPECT_TRUE(Same(back, s)) << Text(s) << " came back as " << Text(back);
        }
    }
}

TEST(HudScissorTest, ACommandCutToAPartDrawsThePixelsItDrawsWholeThatLieInThePart) {
    // Command clip rectangles in points (whole, fractional, at the window's edges) and parts in pixels
    // (at the edges too: the first version of this lost the last column and the top row there).
    const std::vector<ImVec4> clips = {{0, 0, 540, 960}, {12.3f, 40.7f, 100.2f, 200.9f}, {500.5f, 0, 540, 33.3f}, {0, 900.25f, 64, 960}};
    const std::vector<PixelRect> parts = {{0, 0, 540, 960}, {480, 64, 540, 128}, {0, 896, 64, 960}, {96, 32, 416, 608}, {64, 0, 96, 32}, {200, 300, 201, 301}};
    for (const Frame& f : Frames) {
        SCOPED_TRACE(f.what);
        for (ImVec4 clip : clips) {
            // The same place on this frame, in its points.
            clip = ImVec4(clip.x + f.origin.x, clip.y + f.origin.y, clip.z + f.origin.x, clip.w + f.origin.y);
            const PixelRect whole = HudLayer::BackendScissor(clip, f.origin, f.scale, f.height);
            for (const PixelRect& part : parts) {
                const PixelRect expected{std::max(whole.minX, part.minX), std::max(whole.minY, part.minY), std::min(whole.maxX, part.maxX),
                                         std::min(whole.maxY, part.maxY)};
                const PixelRect got = HudLayer::BackendScissor(HudLayer::ClipRectInPart(clip, part, f.origin, f.scale, f.height), f.origin,
                                                               f.scale, f.height);
                const bool empty = expected.minX >= expected.maxX || expected.minY >= expected.maxY;
                if (empty) {
                    EXPECT_TRUE(got.minX >= got.maxX || got.minY >= got.maxY) << "part " << Text(part) << " drew " << Text(got);
                } else {
                    EXPECT_TRUE(Same(got, expected)) << "part " << Text(part) << ": expected " << Text(expected) << ", got " << Text(got);
                }
            }
        }
    }
}

}  // namespace
