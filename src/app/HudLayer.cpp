#include "app/HudLayer.h"

#include <backends/imgui_impl_opengl3.h>
#include <imgui.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "app/FrameDamage.h"
#include "app/GlColourTarget.h"
#include "app/GlProgram.h"
#include "app/GlShaderSource.h"

namespace app {

namespace {

// The live regions drawn straight in a frame whose still list comes from its picture: each is a pass
// over the still list's triangles, so near ones are joined (a ring's turning ticks are a dozen spans).
constexpr size_t MaxRegions = 16;

uint64_t HashList(const ImDrawList& list, int width, int height, const ImVec2& origin, const ImVec2& scale) {
    // FNV-1a over the list's bytes, eight at a time: a list of a few thousand triangles is hashed in a
    // few tens of microseconds.
    DamageHash hash;
    hash.Value(width);
    hash.Value(height);
    hash.Value(origin);
    hash.Value(scale);
    hash.Bytes(list.VtxBuffer.Data, static_cast<size_t>(list.VtxBuffer.Size) * sizeof(ImDrawVert));
    hash.Bytes(list.IdxBuffer.Data, static_cast<size_t>(list.IdxBuffer.Size) * sizeof(ImDrawIdx));
    // Field by field: the command struct has padding.
    for (const ImDrawCmd& cmd : list.CmdBuffer) {
        hash.Value(cmd.ClipRect);
        hash.Value(cmd.TextureId);
        hash.Value(cmd.VtxOffset);
        hash.Value(cmd.IdxOffset);
        hash.Value(cmd.ElemCount);
        hash.Value(cmd.UserCallback);
    }
    return hash.h;
}

bool Empty(const ImDrawList& list) {
    for (const ImDrawCmd& cmd : list.CmdBuffer)
        if (cmd.ElemCount > 0 || cmd.UserCallback) return false;
    return true;
}

// The given lists of the frame, drawn by ImGui's backend (which uploads their buffers on every call).
void RenderLists(const ImDrawData& frame, ImDrawList** lists, int count, HudLayer::Counts* counts = nullptr) {
    if (count == 0) return;
    ImDrawData part = frame;
    part.CmdLists = lists;
    part.CmdListsCount = count;
    part.TotalVtxCount = part.TotalIdxCount = 0;
    for (int i = 0; i < count; ++i) {
        part.TotalVtxCount += lists[i]->VtxBuffer.Size;
        part.TotalIdxCount += lists[i]->IdxBuffer.Size;
    }
    if (counts) {
        ++counts->calls;
        counts->uploaded += static_cast<double>(part.TotalVtxCount) * sizeof(ImDrawVert) + static_cast<double>(part.TotalIdxCount) * sizeof(ImDrawIdx);
        for (int i = 0; i < count; ++i)
            for (const ImDrawCmd& cmd : lists[i]->CmdBuffer) counts->triangles += cmd.ElemCount / 3;
    }
    ImGui_ImplOpenGL3_RenderDrawData(&part);
}

}  // namespace

struct HudLayer::Impl {
    GlProgram copy;
    GLint copyLayer = -1;
    GLuint fbo = 0, texture = 0, vao = 0, vbo = 0;
    int width = 0, height = 0;
    bool ready = false;
    LayerCacheChoice choice;
    LayerCells cells;
    GLsizei copyVertices = 0;
    std::vector<float> quads;
    // The cells of the cached picture that hold anything, and what of them is copied this frame (all
    // but the live regions), as last uploaded.
    std::vector<PixelRect> runs, copied;
    bool copiedValid = false;
    // This frame's lists: the still one, the live one, and any other (drawn whole, in between).
    ImDrawList* still = nullptr;
    ImDrawList* live = nullptr;
    std::vector<ImDrawList*> others;
    std::vector<LiveSpan> spans;
    std::vector<PixelRect> spanPixels, regions;
    std::vector<PixelRect> parts;  // Draw's non-empty parts, kept for the next frame's
    // What the backend draws of the two lists, so that any interleaving of them is one list of commands
    // and one upload: the live list whole, then the still list whole when the frame draws it whole and
    // straight, or else only the still triangles that reach the parts drawn, with their vertices.
    std::unique_ptr<ImDrawList> both;
    bool stillWhole = false;
    unsigned stillVertexBase = 0;
    int stillIndexBase = 0;
    HudLayer::Gather gather;
    bool interleave = false;
    // This frame's choice, made in Prepare for Draw.
    LayerUse use = LayerUse::Direct;
    bool prepared = false;
    std::vector<ImVec4> savedClips;
    DamageCache damageCache;

    void MarkCells(const ImDrawList& list, const ImDrawData& frame);
    void UploadCopy(const std::vector<PixelRect>& rects);
    void Composite(const PixelRect& clip, bool whole) const;
    // Fills both with the lists' vertices and indices for one drawing.
    void FillBoth(bool wholeStill);
    // Adds both's commands for the indices [from, to) of the still list (or of the live one), cut to
    // target unless whole.
    void AddRange(bool fromLive, int from, int to, const PixelRect& target, bool whole, const ImDrawData& frame);
    // The still list with the spans that touch target, in tree order.
    void AddInterleaved(const PixelRect& target, bool whole, const ImDrawData& frame);
    // What the live list holds outside the spans.
    void AddLiveRest(const PixelRect& target, bool whole, const ImDrawData& frame);
    void RenderBoth(const ImDrawData& frame, HudLayer::Counts& counts);
};

HudLayer::HudLayer() : _impl(std::make_unique<Impl>()) {}
HudLayer::~HudLayer() = default;

bool HudLayer::Init(std::string& error) {
    Impl& m = *_impl;
    std::string vertex, fragment;
    try {
        vertex = GlShaderSource::Load("Shaders/HudLayer.vert");
        fragment = GlShaderSource::Load("Shaders/HudLayer.frag");
    } catch (const std::exception& e) {
        error = e.what();
        return false;
    }
    if (!m.copy.Build("HUD layer", vertex.c_str(), fragment.c_str(), error)) return false;
    m.copyLayer = m.copy.Uniform("uLayer");
    GLint previousVao = 0;
    glGetIntegerv(GL_VERTEX_ARRAY_BINDING, &previousVao);
    glGenVertexArrays(1, &m.vao);
    glGenBuffers(1, &m.vbo);
    glBindVertexArray(m.vao);
    glBindBuffer(GL_ARRAY_BUFFER, m.vbo);
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, 4 * sizeof(float), nullptr);
    glEnableVertexAttribArray(1);
    glVertexAttribPointer(1, 2, GL_FLOAT, GL_FALSE, 4 * sizeof(float), reinterpret_cast<const void*>(2 * sizeof(float)));
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    glBindVertexArray(static_cast<GLuint>(previousVao));
    m.ready = true;
    return true;
}

void HudLayer::Release() {
    Impl& m = *_impl;
    m.copy.Release();
    if (m.fbo) glDeleteFramebuffers(1, &m.fbo);
    if (m.texture) glDeleteTextures(1, &m.texture);
    if (m.vbo) glDeleteBuffers(1, &m.vbo);
    if (m.vao) glDeleteVertexArrays(1, &m.vao);
    m.fbo = m.texture = m.vbo = m.vao = 0;
    m.width = m.height = 0;
    m.ready = false;
    m.choice.Forget();
}

void HudLayer::Impl::MarkCells(const ImDrawList& list, const ImDrawData& frame) {
    // The backend puts a point p at (p - DisplayPos) * FramebufferScale, y down; every triangle's
    // bounds, cut to its command's clip rectangle, marks the cells it may touch.
    const ImVec2 origin = frame.DisplayPos, scale = frame.FramebufferScale;
    cells.Reset(width, height);
    for (const ImDrawCmd& cmd : list.CmdBuffer) {
        if (cmd.UserCallback || cmd.ElemCount == 0) continue;
        const float clipMinX = (cmd.ClipRect.x - origin.x) * scale.x, clipMinY = (cmd.ClipRect.y - origin.y) * scale.y;
        const float clipMaxX = (cmd.ClipRect.z - origin.x) * scale.x, clipMaxY = (cmd.ClipRect.w - origin.y) * scale.y;
        const ImDrawIdx* index = list.IdxBuffer.Data + cmd.IdxOffset;
        const ImDrawVert* vertices = list.VtxBuffer.Data + cmd.VtxOffset;
        for (unsigned i = 0; i + 2 < cmd.ElemCount; i += 3) {
            // A triangle whose corners are all clear draws nothing (the edges of a faded-out widget).
            if (!((vertices[index[i]].col | vertices[index[i + 1]].col | vertices[index[i + 2]].col) & IM_COL32_A_MASK)) continue;
            const ImVec2& a = vertices[index[i]].pos;
            const ImVec2& b = vertices[index[i + 1]].pos;
            const ImVec2& c = vertices[index[i + 2]].pos;
            const float minX = (std::min({a.x, b.x, c.x}) - origin.x) * scale.x, maxX = (std::max({a.x, b.x, c.x}) - origin.x) * scale.x;
            const float minY = (std::min({a.y, b.y, c.y}) - origin.y) * scale.y, maxY = (std::max({a.y, b.y, c.y}) - origin.y) * scale.y;
            cells.Mark(std::max(minX, clipMinX), std::max(minY, clipMinY), std::min(maxX, clipMaxX), std::min(maxY, clipMaxY));
        }
    }
    runs = cells.Runs();
    copiedValid = false;
}

void HudLayer::Impl::UploadCopy(const std::vector<PixelRect>& rects) {
    if (copiedValid && rects.size() == copied.size() &&
        std::equal(rects.begin(), rects.end(), copied.begin(), [](const PixelRect& a, const PixelRect& b) {
            return a.minX == b.minX && a.minY == b.minY && a.maxX == b.maxX && a.maxY == b.maxY;
        }))
        return;
    copied = rects;
    copiedValid = true;
    quads.clear();
    const float w = static_cast<float>(width), h = static_cast<float>(height);
    for (const PixelRect& r : rects) {
        // Texture space (y up, as GL keeps the picture) and clip space from it.
        const float u0 = r.minX / w, u1 = r.maxX / w;
        const float v0 = 1 - r.maxY / h, v1 = 1 - r.minY / h;
        const float x0 = u0 * 2 - 1, x1 = u1 * 2 - 1, y0 = v0 * 2 - 1, y1 = v1 * 2 - 1;
        const float corners[24] = {x0, y0, u0, v0, x1, y0, u1, v0, x1, y1, u1, v1,
                                   x0, y0, u0, v0, x1, y1, u1, v1, x0, y1, u0, v1};
        quads.insert(quads.end(), corners, corners + 24);
    }
    copyVertices = static_cast<GLsizei>(quads.size() / 4);
    glBindBuffer(GL_ARRAY_BUFFER, vbo);
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(quads.size() * sizeof(float)), quads.data(), GL_STATIC_DRAW);
    glBindBuffer(GL_ARRAY_BUFFER, 0);
}

void HudLayer::Impl::Composite(const PixelRect& clip, bool whole) const {
    if (copyVertices == 0) return;
    GLint previousVao = 0, previousProgram = 0, previousTexture = 0, previousActive = 0;
    glGetIntegerv(GL_VERTEX_ARRAY_BINDING, &previousVao);
    glGetIntegerv(GL_CURRENT_PROGRAM, &previousProgram);
    glGetIntegerv(GL_ACTIVE_TEXTURE, &previousActive);
    glActiveTexture(GL_TEXTURE0);
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &previousTexture);
    glViewport(0, 0, width, height);
    if (whole) {
        glDisable(GL_SCISSOR_TEST);
    } else {
        glEnable(GL_SCISSOR_TEST);
        glScissor(clip.minX, height - clip.maxY, clip.maxX - clip.minX, clip.maxY - clip.minY);
    }
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_CULL_FACE);
    glEnable(GL_BLEND);
    glBlendEquation(GL_FUNC_ADD);
    glBlendFunc(GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    copy.Use();
    glUniform1i(copyLayer, 0);
    glBindTexture(GL_TEXTURE_2D, texture);
    glBindVertexArray(vao);
    glDrawArrays(GL_TRIANGLES, 0, copyVertices);
    glBindVertexArray(static_cast<GLuint>(previousVao));
    glBindTexture(GL_TEXTURE_2D, static_cast<GLuint>(previousTexture));
    glActiveTexture(static_cast<GLenum>(previousActive));
    glUseProgram(static_cast<GLuint>(previousProgram));
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    glDisable(GL_BLEND);
    glDisable(GL_SCISSOR_TEST);
}

void HudLayer::Prepare(ImDrawData* data, const ImDrawList* stillList, const ImDrawList* liveList, const std::vector<LiveSpan>& spans,
                       FrameDamage* damage) {
    Impl& m = *_impl;
    m.use = LayerUse::Direct;
    m.prepared = false;
    m.still = m.live = nullptr;
    m.others.clear();
    m.spans.clear();
    m.spanPixels.clear();
    m.regions.clear();
    m.interleave = false;
    if (!data || !data->Valid) return;
    m.prepared = true;
    const int w = static_cast<int>(data->DisplaySize.x * data->FramebufferScale.x);
    const int h = static_cast<int>(data->DisplaySize.y * data->FramebufferScale.y);
    for (int i = 0; i < data->CmdListsCount; ++i) {
        ImDrawList* list = data->CmdLists[i];
        if (list == stillList) m.still = list;
        else if (list == liveList) m.live = list;
        else m.others.push_back(list);
    }
    // The live commands need their vertex offset honoured to share one buffer with the still ones.
    m.interleave = (ImGui::GetIO().BackendFlags & ImGuiBackendFlags_RendererHasVtxOffset) != 0;
    if (m.interleave) {
        if (!m.both) m.both = std::make_unique<ImDrawList>(ImGui::GetDrawListSharedData());
        if (m.live) m.spans = spans;
        for (const LiveSpan& span : m.spans) {
            const std::vector<PixelRect> one = LiveRegions({span}, data->DisplayPos, data->FramebufferScale, w, h, 1);
            m.spanPixels.push_back(one.empty() ? PixelRect{} : one.front());
        }
    }
    // Where a span falls in the still list's order is part of how its pixels look.
    if (damage)
        for (size_t i = 0; i < m.spans.size(); ++i) {
            const PixelRect& p = m.spanPixels[i];
            damage->Add(static_cast<float>(p.minX), static_cast<float>(p.minY), static_cast<float>(p.maxX), static_cast<float>(p.maxY),
                        DamageHash().Value(m.spans[i].stillIndices).Value(uint64_t{4}).h);
        }
    if (!m.ready || !m.interleave || w <= 0 || h <= 0 || !m.still || Empty(*m.still)) {
        // Everything straight, in the frame's order.
        if (damage) AddDamage(*data, *damage, nullptr, 0, &m.damageCache);
        return;
    }
    const ImDrawList& list = *m.still;
    const uint64_t stillHash = HashList(list, w, h, data->DisplayPos, data->FramebufferScale);
    m.use = m.choice.Next(stillHash);
    // The list drawn straight and copied from its picture differ by a rounding step at smoothed
    // edges, so a change between the two changes how the list looks.
    if (damage) {
        m.damageCache.hashedList = &list;
        m.damageCache.hashedListHash = stillHash;
        AddDamage(*data, *damage, &list, m.use == LayerUse::Direct ? 1 : 2, &m.damageCache);
    }
    if (m.use != LayerUse::Direct) {
        m.regions = LiveRegions(m.spans, data->DisplayPos, data->FramebufferScale, w, h, MaxRegions);
        // Inside a region the still list is drawn straight, not copied: where the regions lie is part
        // of how the frame looks.
        if (damage)
            for (const PixelRect& r : m.regions)
                damage->Add(static_cast<float>(r.minX), static_cast<float>(r.minY), static_cast<float>(r.maxX), static_cast<float>(r.maxY),
                            DamageHash().Value(r.minX).Value(r.minY).Value(r.maxX).Value(r.maxY).Value(uint64_t{3}).h);
    }
    if (m.use == LayerUse::Direct) {
        ++_counts.direct;
    } else if (m.use == LayerUse::Reuse) {
        ++_counts.reused;
    } else {
        ++_counts.rebuilt;
        GLint drawFbo = 0, readFbo = 0;
        glGetIntegerv(GL_DRAW_FRAMEBUFFER_BINDING, &drawFbo);
        glGetIntegerv(GL_READ_FRAMEBUFFER_BINDING, &readFbo);
        EnsureColourTarget(m.fbo, m.texture, m.width, m.height, w, h, GL_NEAREST);
        glBindFramebuffer(GL_FRAMEBUFFER, m.fbo);
        glViewport(0, 0, w, h);
        glDisable(GL_SCISSOR_TEST);
        glClearColor(0, 0, 0, 0);
        glClear(GL_COLOR_BUFFER_BIT);
        // The backend blends colour by alpha and alpha by (1, 1 - alpha): over a clear picture
        // that leaves colour multiplied by coverage, which the copy puts over the frame exactly
        // as the list would have been drawn there.
        RenderLists(*data, &m.still, 1, &_counts);
        glBindFramebuffer(GL_DRAW_FRAMEBUFFER, static_cast<GLuint>(drawFbo));
        glBindFramebuffer(GL_READ_FRAMEBUFFER, static_cast<GLuint>(readFbo));
        m.MarkCells(list, *data);
    }
    if (m.use != LayerUse::Direct) {
        m.UploadCopy(m.regions.empty() ? m.runs : Subtract(m.runs, m.regions));
        long area = 0;
        for (const PixelRect& r : m.regions) area += static_cast<long>(r.maxX - r.minX) * (r.maxY - r.minY);
        _counts.regions += static_cast<long>(m.regions.size());
        _counts.regionShare += static_cast<double>(area) / (static_cast<double>(w) * h);
    }
}

std::vector<PixelRect> HudLayer::LiveRegions(const std::vector<LiveSpan>& spans, const ImVec2& origin, const ImVec2& scale, int width,
                                             int height, size_t maxRects) {
    std::vector<PixelRect> rects;
    for (const LiveSpan& s : spans) {
        if (!(s.minX < s.maxX && s.minY < s.maxY)) continue;
        // A pixel more on every side: smoothed edges and the rasteriser's rounding stay inside.
        const PixelRect r{static_cast<int>(std::floor((s.minX - origin.x) * scale.x)) - 1, static_cast<int>(std::floor((s.minY - origin.y) * scale.y)) - 1,
                          static_cast<int>(std::ceil((s.maxX - origin.x) * scale.x)) + 1, static_cast<int>(std::ceil((s.maxY - origin.y) * scale.y)) + 1};
        const PixelRect cut = ClipToWindow(r, width, height);
        if (cut.minX < cut.maxX && cut.minY < cut.maxY) rects.push_back(cut);
    }
    FrameDamage::Join(rects, std::max<size_t>(1, maxRects));
    return rects;
}


PixelRect HudLayer::BackendScissor(const ImVec4& clipRect, const ImVec2& origin, const ImVec2& scale, int framebufferHeight) {
    // As the backend computes it, in GL's window coordinates, then turned to pixels, y down.
    const float minX = (clipRect.x - origin.x) * scale.x, minY = (clipRect.y - origin.y) * scale.y;
    const float maxX = (clipRect.z - origin.x) * scale.x, maxY = (clipRect.w - origin.y) * scale.y;
    if (maxX <= minX || maxY <= minY) return PixelRect{};
    const int x = static_cast<int>(minX), width = static_cast<int>(maxX - minX);
    const int glY = static_cast<int>(static_cast<float>(framebufferHeight) - maxY), height = static_cast<int>(maxY - minY);
    return PixelRect{x, framebufferHeight - glY - height, x + width, framebufferHeight - glY};
}

ImVec4 HudLayer::ClipRectInPart(const ImVec4& clipRect, const PixelRect& part, const ImVec2& origin, const ImVec2& scale,
                                int framebufferHeight) {
    const PixelRect scissor = BackendScissor(clipRect, origin, scale, framebufferHeight);
    const PixelRect cut{std::max(scissor.minX, part.minX), std::max(scissor.minY, part.minY), std::min(scissor.maxX, part.maxX),
                        std::min(scissor.maxY, part.maxY)};
    // Nothing of it in the part: a rectangle the backend skips.
    if (cut.minX >= cut.maxX || cut.minY >= cut.maxY) return ImVec4(origin.x, origin.y, origin.x, origin.y);
    return ClipRectFor(cut, origin, scale);
}

ImVec4 HudLayer::ClipRectFor(const PixelRect& scissor, const ImVec2& origin, const ImVec2& scale) {
    // A quarter pixel off the edges, so that each truncation lands on the whole pixel meant.
    return ImVec4((static_cast<float>(scissor.minX) + 0.25f) / scale.x + origin.x, (static_cast<float>(scissor.minY) - 0.25f) / scale.y + origin.y,
                  (static_cast<float>(scissor.maxX) + 0.25f) / scale.x + origin.x, (static_cast<float>(scissor.maxY) - 0.25f) / scale.y + origin.y);
}

void HudLayer::Impl::FillBoth(bool wholeStill) {
    ImDrawList& out = *both;
    out.CmdBuffer.resize(0);
    const int liveVertices = live ? live->VtxBuffer.Size : 0, liveIndices = live ? live->IdxBuffer.Size : 0;
    stillWhole = wholeStill && still;
    const int stillVertices = stillWhole ? still->VtxBuffer.Size : 0, stillIndices = stillWhole ? still->IdxBuffer.Size : 0;
    out.VtxBuffer.resize(liveVertices + stillVertices);
    out.IdxBuffer.resize(liveIndices + stillIndices);
    if (liveVertices) std::memcpy(out.VtxBuffer.Data, live->VtxBuffer.Data, sizeof(ImDrawVert) * liveVertices);
    if (liveIndices) std::memcpy(out.IdxBuffer.Data, live->IdxBuffer.Data, sizeof(ImDrawIdx) * liveIndices);
    if (stillVertices) std::memcpy(out.VtxBuffer.Data + liveVertices, still->VtxBuffer.Data, sizeof(ImDrawVert) * stillVertices);
    if (stillIndices) std::memcpy(out.IdxBuffer.Data + liveIndices, still->IdxBuffer.Data, sizeof(ImDrawIdx) * stillIndices);
    stillVertexBase = static_cast<unsigned>(liveVertices);
    stillIndexBase = liveIndices;
    if (still && !stillWhole) gather.Begin(out, static_cast<size_t>(still->VtxBuffer.Size));
}

void HudLayer::Gather::Begin(const ImDrawList& out, size_t sourceVertices) {
    if (vertexStamp.size() < sourceVertices) {
        vertexStamp.resize(sourceVertices, 0);
        vertexAt.resize(sourceVertices, 0);
    }
    if (++stamp == 0) {
        std::fill(vertexStamp.begin(), vertexStamp.end(), 0u);
        stamp = 1;
    }
    segment = static_cast<unsigned>(out.VtxBuffer.Size);
}

void HudLayer::GatherTriangles(const ImDrawList& source, const ImDrawCmd& cmd, int first, int end, const ImVec4& clip, const ImVec4* bounds,
                               ImDrawList& out, Gather& gather) {
    // Indices of 16 bits reach 65536 vertices past a command's vertex offset.
    constexpr unsigned Reach = sizeof(ImDrawIdx) == 2 ? 65536u : 0xFFFFFFFFu;
    const ImDrawIdx* index = source.IdxBuffer.Data;
    const ImDrawVert* vertices = source.VtxBuffer.Data;
    ImDrawCmd part = cmd;
    part.ClipRect = clip;
    part.VtxOffset = gather.segment;
    part.IdxOffset = static_cast<unsigned>(out.IdxBuffer.Size);
    auto close = [&] {
        part.ElemCount = static_cast<unsigned>(out.IdxBuffer.Size) - part.IdxOffset;
        if (part.ElemCount > 0) out.CmdBuffer.push_back(part);
    };
    for (int i = first; i + 2 < end; i += 3) {
        const unsigned a = cmd.VtxOffset + index[i], b = cmd.VtxOffset + index[i + 1], c = cmd.VtxOffset + index[i + 2];
        if (bounds) {
            const ImVec2 &pa = vertices[a].pos, &pb = vertices[b].pos, &pc = vertices[c].pos;
            if (std::max({pa.x, pb.x, pc.x}) < bounds->x || std::min({pa.x, pb.x, pc.x}) > bounds->z ||
                std::max({pa.y, pb.y, pc.y}) < bounds->y || std::min({pa.y, pb.y, pc.y}) > bounds->w)
                continue;
        }
        if (static_cast<unsigned>(out.VtxBuffer.Size) - gather.segment > Reach - 3) {
            // The three would not all be in reach: a new range, and a new command starting there.
            close();
            gather.segment = static_cast<unsigned>(out.VtxBuffer.Size);
            part.VtxOffset = gather.segment;
            part.IdxOffset = static_cast<unsigned>(out.IdxBuffer.Size);
        }
        for (const unsigned v : {a, b, c}) {
            // A vertex the triangles gathered in this range share is taken once.
            if (gather.vertexStamp[v] != gather.stamp || gather.vertexAt[v] < gather.segment) {
                gather.vertexStamp[v] = gather.stamp;
                gather.vertexAt[v] = static_cast<unsigned>(out.VtxBuffer.Size);
                out.VtxBuffer.push_back(vertices[v]);
            }
            out.IdxBuffer.push_back(static_cast<ImDrawIdx>(gather.vertexAt[v] - gather.segment));
        }
    }
    close();
}

void HudLayer::Impl::AddRange(bool fromLive, int from, int to, const PixelRect& target, bool whole, const ImDrawData& frame) {
    const ImDrawList* source = fromLive ? live : still;
    if (!source || from >= to) return;
    const bool referenced = fromLive || stillWhole;
    const int indexBase = fromLive ? 0 : stillIndexBase;
    const unsigned vertexBase = fromLive ? 0 : stillVertexBase;
    const int framebufferHeight = static_cast<int>(frame.DisplaySize.y * frame.FramebufferScale.y);
    // Only the triangles that reach into the target: a small region then costs the few triangles
    // there, not a pass over the whole HUD.
    const float minX = (static_cast<float>(target.minX) - 1) / frame.FramebufferScale.x + frame.DisplayPos.x;
    const float maxX = (static_cast<float>(target.maxX) + 1) / frame.FramebufferScale.x + frame.DisplayPos.x;
    const float minY = (static_cast<float>(target.minY) - 1) / frame.FramebufferScale.y + frame.DisplayPos.y;
    const float maxY = (static_cast<float>(target.maxY) + 1) / frame.FramebufferScale.y + frame.DisplayPos.y;
    for (const ImDrawCmd& cmd : source->CmdBuffer) {
        if (cmd.UserCallback) continue;
        const int first = std::max(from, static_cast<int>(cmd.IdxOffset));
        const int end = std::min(to, static_cast<int>(cmd.IdxOffset + cmd.ElemCount));
        if (first >= end) continue;
        const ImVec4 clip = whole ? cmd.ClipRect : ClipRectInPart(cmd.ClipRect, target, frame.DisplayPos, frame.FramebufferScale, framebufferHeight);
        if (clip.z <= clip.x || clip.w <= clip.y) continue;
        if (!referenced) {
            const ImVec4 bounds(minX, minY, maxX, maxY);
            GatherTriangles(*still, cmd, first, end, clip, whole ? nullptr : &bounds, *both, gather);
            continue;
        }
        ImDrawCmd part = cmd;
        part.ClipRect = clip;
        part.IdxOffset = static_cast<unsigned>(first + indexBase);
        part.ElemCount = static_cast<unsigned>(end - first);
        part.VtxOffset = cmd.VtxOffset + vertexBase;
        if (!whole) {
            // The triangles picked are copied after the lists' own indices.
            const ImDrawIdx* index = source->IdxBuffer.Data;
            const ImDrawVert* vertices = source->VtxBuffer.Data + cmd.VtxOffset;
            const int kept = both->IdxBuffer.Size;
            for (int i = first; i + 2 < end; i += 3) {
                const ImVec2 &a = vertices[index[i]].pos, &b = vertices[index[i + 1]].pos, &c = vertices[index[i + 2]].pos;
                if (std::max({a.x, b.x, c.x}) < minX || std::min({a.x, b.x, c.x}) > maxX || std::max({a.y, b.y, c.y}) < minY ||
                    std::min({a.y, b.y, c.y}) > maxY)
                    continue;
                both->IdxBuffer.push_back(index[i]);
                both->IdxBuffer.push_back(index[i + 1]);
                both->IdxBuffer.push_back(index[i + 2]);
            }
            if (both->IdxBuffer.Size == kept) continue;
            part.IdxOffset = static_cast<unsigned>(kept);
            part.ElemCount = static_cast<unsigned>(both->IdxBuffer.Size - kept);
        }
        both->CmdBuffer.push_back(part);
    }
}

void HudLayer::Impl::AddInterleaved(const PixelRect& target, bool whole, const ImDrawData& frame) {
    int stillAt = 0;
    for (size_t i = 0; i < spans.size(); ++i) {
        const PixelRect& p = spanPixels[i];
        // A span with nothing in the target adds nothing there, and the still list goes on unbroken.
        if (p.minX >= target.maxX || p.maxX <= target.minX || p.minY >= target.maxY || p.maxY <= target.minY) continue;
        AddRange(false, stillAt, spans[i].stillIndices, target, whole, frame);
        stillAt = std::max(stillAt, spans[i].stillIndices);
        AddRange(true, spans[i].liveBegin, spans[i].liveEnd, target, whole, frame);
    }
    if (still) AddRange(false, stillAt, still->IdxBuffer.Size, target, whole, frame);
}

void HudLayer::Impl::AddLiveRest(const PixelRect& target, bool whole, const ImDrawData& frame) {
    if (!live) return;
    int liveAt = 0;
    for (const LiveSpan& span : spans) {
        AddRange(true, liveAt, span.liveBegin, target, whole, frame);
        liveAt = std::max(liveAt, span.liveEnd);
    }
    AddRange(true, liveAt, live->IdxBuffer.Size, target, whole, frame);
}

void HudLayer::Impl::RenderBoth(const ImDrawData& frame, HudLayer::Counts& counts) {
    if (both->CmdBuffer.Size > 0) {
        ImDrawList* one = both.get();
        RenderLists(frame, &one, 1, &counts);
    }
    both->CmdBuffer.resize(0);
}

void HudLayer::Draw(ImDrawData* data, const PixelRect& clip) { Draw(data, std::vector<PixelRect>{clip}); }

void HudLayer::Draw(ImDrawData* data, const std::vector<PixelRect>& clips) {
    Impl& m = *_impl;
    if (!m.prepared || !data || !data->Valid) return;
    const int w = static_cast<int>(data->DisplaySize.x * data->FramebufferScale.x);
    const int h = static_cast<int>(data->DisplaySize.y * data->FramebufferScale.y);
    const ImVec2 origin = data->DisplayPos, scale = data->FramebufferScale;
    std::vector<PixelRect>& parts = m.parts;
    parts.clear();
    for (const PixelRect& clip : clips)
        if (clip.minX < clip.maxX && clip.minY < clip.maxY) parts.push_back(clip);
    if (parts.empty()) return;
    ++_counts.drawings;
    auto isWhole = [&](const PixelRect& clip) { return clip.minX <= 0 && clip.minY <= 0 && clip.maxX >= w && clip.maxY >= h; };
    // The backend sets its own scissor from each command's clip rectangle, so the part to draw is cut
    // into those. It truncates the rectangle, in pixels, to x = (int)minX, y = (int)(height - maxY),
    // width = (int)(maxX - minX), height = (int)(maxY - minY); the scissor it would set for the whole
    // frame is cut to the part in whole pixels and written as a clip rectangle that truncates to
    // exactly those pixels.
    auto renderCut = [&](ImDrawList* list, const PixelRect& clip) {
        const bool whole = isWhole(clip);
        m.savedClips.clear();
        if (!whole)
            for (ImDrawCmd& cmd : list->CmdBuffer) {
                m.savedClips.push_back(cmd.ClipRect);
                cmd.ClipRect = ClipRectInPart(cmd.ClipRect, clip, origin, scale, h);
            }
        RenderLists(*data, &list, 1, &_counts);
        if (!whole) {
            size_t at = 0;
            for (ImDrawCmd& cmd : list->CmdBuffer) cmd.ClipRect = m.savedClips[at++];
        }
    };
    if (!m.interleave) {
        // The lists one after the other, as the frame has them.
        for (const PixelRect& clip : parts)
            for (int i = 0; i < data->CmdListsCount; ++i) renderCut(data->CmdLists[i], clip);
        return;
    }
    // Each call of the backend uploads what it draws again, so every part's commands are gathered into
    // as few calls as the order allows: the parts lie apart, as do the regions, and what the live list
    // holds after the tree goes over all of them.
    const bool oneWhole = parts.size() == 1 && isWhole(parts.front());
    m.FillBoth(m.use == LayerUse::Direct && oneWhole);
    if (m.use == LayerUse::Direct) {
        for (const PixelRect& clip : parts) m.AddInterleaved(clip, isWhole(clip), *data);
    } else {
        for (const PixelRect& clip : parts) m.Composite(clip, isWhole(clip));
        // Where the live spans lie, the still list is drawn straight with them in tree order.
        for (const PixelRect& clip : parts)
            for (const PixelRect& region : m.regions) {
                const PixelRect part{std::max(region.minX, clip.minX), std::max(region.minY, clip.minY), std::min(region.maxX, clip.maxX),
                                     std::min(region.maxY, clip.maxY)};
                if (part.minX < part.maxX && part.minY < part.maxY) m.AddInterleaved(part, false, *data);
            }
    }
    if (!m.others.empty()) {
        m.RenderBoth(*data, _counts);
        for (const PixelRect& clip : parts)
            for (ImDrawList* list : m.others) renderCut(list, clip);
    }
    for (const PixelRect& clip : parts) m.AddLiveRest(clip, isWhole(clip), *data);
    m.RenderBoth(*data, _counts);
}

void HudLayer::AddDamage(const ImDrawData& data, FrameDamage& damage, const ImDrawList* still, uint64_t stillLook,
                         DamageCache* cache) {
    // Every triangle of every list, in drawing order, marks the cells its bounds (cut to its command's
    // clip rectangle) touch with a hash of its vertices, texture and clip. Each list's marks are
    // gathered as a group, so a list that draws the same as on the last frame adds its group again
    // instead of hashing its thousands of triangles again.
    const ImVec2 origin = data.DisplayPos, scale = data.FramebufferScale;
    const int width = static_cast<int>(data.DisplaySize.x * scale.x), height = static_cast<int>(data.DisplaySize.y * scale.y);
    FrameDamage::Group scratch;
    if (cache) cache->lists.resize(static_cast<size_t>(std::max(0, data.CmdListsCount)));
    for (int l = 0; l < data.CmdListsCount; ++l) {
        const ImDrawList& list = *data.CmdLists[l];
        FrameDamage::Group* group = &scratch;
        if (cache) {
            DamageCache::List& kept = cache->lists[static_cast<size_t>(l)];
            const uint64_t listHash =
                &list == cache->hashedList ? cache->hashedListHash : HashList(list, width, height, origin, scale);
            const uint64_t key = DamageHash()
                                     .Value(listHash)
                                     .Value(&list == still)
                                     .Value(&list == still ? stillLook : 0)
                                     .h;
            if (kept.valid && kept.key == key && damage.AddGroup(kept.group)) {
                ++cache->reused;
                continue;
            }
            kept.key = key;
            kept.valid = true;
            group = &kept.group;
        }
        damage.BeginGroup();
        for (const ImDrawCmd& cmd : list.CmdBuffer) {
            if (cmd.UserCallback || cmd.ElemCount == 0) continue;
            const float clipMinX = (cmd.ClipRect.x - origin.x) * scale.x, clipMinY = (cmd.ClipRect.y - origin.y) * scale.y;
            const float clipMaxX = (cmd.ClipRect.z - origin.x) * scale.x, clipMaxY = (cmd.ClipRect.w - origin.y) * scale.y;
            DamageHash command;
            command.Value(cmd.ClipRect).Value(cmd.TextureId);
            if (&list == still) command.Value(stillLook);
            const ImDrawIdx* index = list.IdxBuffer.Data + cmd.IdxOffset;
            const ImDrawVert* vertices = list.VtxBuffer.Data + cmd.VtxOffset;
            for (unsigned i = 0; i + 2 < cmd.ElemCount; i += 3) {
                const ImDrawVert& a = vertices[index[i]];
                const ImDrawVert& b = vertices[index[i + 1]];
                const ImDrawVert& c = vertices[index[i + 2]];
                DamageHash hash = command;
                hash.Value(a).Value(b).Value(c);
                const float minX = (std::min({a.pos.x, b.pos.x, c.pos.x}) - origin.x) * scale.x;
                const float maxX = (std::max({a.pos.x, b.pos.x, c.pos.x}) - origin.x) * scale.x;
                const float minY = (std::min({a.pos.y, b.pos.y, c.pos.y}) - origin.y) * scale.y;
                const float maxY = (std::max({a.pos.y, b.pos.y, c.pos.y}) - origin.y) * scale.y;
                // Smoothed edges reach a pixel past the vertices.
                damage.Add(std::max(minX - 1, clipMinX), std::max(minY - 1, clipMinY), std::min(maxX + 1, clipMaxX),
                           std::min(maxY + 1, clipMaxY), hash.h);
            }
        }
        damage.EndGroup(*group);
    }
    if (cache) cache->hashedList = nullptr;
}

}  // namespace app
