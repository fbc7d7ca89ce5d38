#include <gtest/gtest.h>
#include <imgui.h>

#include <array>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "app/FrameDamage.h"
#include "app/HudLayer.h"
#include "app/HudLayerPlan.h"
#include "app/HudRenderer.h"
#include "engine/Widget.h"
#include "engine/WidgetImage.h"

namespace {

using app::HudLayer;
using app::LiveSpan;
using app::PixelRect;

// How many of the rects hold the pixel.
int Covering(const std::vector<PixelRect>& rects, int x, int y) {
    int n = 0;
    for (const PixelRect& r : rects)
        if (x >= r.minX && x < r.maxX && y >= r.minY && y < r.maxY) ++n;
    return n;
}

bool Inside(const PixelRect& r, int x, int y) { return x >= r.minX && x < r.maxX && y >= r.minY && y < r.maxY; }

TEST(HudLiveTest, SubtractLeavesEveryPixelOutsideTheHolesOnceAndNothingInside) {
    struct Case {
        std::string what;
        std::vector<PixelRect> rects, holes;
    };
    const std::vector<Case> cases = {
        {"no holes", {{0, 0, 64, 32}}, {}},
        {"a hole in the middle", {{0, 0, 64, 64}}, {{10, 20, 30, 40}}},
        {"a hole over an edge", {{0, 0, 64, 64}}, {{50, -5, 80, 10}}},
        {"a hole covering the rect", {{8, 8, 16, 16}}, {{0, 0, 64, 64}}},
        {"a hole beside it touches nothing", {{0, 0, 32, 32}}, {{32, 0, 64, 32}}},
        {"two holes that overlap each other", {{0, 0, 64, 64}}, {{10, 10, 40, 40}, {30, 30, 60, 50}}},
        {"holes across several runs", {{0, 0, 96, 32}, {0, 32, 64, 64}, {100, 0, 128, 64}}, {{20, 16, 110, 48}}},
        {"empty rects and holes count for nothing", {{5, 5, 5, 30}, {0, 0, 16, 16}}, {{4, 4, 4, 20}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::vector<PixelRect> left = app::Subtract(c.rects, c.holes);
        for (int y = -8; y < 72; ++y)
            for (int x = -8; x < 136; ++x) {
                bool inRect = false, inHole = false;
                for (const PixelRect& r : c.rects) inRect = inRect || Inside(r, x, y);
                for (const PixelRect& h : c.holes) inHole = inHole || Inside(h, x, y);
                ASSERT_EQ(Covering(left, x, y), inRect && !inHole ? 1 : 0) << x << "," << y;
            }
    }
}

TEST(HudLiveTest, LiveRegionsHoldEverySpanInFewRectsThatDoNotOverlap) {
    struct Case {
        std::string what;
        std::vector<LiveSpan> spans;
        ImVec2 scale;
        size_t maxRects;
        std::vector<PixelRect> regions;  // when given, exactly these
    };
    auto span = [](float minX, float minY, float maxX, float maxY) { return LiveSpan{0, 0, 0, minX, minY, maxX, maxY}; };
    const std::vector<Case> cases = {
        {"a span grows to whole pixels and one more", {span(10.5f, 20.2f, 30.4f, 40)}, {1, 1}, 4, {{9, 19, 32, 41}}},
        {"in pixels at twice the points", {span(10, 20, 30, 40)}, {2, 2}, 4, {{19, 39, 61, 81}}},
        {"cut to the window", {span(-50, 900, 600, 2000)}, {1, 1}, 4, {{0, 899, 540, 960}}},
        {"a span that drew nothing, or off the window, has no region", {span(5, 5, 5, 50), {0, 0, 0, 1, 1, 0, 0}, span(600, 0, 700, 10)},
         {1, 1}, 4, {}},
        {"overlapping spans are one region", {span(0, 0, 100, 100), span(50, 50, 150, 150)}, {1, 1}, 4, {{0, 0, 151, 151}}},
        {"spans apart stay apart", {span(10, 10, 20, 20), span(300, 500, 310, 510)}, {1, 1}, 4, {{9, 9, 21, 21}, {299, 499, 311, 511}}},
        {"more spans than regions are joined", {span(0, 0, 10, 10), span(100, 0, 110, 10), span(0, 800, 10, 810), span(500, 900, 510, 910)},
         {1, 1}, 2, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::vector<PixelRect> regions = HudLayer::LiveRegions(c.spans, ImVec2(0, 0), c.scale, 540, 960, c.maxRects);
        EXPECT_LE(regions.size(), c.maxRects);
        for (size_t i = 0; i < regions.size(); ++i)
            for (size_t j = i + 1; j < regions.size(); ++j) {
                const PixelRect &a = regions[i], &b = regions[j];
                EXPECT_FALSE(a.minX < b.maxX && b.minX < a.maxX && a.minY < b.maxY && b.minY < a.maxY) << i << " and " << j << " overlap";
            }
        // Every pixel a span may touch inside the window lies in exactly one region.
        for (const LiveSpan& s : c.spans) {
            if (!(s.minX < s.maxX && s.minY < s.maxY)) continue;
            for (float y = s.minY * c.scale.y; y < s.maxY * c.scale.y; y += 1)
                for (float x = s.minX * c.scale.x; x < s.maxX * c.scale.x; x += 1) {
                    if (x < 0 || y < 0 || x >= 540 || y >= 960) continue;
                    ASSERT_EQ(Covering(regions, static_cast<int>(x), static_cast<int>(y)), 1) << x << "," << y;
                }
        }
        if (c.what.find("joined") != std::string::npos) {
            EXPECT_EQ(regions.size(), 2u);
            continue;
        }
        ASSERT_EQ(regions.size(), c.regions.size());
        for (size_t i = 0; i < regions.size(); ++i) {
            EXPECT_EQ(regions[i].minX, c.regions[i].minX) << i;
            EXPECT_EQ(regions[i].minY, c.regions[i].minY) << i;
            EXPECT_EQ(regions[i].maxX, c.regions[i].maxX) << i;
            EXPECT_EQ(regions[i].maxY, c.regions[i].maxY) << i;
        }
    }
}

// A list's triangles as drawn (vertex offsets applied), command by command in order.
std::vector<std::array<ImDrawVert, 3>> Triangles(const ImDrawList& list) {
    std::vector<std::array<ImDrawVert, 3>> triangles;
    for (const ImDrawCmd& cmd : list.CmdBuffer)
        for (unsigned i = 0; i + 2 < cmd.ElemCount; i += 3) {
            std::array<ImDrawVert, 3> t;
            for (unsigned k = 0; k < 3; ++k) {
                const unsigned at = cmd.VtxOffset + list.IdxBuffer[static_cast<int>(cmd.IdxOffset + i + k)];
                EXPECT_LT(at, static_cast<unsigned>(list.VtxBuffer.Size));
                t[k] = list.VtxBuffer[static_cast<int>(at)];
            }
            triangles.push_back(t);
        }
    return triangles;
}

bool SameVertex(const ImDrawVert& a, const ImDrawVert& b) { return std::memcmp(&a, &b, sizeof a) == 0; }

// A strip of triangles (each sharing two vertices with the one before) over count vertices from
// firstVertex on, as one command whose indices start at its own vertex offset.
void AddStrip(ImDrawList& list, int firstVertex, int count) {
    for (int i = 0; i < count; ++i) {
        const int v = firstVertex + i;
        list.VtxBuffer.push_back(ImDrawVert{ImVec2(static_cast<float>(v % 997), static_cast<float>(v / 997)), ImVec2(0, 0),
                                            static_cast<ImU32>(v) | 0xFF000000u});
    }
    ImDrawCmd cmd;
    cmd.VtxOffset = static_cast<unsigned>(firstVertex);
    cmd.IdxOffset = static_cast<unsigned>(list.IdxBuffer.Size);
    for (int i = 0; i + 2 < count; ++i)
        for (int k = 0; k < 3; ++k) list.IdxBuffer.push_back(static_cast<ImDrawIdx>(i + k));
    cmd.ElemCount = static_cast<unsigned>(list.IdxBuffer.Size) - cmd.IdxOffset;
    list.CmdBuffer.push_back(cmd);
}

TEST(HudLiveTest, GatheredTrianglesDrawAsTheListDrewThemWithEachVertexOnceInReach) {
    // More vertices than 16-bit indices reach, in two commands at their own vertex offsets, gathered
    // after a few vertices already in the output (the live list's).
    ImDrawList source(nullptr), out(nullptr);
    AddStrip(source, 0, 60000);
    AddStrip(source, 60000, 40000);
    for (int i = 0; i < 5; ++i) out.VtxBuffer.push_back(ImDrawVert{ImVec2(-1, -1), ImVec2(0, 0), 0});
    HudLayer::Gather gather;
    gather.Begin(out, static_cast<size_t>(source.VtxBuffer.Size));
    const ImVec4 clip(0, 0, 540, 960);
    for (const ImDrawCmd& cmd : source.CmdBuffer)
        HudLayer::GatherTriangles(source, cmd, static_cast<int>(cmd.IdxOffset), static_cast<int>(cmd.IdxOffset + cmd.ElemCount), clip,
                                  nullptr, out, gather);
    const auto expected = Triangles(source), gathered = Triangles(out);
    ASSERT_EQ(gathered.size(), expected.size());
    for (size_t t = 0; t < expected.size(); ++t)
        for (int k = 0; k < 3; ++k) ASSERT_TRUE(SameVertex(gathered[t][k], expected[t][k])) << "triangle " << t << " corner " << k;
    for (const ImDrawCmd& cmd : out.CmdBuffer) {
        EXPECT_GE(cmd.VtxOffset, 5u) << "the vertices already there are not the list's";
        EXPECT_EQ(cmd.ClipRect.z, 540);
    }
    // Each vertex once, but for the two or three shared across a change of range.
    EXPECT_GE(out.VtxBuffer.Size, 5 + source.VtxBuffer.Size);
    EXPECT_LE(out.VtxBuffer.Size, 5 + source.VtxBuffer.Size + 2 * out.CmdBuffer.Size);
    EXPECT_GE(out.CmdBuffer.Size, 3) << "one more command where the reach of the indices ends";

    // Triangles gathered again, from where the indices no longer reach, take their vertices again.
    const int vertices = out.VtxBuffer.Size, commands = out.CmdBuffer.Size;
    const ImDrawCmd& first = source.CmdBuffer[0];
    HudLayer::GatherTriangles(source, first, static_cast<int>(first.IdxOffset), static_cast<int>(first.IdxOffset) + 300, clip, nullptr, out,
                              gather);
    EXPECT_EQ(out.VtxBuffer.Size - vertices, 102);
    const auto again = Triangles(out);
    ASSERT_EQ(again.size(), expected.size() + 100);
    for (size_t t = 0; t < 100; ++t)
        for (int k = 0; k < 3; ++k) EXPECT_TRUE(SameVertex(again[expected.size() + t][k], expected[t][k]));
    EXPECT_EQ(out.CmdBuffer.Size, commands + 1);
}

TEST(HudLiveTest, TrianglesGatheredForTwoPartsShareTheirVertices) {
    ImDrawList source(nullptr), out(nullptr);
    AddStrip(source, 0, 300);
    HudLayer::Gather gather;
    const ImDrawCmd& cmd = source.CmdBuffer[0];
    for (int drawing = 0; drawing < 2; ++drawing) {
        SCOPED_TRACE(drawing);
        out.VtxBuffer.resize(0);
        out.IdxBuffer.resize(0);
        out.CmdBuffer.resize(0);
        // A new drawing forgets where the last one put the vertices.
        gather.Begin(out, static_cast<size_t>(source.VtxBuffer.Size));
        for (int part = 0; part < 2; ++part)
            HudLayer::GatherTriangles(source, cmd, 0, static_cast<int>(cmd.ElemCount), ImVec4(0, 0, 540, 960), nullptr, out, gather);
        EXPECT_EQ(out.VtxBuffer.Size, 300);
        const auto expected = Triangles(source), gathered = Triangles(out);
        ASSERT_EQ(gathered.size(), 2 * expected.size());
        for (size_t t = 0; t < gathered.size(); ++t)
            for (int k = 0; k < 3; ++k) ASSERT_TRUE(SameVertex(gathered[t][k], expected[t % expected.size()][k]));
    }
}

TEST(HudLiveTest, OnlyTheTrianglesThatReachTheBoundsAreGathered) {
    ImDrawList source(nullptr), out(nullptr);
    struct Case {
        const char* what;
        ImVec2 a, b, c;
        bool kept;
    };
    // Bounds 100..200 x 100..200.
    const Case cases[] = {
        {"inside", {120, 120}, {150, 120}, {120, 150}, true},
        {"across an edge", {180, 50}, {250, 150}, {180, 150}, true},
        {"touching the edge", {200, 150}, {260, 150}, {230, 180}, true},
        {"bounds inside the triangle", {0, 0}, {900, 0}, {0, 900}, true},
        {"left of it", {10, 120}, {99, 120}, {50, 150}, false},
        {"below it", {120, 201}, {150, 260}, {120, 260}, false},
        {"its bounds overlap only diagonally", {0, 0}, {99.5f, 0}, {0, 99.5f}, false},
    };
    ImDrawCmd cmd;
    ImU32 colour = 1;
    for (const Case& c : cases)
        for (const ImVec2& p : {c.a, c.b, c.c}) {
            source.IdxBuffer.push_back(static_cast<ImDrawIdx>(source.VtxBuffer.Size));
            source.VtxBuffer.push_back(ImDrawVert{p, ImVec2(0, 0), colour++});
        }
    cmd.ElemCount = static_cast<unsigned>(source.IdxBuffer.Size);
    source.CmdBuffer.push_back(cmd);
    HudLayer::Gather gather;
    gather.Begin(out, static_cast<size_t>(source.VtxBuffer.Size));
    const ImVec4 bounds(100, 100, 200, 200);
    HudLayer::GatherTriangles(source, cmd, 0, static_cast<int>(cmd.ElemCount), ImVec4(0, 0, 540, 960), &bounds, out, gather);
    const auto gathered = Triangles(out);
    size_t at = 0;
    for (size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(cases[i].what);
        const bool found = at < gathered.size() && gathered[at][0].col == static_cast<ImU32>(1 + 3 * i);
        EXPECT_EQ(found, cases[i].kept);
        if (found) ++at;
    }
    EXPECT_EQ(at, gathered.size());
}

// The HUD drawn into ImGui's lists without a window: an ImGui context of its own over a 540 x 960
// display, one frame per Frame().
class HudLists : public ::testing::Test {
protected:
    void SetUp() override {
        context = ImGui::CreateContext();
        ImGuiIO& io = ImGui::GetIO();
        io.DisplaySize = ImVec2(540, 960);
        io.DeltaTime = 1.0f / 45;
        io.IniFilename = nullptr;
        unsigned char* pixels = nullptr;
        int w = 0, h = 0;
        io.Fonts->GetTexDataAsAlpha8(&pixels, &w, &h);
        root = std::make_unique<engine::Widget>("Root");
        root->rect = {0, 0, 1080, 1920};
    }
    void TearDown() override {
        hud.reset();
        ImGui::DestroyContext(context);
    }
    engine::WidgetImage* Box(const std::string& name, engine::Rect rect, engine::Color color) {
        auto* image = root->CreateChild<engine::WidgetImage>(name);
        image->rect = rect;
        image->color = color;
        return image;
    }
    // One frame at half a point per canvas unit; the still list's vertices are kept.
    void Frame() {
        ImGui::NewFrame();
        hud->Draw(*root, app::Viewport{0, 0, 540, 960, 540, 960}, 0.5f, glm::vec2(-1, -1), 0);
        const ImDrawList& still = *ImGui::GetBackgroundDrawList();
        lastStill.assign(reinterpret_cast<const char*>(still.VtxBuffer.Data),
                         reinterpret_cast<const char*>(still.VtxBuffer.Data + still.VtxBuffer.Size));
        spans = hud->LiveSpans();
        ImGui::Render();
    }
    // The bounds of the still list's triangles from this index on, in window points.
    static std::vector<ImVec4> StillTriangleBounds(int fromIndex) {
        const ImDrawList& list = *ImGui::GetBackgroundDrawList();
        std::vector<ImVec4> bounds;
        for (const ImDrawCmd& cmd : list.CmdBuffer)
            for (unsigned i = 0; i + 2 < cmd.ElemCount; i += 3) {
                if (static_cast<int>(cmd.IdxOffset + i) < fromIndex) continue;
                ImVec4 b(1e9f, 1e9f, -1e9f, -1e9f);
                for (unsigned k = 0; k < 3; ++k) {
                    const ImVec2 p = list.VtxBuffer[static_cast<int>(cmd.VtxOffset + list.IdxBuffer[static_cast<int>(cmd.IdxOffset + i + k)])].pos;
                    b = ImVec4(std::min(b.x, p.x), std::min(b.y, p.y), std::max(b.z, p.x), std::max(b.w, p.y));
                }
                bounds.push_back(b);
            }
        return bounds;
    }

    ImGuiContext* context = nullptr;
    std::unique_ptr<engine::Widget> root;
    std::unique_ptr<app::HudRenderer> hud = std::make_unique<app::HudRenderer>();
    std::string lastStill;
    std::vector<LiveSpan> spans;
};

TEST_F(HudLists, AMovingWidgetGoesLiveAloneAndTheStillOneOverItKeepsItsPlaceInTheStillList) {
    // A backdrop under the moving hand, the hand, and a dimming panel drawn over both (as the tutorial's
    // mask is over its hand): only the hand changes, so only it may go live.
    Box("Backdrop", {0, 0, 1080, 400}, {0, 0, 1, 1});
    engine::WidgetImage* hand = Box("Hand", {100, 100, 120, 120}, {1, 0.8f, 0.3f, 1});
    Box("Mask", {-20000, 150, 40000, 20000}, {0, 0, 0.06f, 0.7f});
    std::string stillBefore;
    for (int frame = 0; frame < 6; ++frame) {
        hand->rect.y = 100 + static_cast<float>(frame % 2) * 10;
        Frame();
        if (frame == 4) stillBefore = lastStill;
    }
    ASSERT_EQ(spans.size(), 1u) << "only the hand changes";
    const LiveSpan& span = spans.front();
    // Its bounds in window points (half a point per unit): the hand at y 110 this frame.
    EXPECT_NEAR(span.minX, 50, 1);
    EXPECT_NEAR(span.minY, 55, 1);
    EXPECT_NEAR(span.maxX, 110, 1);
    EXPECT_NEAR(span.maxY, 115, 1);
    EXPECT_GT(span.liveEnd, span.liveBegin);
    // The still list draws the same from frame to frame, so its picture can be kept.
    EXPECT_EQ(lastStill, stillBefore);
    // The mask comes after the hand's place in the still list, the backdrop before it.
    const std::vector<ImVec4> after = StillTriangleBounds(span.stillIndices);
    ASSERT_FALSE(after.empty()) << "the mask went live with the hand it covers";
    for (const ImVec4& b : after) {
        EXPECT_GE(b.y, 75 - 0.01f) << "only the mask is drawn after the hand";
        // Cut to the window (with a few points to spare), not 20000 units out.
        EXPECT_GE(b.x, -8);
        EXPECT_LE(b.z, 548);
        EXPECT_LE(b.w, 968);
    }
    const std::vector<ImVec4> all = StillTriangleBounds(0);
    ASSERT_GT(all.size(), after.size()) << "the backdrop is drawn before the hand";
    EXPECT_LE(all.front().y, 0.01f);
}

TEST_F(HudLists, AWidgetThatStopsChangingReturnsToTheStillList) {
    Box("Backdrop", {0, 0, 1080, 400}, {0, 0, 1, 1});
    engine::WidgetImage* counter = Box("Counter", {100, 100, 200, 40}, {1, 1, 1, 1});
    for (int frame = 0; frame < 4; ++frame) {
        counter->rect.width = 200 + static_cast<float>(frame) * 4;
        Frame();
    }
    ASSERT_EQ(spans.size(), 1u);
    // Two seconds at 45 frames a second without a change, and it is still again.
    for (int frame = 0; frame < 100; ++frame) Frame();
    EXPECT_TRUE(spans.empty());
    EXPECT_EQ(StillTriangleBounds(0).size(), 4u) << "the backdrop and the counter, two triangles each";
}

TEST_F(HudLists, ATurningRingsTicksGoLiveInArcsAndTheRingAndItsFillStayStill) {
    Box("Backdrop", {0, 0, 1080, 400}, {0, 0, 1, 1});
    // 700 units across at half a point a unit: a ring of 72 ticks, around (370, 570) in points.
    engine::WidgetImage* ring = Box("Ring", {390, 790, 700, 700}, {1, 1, 1, 0.25f});
    ring->sprite = "RingBack";
    auto* fill = ring->CreateChild<engine::WidgetImage>("Fill");
    fill->rect = {0, 0, 700, 700};
    fill->sprite = "Ring";
    fill->color = {1, 0.2f, 0, 1};
    std::string stillBefore;
    for (int frame = 0; frame < 6; ++frame) {
        ring->rotation = static_cast<float>(frame) * 7;
        Frame();
        if (frame == 4) stillBefore = lastStill;
    }
    EXPECT_EQ(lastStill, stillBefore) << "only the ticks change, and they are live";
    ASSERT_EQ(spans.size(), 12u) << "72 ticks in arcs of six";
    for (const LiveSpan& span : spans) {
        // Each arc lies between the ring's centre and its track, and is a small part of the ring.
        EXPECT_GT(span.maxX, span.minX);
        EXPECT_GE(span.minX, 370 - 175);
        EXPECT_LE(span.maxX, 370 + 175);
        EXPECT_GE(span.minY, 570 - 175);
        EXPECT_LE(span.maxY, 570 + 175);
        EXPECT_FALSE(span.minX < 370 && span.maxX > 370 && span.minY < 570 && span.maxY > 570) << "an arc, not the whole ring";
        EXPECT_LT((span.maxX - span.minX) * (span.maxY - span.minY), 350.0f * 350 / 8);
        // The ticks are drawn after the ring's track and before its fill.
        EXPECT_EQ(span.stillIndices, spans.front().stillIndices);
    }
    bool fillAfter = false;
    for (const ImVec4& b : StillTriangleBounds(spans.front().stillIndices)) fillAfter = fillAfter || (b.z - b.x > 20 || b.w - b.y > 20);
    EXPECT_TRUE(fillAfter) << "the fill stays in the still list, after the ticks";
    EXPECT_FALSE(StillTriangleBounds(0).size() == StillTriangleBounds(spans.front().stillIndices).size()) << "the track comes before them";

    // Held still, the ticks return to the still list with the rest.
    for (int frame = 0; frame < 100; ++frame) Frame();
    EXPECT_TRUE(spans.empty());
}

TEST_F(HudLists, TheSubtreeDrawnAtAnOffsetIsLiveWhileTheOffsetMoves) {
    Box("Backdrop", {0, 0, 1080, 400}, {0, 0, 1, 1});
    engine::WidgetImage* follower = Box("Follower", {200, 600, 300, 300}, {1, 0, 0, 1});
    follower->CreateChild<engine::WidgetImage>("Child")->rect = {50, 50, 100, 100};
    struct Step {
        const char* what;
        int frames;
        glm::vec2 offset;
        size_t spans;
    };
    const Step steps[] = {
        {"set for the first time", 1, {10, 0}, 1},
        {"held, within the frames a change stays live", 60, {10, 0}, 1},
        {"held for longer", 60, {10, 0}, 0},
        {"moved", 1, {12, 3}, 1},
        {"moving", 20, {14, 3}, 1},
        {"cleared", 1, {0, 0}, 1},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.what);
        for (int frame = 0; frame < step.frames; ++frame) {
            const bool clear = std::string(step.what) == "cleared";
            hud->SetDrawOffset(clear ? nullptr : follower, step.offset);
            Frame();
        }
        ASSERT_EQ(spans.size(), step.spans);
        if (step.spans && std::string(step.what) != "cleared") {
            // The whole subtree, where the offset puts it (half a point a unit).
            EXPECT_NEAR(spans.front().minX, (200 + step.offset.x) * 0.5f, 1);
            EXPECT_NEAR(spans.front().maxY, (900 + step.offset.y) * 0.5f, 1);
        }
    }
}

// A list that draws as it did adds to damage what it added then: frame after frame, damage with the
// cache must mark exactly the parts that damage worked out afresh marks, and the cache must be used.
TEST_F(HudLists, DamageFromTheCacheMarksWhatDamageWorkedOutAfreshMarks) {
    engine::WidgetImage* backdrop = Box("Backdrop", {0, 0, 1080, 400}, {0, 0, 1, 1});
    engine::WidgetImage* hand = Box("Hand", {100, 100, 120, 120}, {1, 0.8f, 0.3f, 1});
    Box("Panel", {600, 1200, 900, 1500}, {0.2f, 0.2f, 0.2f, 1});
    app::FrameDamage cached, fresh;
    HudLayer::DamageCache cache;
    for (int frame = 0; frame < 12; ++frame) {
        SCOPED_TRACE(frame);
        // The hand bobs every other frame; the backdrop changes colour on frame 7 and back on 8; the
        // still list is drawn another way (from its picture) from frame 9 on.
        hand->rect.y = 100 + static_cast<float>(frame / 2 % 2) * 10;
        backdrop->color = frame == 7 ? engine::Color{0, 1, 0, 1} : engine::Color{0, 0, 1, 1};
        const uint64_t stillLook = frame >= 9 ? 2 : 1;
        Frame();
        ImDrawData* data = ImGui::GetDrawData();
        ASSERT_NE(data, nullptr);
        cached.Begin(540, 960);
        fresh.Begin(540, 960);
        HudLayer::AddDamage(*data, cached, ImGui::GetBackgroundDrawList(), stillLook, &cache);
        HudLayer::AddDamage(*data, fresh, ImGui::GetBackgroundDrawList(), stillLook);
        const std::vector<PixelRect> a = cached.Finish(64), b = fresh.Finish(64);
        ASSERT_EQ(a.size(), b.size());
        for (size_t i = 0; i < a.size(); ++i) {
            EXPECT_EQ(a[i].minX, b[i].minX);
            EXPECT_EQ(a[i].minY, b[i].minY);
            EXPECT_EQ(a[i].maxX, b[i].maxX);
            EXPECT_EQ(a[i].maxY, b[i].maxY);
        }
        // The panel (window pixels 300..450, 600..750) changes only when the still list's look does.
        const bool panelChanges = frame == 0 || frame == 9;
        EXPECT_EQ(Covering(a, 350, 650) > 0, panelChanges);
        // The backdrop's far corner changes with its colour (once it has changed it goes live for a
        // while, so the still list's new look from frame 9 on need not reach it).
        if (frame <= 8) {
            EXPECT_EQ(Covering(a, 500, 150) > 0, frame == 0 || frame == 7 || frame == 8);
        }
    }
    EXPECT_GT(cache.reused, 0) << "the unchanged lists came from the cache";
}

}  // namespace
