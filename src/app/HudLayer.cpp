#include "app/HudLayer.h"

#include <backends/imgui_impl_opengl3.h>
#include <imgui.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "app/FrameDamage.h"
#include "app/GlColourTarget.h"
#include "app/GlProgram.h"
#include "app/GlShaderSource.h"

namespace app {

namespace {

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

// The given lists of the frame, drawn by ImGui's backend.
void RenderLists(const ImDrawData& frame, ImDrawList** lists, int count) {
    if (count == 0) return;
    ImDrawData part = frame;
    part.CmdLists = lists;
    part.CmdListsCount = count;
    part.TotalVtxCount = part.TotalIdxCount = 0;
    for (int i = 0; i < count; ++i) {
        part.TotalVtxCount += lists[i]->VtxBuffer.Size;
        part.TotalIdxCount += lists[i]->IdxBuffer.Size;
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
    std::vector<ImDrawList*> still, rest;
    // This frame's choice, made in Prepare for Draw.
    LayerUse use = LayerUse::Direct;
    bool prepared = false;
    std::vector<ImVec4> savedClips;

    void MarkCells(const ImDrawList& list, const ImDrawData& frame);
    void Composite(const PixelRect& clip, bool whole) const;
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
            const ImVec2& a = vertices[index[i]].pos;
            const ImVec2& b = vertices[index[i + 1]].pos;
            const ImVec2& c = vertices[index[i + 2]].pos;
            const float minX = (std::min({a.x, b.x, c.x}) - origin.x) * scale.x, maxX = (std::max({a.x, b.x, c.x}) - origin.x) * scale.x;
            const float minY = (std::min({a.y, b.y, c.y}) - origin.y) * scale.y, maxY = (std::max({a.y, b.y, c.y}) - origin.y) * scale.y;
            cells.Mark(std::max(minX, clipMinX), std::max(minY, clipMinY), std::min(maxX, clipMaxX), std::min(maxY, clipMaxY));
        }
    }
    quads.clear();
    const float w = static_cast<float>(width), h = static_cast<float>(height);
    for (const PixelRect& r : cells.Runs()) {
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

void HudLayer::Render(ImDrawData* data, const ImDrawList* stillList) {
    if (!data || !data->Valid) return;
    Prepare(data, stillList, nullptr);
    Draw(data, PixelRect{0, 0, static_cast<int>(data->DisplaySize.x * data->FramebufferScale.x),
                         static_cast<int>(data->DisplaySize.y * data->FramebufferScale.y)});
}

void HudLayer::Prepare(ImDrawData* data, const ImDrawList* stillList, FrameDamage* damage) {
    Impl& m = *_impl;
    m.use = LayerUse::Direct;
    m.prepared = false;
    m.still.clear();
    m.rest.clear();
    if (!data || !data->Valid) return;
    m.prepared = true;
    const int w = static_cast<int>(data->DisplaySize.x * data->FramebufferScale.x);
    const int h = static_cast<int>(data->DisplaySize.y * data->FramebufferScale.y);
    for (int i = 0; i < data->CmdListsCount; ++i) (data->CmdLists[i] == stillList ? m.still : m.rest).push_back(data->CmdLists[i]);
    if (!m.ready || w <= 0 || h <= 0 || m.still.empty() || Empty(*m.still.front())) {
        // Everything straight, in the frame's order.
        m.still.clear();
        m.rest.assign(data->CmdLists, data->CmdLists + data->CmdListsCount);
        if (damage) AddDamage(*data, *damage);
        return;
    }
    const ImDrawList& list = *m.still.front();
    m.use = m.choice.Next(HashList(list, w, h, data->DisplayPos, data->FramebufferScale));
    // The list drawn straight and copied from its picture differ by a rounding step at smoothed
    // edges, so a change between the two changes how the list looks.
    if (damage) AddDamage(*data, *damage, &list, m.use == LayerUse::Direct ? 1 : 2);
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
        RenderLists(*data, m.still.data(), 1);
        glBindFramebuffer(GL_DRAW_FRAMEBUFFER, static_cast<GLuint>(drawFbo));
        glBindFramebuffer(GL_READ_FRAMEBUFFER, static_cast<GLuint>(readFbo));
        m.MarkCells(list, *data);
    }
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

void HudLayer::Draw(ImDrawData* data, const PixelRect& clip) {
    Impl& m = *_impl;
    if (!m.prepared || !data || !data->Valid || clip.minX >= clip.maxX || clip.minY >= clip.maxY) return;
    const int w = static_cast<int>(data->DisplaySize.x * data->FramebufferScale.x);
    const int h = static_cast<int>(data->DisplaySize.y * data->FramebufferScale.y);
    const bool whole = clip.minX <= 0 && clip.minY <= 0 && clip.maxX >= w && clip.maxY >= h;
    // The backend sets its own scissor from each command's clip rectangle, so the part to draw is cut
    // into those (and put back afterwards). It truncates the rectangle, in pixels, to
    // x = (int)minX, y = (int)(height - maxY), width = (int)(maxX - minX), height = (int)(maxY - minY);
    // the scissor it would set for the whole frame is cut to the part in whole pixels and written back
    // as a clip rectangle that truncates to exactly those pixels.
    m.savedClips.clear();
    if (!whole) {
        const ImVec2 origin = data->DisplayPos, scale = data->FramebufferScale;
        for (int i = 0; i < data->CmdListsCount; ++i)
            for (ImDrawCmd& cmd : data->CmdLists[i]->CmdBuffer) {
                m.savedClips.push_back(cmd.ClipRect);
                cmd.ClipRect = ClipRectInPart(cmd.ClipRect, clip, origin, scale, h);
            }
    }
    if (m.use == LayerUse::Direct) {
        RenderLists(*data, m.still.data(), static_cast<int>(m.still.size()));
    } else {
        m.Composite(clip, whole);
    }
    RenderLists(*data, m.rest.data(), static_cast<int>(m.rest.size()));
    if (!whole) {
        size_t at = 0;
        for (int i = 0; i < data->CmdListsCount; ++i)
            for (ImDrawCmd& cmd : data->CmdLists[i]->CmdBuffer) cmd.ClipRect = m.savedClips[at++];
    }
}

void HudLayer::AddDamage(const ImDrawData& data, FrameDamage& damage, const ImDrawList* still, uint64_t stillLook) {
    // Every triangle of every list, in drawing order, marks the cells its bounds (cut to its command's
    // clip rectangle) touch with a hash of its vertices, texture and clip.
    const ImVec2 origin = data.DisplayPos, scale = data.FramebufferScale;
    for (int l = 0; l < data.CmdListsCount; ++l) {
        const ImDrawList& list = *data.CmdLists[l];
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
    }
}

}  // namespace app
