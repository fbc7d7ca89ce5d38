#pragma once
// Draws ImGui's frame with the HUD's own draw list (everything that holds still while the game idles)
// through a cached picture: while that list draws the same as on the frames before, the picture is
// copied over the frame, only where it has anything, instead of rasterising the list's thousands of
// triangles again. The live list holds the subtrees that change (the enemy's ring, a counter, a
// pointing hand) in tree order with the still list: where one lies the two lists are drawn straight,
// interleaved as the tree draws them, and the picture is copied everywhere else. What the live list
// holds after them (floating numbers, notices) is drawn straight on top, every frame.
#include <GL/glcorearb.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "app/FrameDamage.h"
#include "app/HudLayerPlan.h"

struct ImDrawCmd;
struct ImDrawData;
struct ImDrawList;
struct ImVec2;
struct ImVec4;

namespace app {

class HudLayer {
public:
    HudLayer();
    ~HudLayer();
    HudLayer(const HudLayer&) = delete;
    HudLayer& operator=(const HudLayer&) = delete;

    // Needs a current GL 3.3 core context and ImGui's GL backend. False with a reason when the copy's
    // program cannot be built; Render then draws everything straight.
    bool Init(std::string& error);
    void Release();
    // For a frame drawn again only where it changed: Prepare, once a frame, chooses how the still list
    // is drawn (rebuilding its picture when due) and adds every list's triangles to damage when given;
    // still is the list that may be cached, live the one whose spans belong in its drawing order.
    // Draw then draws the frame only inside the parts (pixels, y down, apart from each other), all of
    // them in one go.
    void Prepare(ImDrawData* data, const ImDrawList* still, const ImDrawList* live, const std::vector<LiveSpan>& spans,
                 FrameDamage* damage);
    void Draw(ImDrawData* data, const std::vector<PixelRect>& parts);
    void Draw(ImDrawData* data, const PixelRect& clip);
    // Where the live spans are drawn interleaved with the still list (pixels, y down): each span's
    // bounds grown to whole pixels and a pixel more, cut to the framebuffer, joined until at most
    // maxRects are left and none overlap.
    static std::vector<PixelRect> LiveRegions(const std::vector<LiveSpan>& spans, const ImVec2& origin, const ImVec2& scale, int width,
                                              int height, size_t maxRects);
    // The scissor the ImGui backend sets for a command's clip rectangle, in pixels (y down): what the
    // command may touch when the whole frame is drawn.
    static PixelRect BackendScissor(const ImVec4& clipRect, const ImVec2& origin, const ImVec2& scale, int framebufferHeight);
    // A clip rectangle the backend turns into exactly this scissor (pixels, y down, not empty).
    static ImVec4 ClipRectFor(const PixelRect& scissor, const ImVec2& origin, const ImVec2& scale);
    // A command's clip rectangle cut to a part of the frame (pixels, y down): the backend then draws
    // the command on exactly the pixels it would draw in the whole frame that lie in the part.
    static ImVec4 ClipRectInPart(const ImVec4& clipRect, const PixelRect& part, const ImVec2& origin, const ImVec2& scale,
                                 int framebufferHeight);
    // Where the vertices of the triangles gathered from one list went, over one drawing.
    struct Gather {
        // Where each source vertex went in out, when its stamp is this drawing's.
        std::vector<unsigned> vertexStamp, vertexAt;
        unsigned stamp = 0;
        // out's vertex where the range that the current commands' indices reach starts.
        unsigned segment = 0;
        // Before a drawing's first gathering into out, from a list of this many vertices.
        void Begin(const ImDrawList& out, size_t sourceVertices);
    };
    // Appends to out the triangles of source's indices [first, end), all of cmd's, that reach bounds
    // (window points, min x, min y, max x, max y; all of them when null), in order, as commands like cmd
    // with the clip rectangle clip. Their vertices are appended to out, once for all the triangles that
    // share one, and each command's indices stay within what ImDrawIdx reaches from its vertex offset.
    static void GatherTriangles(const ImDrawList& source, const ImDrawCmd& cmd, int first, int end, const ImVec4& clip, const ImVec4* bounds,
                                ImDrawList& out, Gather& gather);
    // What each list of the frames before added to damage, by its place in the frame, with a hash of
    // the list as it was then: a list that draws the same again adds the same again.
    struct DamageCache {
        struct List {
            uint64_t key = 0;
            bool valid = false;
            FrameDamage::Group group;
        };
        std::vector<List> lists;
        // A list whose hash the caller worked out already this frame (the still list's, for its
        // picture), so it is not hashed twice; used by the next AddDamage only.
        const ImDrawList* hashedList = nullptr;
        uint64_t hashedListHash = 0;
        long reused = 0;  // lists added from the cache, for tests
    };
    // What the frame's lists draw where, for the damage of a frame; the still list's triangles also
    // carry stillLook (how that list is drawn this frame). Given a cache, a list that draws as it did
    // on the last frame adds what it added then: the damage comes out the same as without the cache.
    static void AddDamage(const ImDrawData& data, FrameDamage& damage, const ImDrawList* still = nullptr, uint64_t stillLook = 0,
                          DamageCache* cache = nullptr);

    // How the frames drawn so far got the still layer, for --timing.
    struct Counts {
        long reused = 0, rebuilt = 0, direct = 0;
        // Of the cached frames, the live regions drawn straight and their share of the pixels.
        long regions = 0;
        double regionShare = 0;
        // Of every drawing: the backend's calls, the bytes they uploaded and the triangles they drew.
        long drawings = 0, calls = 0;
        double uploaded = 0, triangles = 0;
    };
    const Counts& Stats() const { return _counts; }

private:
    struct Impl;
    std::unique_ptr<Impl> _impl;
    Counts _counts;
};

}  // namespace app
