#include "app/HudRenderer.h"
#include "app/BonusIcons.h"
#include "app/AchievementIcons.h"
#include "app/BonusPictures.h"
#include "app/PowerUpIcons.h"

#include "ui/UIDamageText.h"
#include "ui/UIInfoController.h"

#include <GL/glcorearb.h>
#include <imgui.h>

#include <algorithm>
#include <climits>
#include <cfloat>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <optional>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "engine/Log.h"
#include "engine/Widget.h"
#include "engine/WidgetButton.h"
#include "engine/WidgetImage.h"
#include "engine/WidgetScrollArea.h"
#include "engine/WidgetSlider.h"
#include "engine/WidgetText.h"
#include "engine/WidgetToggle.h"

namespace app {

namespace {

using engine::Color;
using engine::Widget;
using engine::WidgetKind;

constexpr const char* PlayRegular = "/usr/share/fonts/truetype/play/Play-Regular.ttf";
constexpr const char* PlayBold = "/usr/share/fonts/truetype/play/Play-Bold.ttf";
constexpr const char* DejaVuRegular = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
constexpr const char* DejaVuBold = "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf";

// Canvas sizes baked into the atlas, about a factor of 1.4 apart: a text is drawn from the smallest bake
// at least its size, so it is only ever scaled down a little and stays sharp.
constexpr float BakedCanvasSizes[] = {34, 48, 68, 96, 132};
constexpr float MaxBakedPixels = 168;
// Readouts and titles use the bold cut.
constexpr float BoldFromCanvasSize = engine::WidgetText::BoldFromSize;
// Bake again once the canvas scale is off by more than this factor.
constexpr float RebakeRatio = 1.18f;
// A widget whose drawing changed within this many frames (two seconds in play) counts as moving.
constexpr uint64_t LiveFrames = 90;
constexpr float Pi = 3.14159265358979f;
constexpr const char* SkillSpritePrefix = "TexturesPack/Skills/";
constexpr const char* RelicSpritePrefix = "TexturesPack/Relics/";

// What the game's languages (English, Spanish, French, Portuguese) need, from the Play font: Latin-1,
// French's ligatures and capital Y with diaeresis, dashes, quotes and the euro. Symbols come from
// DejaVu Sans merged in (the merge only adds glyphs Play lacks). Every glyph is baked at every size, so
// the ranges stay this narrow.
// Basic Cyrillic too: the display names of other profiles (leaderboard, cloud slots) may use it, as
// the names on the passing ships in the 3D view do.
const ImWchar TextRanges[] = {0x0020, 0x00FF, 0x0152, 0x0153, 0x0178, 0x0178, 0x0400, 0x045F,
                              0x2013, 0x2026, 0x20AC, 0x20AC, 0};
const ImWchar FallbackRanges[] = {0x0020, 0x00FF, 0x0152, 0x0153, 0x0178, 0x0178, 0x0400, 0x045F, 0x2013, 0x2026, 0x20AC, 0x20AC,
                                  0x2190, 0x2199, 0x25A0, 0x25FF, 0x2605, 0x2606, 0x2713, 0x2718, 0x2764, 0x2764, 0};

// The HUD's own palette, used where the layout leaves a colour at plain white.
const Color Accent{0.14f, 0.86f, 1.0f, 1};
const Color Navy{0.02f, 0.05f, 0.11f, 1};
const Color Disabled{0.42f, 0.45f, 0.50f, 1};

bool FileExists(const char* path) {
    std::error_code ec;
    return std::filesystem::is_regular_file(path, ec);
}

bool IsWhite(const Color& c) { return c.r > 0.99f && c.g > 0.99f && c.b > 0.99f; }

Color Mix(const Color& a, const Color& b, float t) {
    return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t, a.a + (b.a - a.a) * t};
}

Color WithAlpha(Color c, float a) {
    c.a = a;
    return c;
}

ImU32 Col(const Color& c, float alpha = 1) {
    auto byte = [](float v) { return static_cast<int>(std::lround(std::clamp(v, 0.0f, 1.0f) * 255.0f)); };
    return IM_COL32(byte(c.r), byte(c.g), byte(c.b), byte(c.a * alpha));
}

ImVec2 V(glm::vec2 p) { return ImVec2(p.x, p.y); }

// Length of the UTF-8 sequence that starts with this byte.
size_t Utf8Length(unsigned char lead) {
    if (lead < 0x80) return 1;
    if ((lead >> 5) == 0x6) return 2;
    if ((lead >> 4) == 0xE) return 3;
    if ((lead >> 3) == 0x1E) return 4;
    return 1;
}

struct Segment {
    std::string text;
    std::optional<Color> color;
    float x = 0;
    float width = 0;
};

struct Line {
    std::vector<Segment> segments;
    float width = 0;
};

// A text's lines, measured once per change of its text, size or box.
struct TextLayout {
    uint32_t revision = 0;
    float pixelSize = 0;
    float boxWidth = 0;
    const ImFont* font = nullptr;
    std::vector<Line> lines;
    uint64_t lastUsed = 0;
};

struct BakedFont {
    float canvasSize = 0;
    ImFont* regular = nullptr;
    ImFont* bold = nullptr;
};

// Mixes what a list drew from firstVertex on (positions, texture coordinates, colours) into hash.
uint64_t HashVertices(const ImDrawList& list, int firstVertex, uint64_t hash) {
    const auto* bytes = reinterpret_cast<const unsigned char*>(list.VtxBuffer.Data + firstVertex);
    const size_t drawn = static_cast<size_t>(list.VtxBuffer.Size - firstVertex) * sizeof(ImDrawVert);
    for (size_t i = 0; i + 8 <= drawn; i += 8) {
        uint64_t word;
        std::memcpy(&word, bytes + i, 8);
        hash = (hash ^ word) * 1099511628211ull;
    }
    return (hash ^ drawn) * 1099511628211ull;
}

}  // namespace

struct HudRenderer::Impl {
    std::string regularPath, boldPath, fallbackPath, fallbackBoldPath;
    // The font files, read once per bake and shared by all its sizes (the atlas would otherwise copy a
    // file for every size); freed once the atlas is built.
    std::map<std::string, std::vector<char>> fontFiles;
    std::vector<BakedFont> fonts;
    float bakedScale = 0;
    // The atlas's texture: one byte a texel, read as white with that alpha (what the interface shader
    // expects), instead of ImGui's RGBA copy at four times the size.
    GLuint atlasTexture = 0;
    std::unordered_map<uint64_t, TextLayout> layouts;
    // Per widget: a hash of what it drew itself on its last frame and the last frame that changed it.
    // A widget that changed lately is drawn, with its subtree, into the live list, so the rest of the
    // HUD draws the same from frame to frame and can come from its cached picture (HudLayer). Only the
    // changing subtree goes live: what the tree draws after it, over it, stays in the still list, and
    // the layer draws the two in tree order where the live subtree lies (LiveSpans).
    struct Look {
        uint64_t hash = 0;
        uint64_t changed = 0;
        uint64_t lastUsed = 0;
        bool seen = false;
    };
    std::vector<LiveSpan> liveSpans;
    std::unordered_map<uint64_t, Look> looks;
    uint64_t frame = 0;
    const Widget* offsetWidget = nullptr;
    glm::vec2 offset{0, 0};
    uint64_t offsetMoved = 0;  // the last frame its offset changed

    // Per frame.
    ImDrawList* list = nullptr;
    std::vector<CoverRect> opaque;
    glm::vec2 origin{0, 0};  // window point of the canvas origin
    float scale = 1;         // window points per canvas unit
    glm::vec2 pointer{-1, -1};
    double time = 0;

    void Bake(float canvasScale);
    void UploadAtlas();
    const BakedFont& Pick(float canvasSize) const;
    const TextLayout& Layout(const engine::WidgetText& text, const ImFont* font, float pixelSize, float boxWidth, bool wrap);

    glm::vec2 ToWindow(glm::vec2 canvas) const { return origin + canvas * scale; }
    void DrawWidget(const Widget& w, glm::vec2 parentOrigin, float groupAlpha);
    void DrawText(const engine::WidgetText& t, glm::vec2 min, glm::vec2 max, float alpha);
    void DrawImage(const engine::WidgetImage& image, glm::vec2 min, glm::vec2 max, float alpha);
    void DrawSprite(std::string_view sprite, const Color& color, glm::vec2 min, glm::vec2 max, float alpha, float fill,
                    engine::FillMethod method, bool clockwise);
    void DrawRing(glm::vec2 min, glm::vec2 max, const Color& color, float alpha, float fill, bool clockwise, bool radial);
    void DrawRingBack(glm::vec2 min, glm::vec2 max, const Color& color, float alpha, float rotationDegrees, bool withTicks);
    int RingTicks(glm::vec2 min, glm::vec2 max) const;
    void DrawTicks(glm::vec2 min, glm::vec2 max, const Color& color, float alpha, float rotationDegrees, int first, int end);
    void DrawRingTicks(const Widget& w, glm::vec2 min, glm::vec2 max, const Color& color, float alpha, float rotationDegrees);
    // Draws into the live list what draw draws, clipped as the still list is here, as a span in the
    // still list's order.
    template <class Draw>
    void DrawLive(Draw&& draw) {
        ImDrawList* still = list;
        ImDrawList* const liveList = ImGui::GetForegroundDrawList();
        list = liveList;
        // The live list is clipped as the still one is here (a scroll area around the widget).
        const ImVec2 clipMin = still->GetClipRectMin(), clipMax = still->GetClipRectMax();
        const int firstVertex = list->VtxBuffer.Size;
        const int firstIndex = list->IdxBuffer.Size;
        list->PushClipRect(clipMin, clipMax, false);
        draw();
        list->PopClipRect();
        ImVec2 min(FLT_MAX, FLT_MAX), max(-FLT_MAX, -FLT_MAX);
        for (int i = firstVertex; i < list->VtxBuffer.Size; ++i) {
            const ImVec2& p = list->VtxBuffer[i].pos;
            min = ImVec2(std::min(min.x, p.x), std::min(min.y, p.y));
            max = ImVec2(std::max(max.x, p.x), std::max(max.y, p.y));
        }
        min = ImVec2(std::max(min.x, clipMin.x), std::max(min.y, clipMin.y));
        max = ImVec2(std::min(max.x, clipMax.x), std::min(max.y, clipMax.y));
        list = still;
        liveSpans.push_back({still->IdxBuffer.Size, firstIndex, liveList->IdxBuffer.Size, min.x, min.y, max.x, max.y});
    }
    void DrawShipBadge(std::string_view sprite, glm::vec2 min, glm::vec2 max, float alpha);
    void DrawSkillIcon(std::string_view sprite, glm::vec2 min, glm::vec2 max, float alpha);
    void DrawRelicIcon(std::string_view sprite, glm::vec2 min, glm::vec2 max, float alpha);
    void DrawButtonFace(const engine::WidgetButton& button, bool on, glm::vec2 min, glm::vec2 max, float alpha);
    void DrawPanel(const Color& color, glm::vec2 min, glm::vec2 max, float alpha);
    // A plain rectangle; an opaque one is remembered with the part the clip leaves of it.
    void FillRect(const Color& color, glm::vec2 min, glm::vec2 max, float alpha);
    void DrawShade(const Color& color, glm::vec2 min, glm::vec2 max, float alpha);
    void DrawDock(const Color& color, glm::vec2 min, glm::vec2 max, float alpha);
    void DrawBar(const Color& color, glm::vec2 min, glm::vec2 max, float alpha, bool glow);
    void DrawOfflineIcon(const Color& color, glm::vec2 min, glm::vec2 max, float alpha);
    void DrawSlider(const engine::WidgetSlider& slider, glm::vec2 min, glm::vec2 max, float alpha);
};

HudRenderer::HudRenderer() : _impl(std::make_unique<Impl>()) {}
HudRenderer::~HudRenderer() = default;

bool HudRenderer::Init(std::string& error) {
    Impl& m = *_impl;
    // A missing file would abort inside the font loader, so every path is checked first.
    m.regularPath = FileExists(PlayRegular) ? PlayRegular : FileExists(DejaVuRegular) ? DejaVuRegular : "";
    m.boldPath = FileExists(PlayBold) ? PlayBold : m.regularPath;
    m.fallbackPath = FileExists(DejaVuRegular) ? DejaVuRegular : "";
    m.fallbackBoldPath = FileExists(DejaVuBold) ? DejaVuBold : m.fallbackPath;
    m.Bake(0.5f);
    m.UploadAtlas();
    if (m.regularPath.empty()) {
        error = std::string("no interface font: neither ") + PlayRegular + " nor " + DejaVuRegular +
                " exists (install fonts-play and fonts-dejavu-core); using the built-in font";
        return false;
    }
    if (m.regularPath != PlayRegular) {
        error = std::string("the Play font is missing (") + PlayRegular + "); using DejaVu Sans";
        return false;
    }
    return true;
}

void HudRenderer::Impl::UploadAtlas() {
    ImFontAtlas& atlas = *ImGui::GetIO().Fonts;
    unsigned char* pixels = nullptr;
    int width = 0, height = 0;
    atlas.GetTexDataAsAlpha8(&pixels, &width, &height);
    if (!atlasTexture) glGenTextures(1, &atlasTexture);
    GLint lastTexture = 0;
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &lastTexture);
    glBindTexture(GL_TEXTURE_2D, atlasTexture);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    const GLint swizzle[4] = {GL_ONE, GL_ONE, GL_ONE, GL_RED};
    glTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_SWIZZLE_RGBA, swizzle);
    glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_R8, width, height, 0, GL_RED, GL_UNSIGNED_BYTE, pixels);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
    glBindTexture(GL_TEXTURE_2D, static_cast<GLuint>(lastTexture));
    atlas.SetTexID(reinterpret_cast<ImTextureID>(static_cast<intptr_t>(atlasTexture)));
    // The glyphs' places stay; the pixels live in the texture now, and the font files are only needed
    // for the next bake, which reads them again.
    atlas.ClearTexData();
    atlas.ClearInputData();
    fontFiles.clear();
}

void HudRenderer::Release() {
    if (_impl->atlasTexture) glDeleteTextures(1, &_impl->atlasTexture);
    _impl->atlasTexture = 0;
}

void HudRenderer::Impl::Bake(float canvasScale) {
    ImFontAtlas& atlas = *ImGui::GetIO().Fonts;
    atlas.Clear();
    // The atlas is as tall as its glyphs need, not rounded up to a power of two.
    atlas.Flags |= ImFontAtlasFlags_NoPowerOfTwoHeight;
    fonts.clear();
    fontFiles.clear();
    bakedScale = canvasScale;
    layouts.clear();  // measured with the old fonts
    if (regularPath.empty()) {
        ImFont* builtIn = atlas.AddFontDefault();
        for (float size : BakedCanvasSizes) fonts.push_back({size, builtIn, builtIn});
        return;
    }
    // The file's bytes, read on first use; null when it cannot be read.
    auto file = [&](const std::string& path) -> std::vector<char>* {
        auto found = fontFiles.find(path);
        if (found == fontFiles.end()) {
            std::ifstream in(path, std::ios::binary);
            found = fontFiles.emplace(path, std::vector<char>(std::istreambuf_iterator<char>(in), {})).first;
        }
        return found->second.empty() ? nullptr : &found->second;
    };
    auto add = [&](const std::string& path, const std::string& fallback, float pixels) -> ImFont* {
        std::vector<char>* data = file(path);
        if (!data) return nullptr;
        ImFontConfig config;
        config.SizePixels = pixels;
        config.FontDataOwnedByAtlas = false;
        // Small sizes gain most from horizontal oversampling; large ones are crisp without it.
        config.OversampleH = pixels < 40 ? 3 : pixels < 80 ? 2 : 1;
        config.OversampleV = 1;
        ImFont* font = atlas.AddFontFromMemoryTTF(data->data(), static_cast<int>(data->size()), pixels, &config, TextRanges);
        std::vector<char>* more = fallback.empty() || fallback == path ? nullptr : file(fallback);
        if (font && more) {
            ImFontConfig merge;
            merge.MergeMode = true;
            merge.FontDataOwnedByAtlas = false;
            merge.OversampleH = config.OversampleH;
            merge.OversampleV = 1;
            atlas.AddFontFromMemoryTTF(more->data(), static_cast<int>(more->size()), pixels, &merge, FallbackRanges);
        }
        return font;
    };
    for (float size : BakedCanvasSizes) {
        const float pixels = std::clamp(std::round(size * canvasScale), 8.0f, MaxBakedPixels);
        BakedFont baked;
        baked.canvasSize = size;
        baked.bold = add(boldPath, fallbackBoldPath, pixels);
        // The regular cut only serves texts below BoldFromCanvasSize, and a text picks the smallest bake
        // at least its size: a bake above the first one past that limit never shows regular text, so
        // the atlas's biggest glyphs are baked bold only.
        const bool regularUsed = fonts.empty() || fonts.back().canvasSize < BoldFromCanvasSize;
        baked.regular = regularUsed ? add(regularPath, fallbackPath, pixels) : baked.bold;
        if (!baked.bold) baked.bold = baked.regular;
        if (!baked.regular || !baked.bold) {
            // A font file that vanished since Init: the built-in font keeps the HUD readable.
            ImFont* builtIn = atlas.AddFontDefault();
            if (!baked.regular) baked.regular = builtIn;
            if (!baked.bold) baked.bold = builtIn;
        }
        fonts.push_back(baked);
    }
}

void HudRenderer::PrepareFrame(float pointsPerUnit) {
    Impl& m = *_impl;
    const float scale = pointsPerUnit;
    if (!(scale > 0)) return;
    const float ratio = scale > m.bakedScale ? scale / m.bakedScale : m.bakedScale / scale;
    if (ratio < RebakeRatio) return;
    m.Bake(scale);
    m.UploadAtlas();
}

const BakedFont& HudRenderer::Impl::Pick(float canvasSize) const {
    for (const BakedFont& f : fonts)
        if (f.canvasSize >= canvasSize) return f;
    return fonts.back();
}

void HudRenderer::SetDrawOffset(const engine::Widget* widget, glm::vec2 offset) {
    Impl& m = *_impl;
    const glm::vec2 next = widget ? offset : glm::vec2(0, 0);
    // The next Draw is frame + 1.
    if (widget && (widget != m.offsetWidget || next != m.offset)) m.offsetMoved = m.frame + 1;
    m.offsetWidget = widget;
    m.offset = next;
}

void HudRenderer::Draw(const engine::Widget& root, const Viewport& viewport, float pointsPerUnit, glm::vec2 pointer,
                       double realTime) {
    Impl& m = *_impl;
    if (viewport.width <= 0 || viewport.height <= 0 || !(pointsPerUnit > 0)) return;
    ++m.frame;
    m.list = ImGui::GetBackgroundDrawList();
    m.origin = glm::vec2(viewport.x, viewport.y);
    m.scale = pointsPerUnit;
    m.pointer = pointer;
    m.time = realTime;
    m.opaque.clear();
    const ImVec2 clipMin(static_cast<float>(viewport.x), static_cast<float>(viewport.y));
    const ImVec2 clipMax(static_cast<float>(viewport.x + viewport.width), static_cast<float>(viewport.y + viewport.height));
    m.list->PushClipRect(clipMin, clipMax, true);
    ImGui::GetForegroundDrawList()->PushClipRect(clipMin, clipMax, true);
    m.liveSpans.clear();
    m.DrawWidget(root, glm::vec2(0, 0), 1.0f);
    ImGui::GetForegroundDrawList()->PopClipRect();
    m.list->PopClipRect();
    // Texts that left the tree take their layouts with them after a while.
    if (m.frame % 600 == 0) {
        std::erase_if(m.layouts, [&](const auto& entry) { return m.frame - entry.second.lastUsed > 600; });
        std::erase_if(m.looks, [&](const auto& entry) { return m.frame - entry.second.lastUsed > 600; });
    }
}

const std::vector<CoverRect>& HudRenderer::OpaqueRects() const { return _impl->opaque; }

const std::vector<LiveSpan>& HudRenderer::LiveSpans() const { return _impl->liveSpans; }

void HudRenderer::DrawFloatingTexts(const game::UIInfoController& info, const Viewport& viewport) {
    Impl& m = *_impl;
    if (viewport.width <= 0 || viewport.height <= 0 || m.fonts.empty()) return;
    // They move on every frame: the live list, drawn over the cached one.
    ImDrawList* list = ImGui::GetForegroundDrawList();
    const glm::vec2 origin(viewport.x, viewport.y);
    const float scale = viewport.width / Widget::CanvasWidth;
    list->PushClipRect(ImVec2(origin.x, origin.y), ImVec2(origin.x + viewport.width, origin.y + viewport.height), true);
    // Later texts on top; each centred on its canvas position, with a soft shadow so it reads on any sky.
    for (const game::UIDamageText* t : info.ActiveTexts()) {
        if (!t->text.enabled || t->text.value.empty()) continue;
        const float canvasSize = static_cast<float>(t->text.fontSize);
        const float pixelSize = canvasSize * scale;
        if (pixelSize < 1) continue;
        const ImFont* font = m.Pick(canvasSize).bold;
        const char* begin = t->text.value.data();
        const char* end = begin + t->text.value.size();
        const ImVec2 size = font->CalcTextSizeA(pixelSize, FLT_MAX, 0.0f, begin, end);
        const glm::vec2 centre = origin + info.CanvasPosition(*t) * scale;
        const ImVec2 at(centre.x - size.x / 2, centre.y - size.y / 2);
        const float shadow = std::max(1.0f, pixelSize * 0.05f);
        list->AddText(font, pixelSize, ImVec2(at.x + shadow, at.y + shadow), Col(Color{0, 0, 0, 1}, t->text.color.a * 0.7f), begin, end);
        list->AddText(font, pixelSize, at, Col(t->text.color), begin, end);
    }
    list->PopClipRect();
}

void HudRenderer::Impl::DrawWidget(const Widget& w, glm::vec2 parentOrigin, float groupAlpha) {
    if (!w.visible) return;
    Look& look = looks[w.Id()];
    look.lastUsed = frame;
    // The subtree that follows the enemy, while it travels, and one that changed within the last
    // LiveFrames is likely to again (a counter, a pulse): both go to the live list. Once the enemy
    // holds its place its ring is as still as the rest of the HUD.
    const bool moving = &w == offsetWidget && offsetMoved && frame - offsetMoved < LiveFrames;
    const bool goesLive = moving || (look.changed && frame - look.changed < LiveFrames);
    ImDrawList* const liveList = ImGui::GetForegroundDrawList();
    if (goesLive && list != liveList) {
        DrawLive([&] { DrawWidget(w, parentOrigin, groupAlpha); });
        return;
    }
    const int firstVertex = list->VtxBuffer.Size;
    glm::vec2 topLeft = parentOrigin + glm::vec2(w.rect.x, w.rect.y);
    if (&w == offsetWidget) topLeft += offset;
    const glm::vec2 size(w.rect.width, w.rect.height);
    const glm::vec2 min = ToWindow(topLeft), max = ToWindow(topLeft + size);
    const float alpha = groupAlpha * std::clamp(w.alpha, 0.0f, 1.0f);
    glm::vec2 childOrigin = topLeft;

    switch (w.Kind()) {
        case WidgetKind::Text:
            if (alpha > 0.002f) DrawText(static_cast<const engine::WidgetText&>(w), min, max, alpha);
            break;
        case WidgetKind::Image:
            if (alpha > 0.002f) DrawImage(static_cast<const engine::WidgetImage&>(w), min, max, alpha);
            break;
        case WidgetKind::Button:
        case WidgetKind::Toggle: {
            const auto& button = static_cast<const engine::WidgetButton&>(w);
            const bool on = w.Kind() == WidgetKind::Toggle && static_cast<const engine::WidgetToggle&>(w).IsOn();
            if (alpha > 0.002f) DrawButtonFace(button, on, min, max, alpha);
            // A pressed button's label sinks a little with it.
            if (button.IsPressed()) childOrigin.y += 4;
            break;
        }
        case WidgetKind::Slider:
            if (alpha > 0.002f) DrawSlider(static_cast<const engine::WidgetSlider&>(w), min, max, alpha);
            break;
        case WidgetKind::ScrollArea:
            childOrigin -= static_cast<const engine::WidgetScrollArea&>(w).ContentOffset();
            break;
        case WidgetKind::Panel:
        case WidgetKind::AlphaGroup:
            break;
    }

    // What the widget drew itself (positions, texture coordinates, colours), against its last frame.
    const uint64_t hash = HashVertices(*list, firstVertex, 1469598103934665603ull);
    if (look.seen && hash != look.hash) look.changed = frame;
    look.seen = true;
    look.hash = hash;
    if (w.Kind() == WidgetKind::Image && alpha > 0.002f) {
        const auto& image = static_cast<const engine::WidgetImage&>(w);
        if (image.sprite == "RingBack") DrawRingTicks(w, min, max, image.color, alpha, image.rotation);
    }

    const float childAlpha = w.Kind() == WidgetKind::AlphaGroup ? groupAlpha * std::clamp(w.alpha, 0.0f, 1.0f) : groupAlpha;
    if (childAlpha <= 0.002f || w.ChildCount() == 0) return;
    const bool clip = w.Kind() == WidgetKind::ScrollArea;
    if (clip) list->PushClipRect(V(min), V(max), true);
    // A group shrunk to fit the canvas draws its subtree in its own units: every size below follows.
    const glm::vec2 savedOrigin = origin;
    const float savedScale = scale;
    if (w.childScale != 1) {
        origin = ToWindow(topLeft);
        scale *= w.childScale;
        childOrigin -= topLeft;
    }
    for (size_t i = 0; i < w.ChildCount(); ++i) DrawWidget(*w.Child(i), childOrigin, childAlpha);
    origin = savedOrigin;
    scale = savedScale;
    if (clip) {
        list->PopClipRect();
        const auto& area = static_cast<const engine::WidgetScrollArea&>(w);
        // A thin scroll indicator when the content is taller than the area.
        if (area.contentSize.y > w.rect.height && w.rect.height > 0) {
            const float visible = w.rect.height / area.contentSize.y;
            const float along = area.MaxOffset().y > 0 ? area.ContentOffset().y / area.MaxOffset().y : 0;
            const float trackHeight = max.y - min.y;
            const float thumb = std::max(trackHeight * visible, 24 * scale);
            const float top = min.y + (trackHeight - thumb) * along;
            list->AddRectFilled(ImVec2(max.x - 8 * scale, top), ImVec2(max.x - 2 * scale, top + thumb), Col(Accent, 0.5f * childAlpha),
                                3 * scale);
        }
    }
}

// Texts.

const TextLayout& HudRenderer::Impl::Layout(const engine::WidgetText& text, const ImFont* font, float pixelSize, float boxWidth, bool wrap) {
    TextLayout& layout = layouts[text.Id()];
    layout.lastUsed = frame;
    const float wrapWidth = wrap ? boxWidth : 0;
    if (layout.font == font && layout.revision == text.Revision() && layout.pixelSize == pixelSize && layout.boxWidth == wrapWidth &&
        !layout.lines.empty())
        return layout;
    layout.font = font;
    layout.revision = text.Revision();
    layout.pixelSize = pixelSize;
    layout.boxWidth = wrapWidth;
    layout.lines.assign(1, Line{});

    auto measure = [&](std::string_view s) {
        return s.empty() ? 0.0f : font->CalcTextSizeA(pixelSize, FLT_MAX, 0.0f, s.data(), s.data() + s.size()).x;
    };
    // Adjacent pieces of one colour become one segment, so a line costs few draw calls.
    auto emit = [&](std::string_view s, const std::optional<Color>& color, float width) {
        Line& line = layout.lines.back();
        if (!line.segments.empty() && line.segments.back().color == color) {
            line.segments.back().text.append(s);
            line.segments.back().width += width;
        } else {
            line.segments.push_back(Segment{std::string(s), color, line.width, width});
        }
        line.width += width;
    };
    auto newLine = [&] { layout.lines.emplace_back(); };

    struct Space {
        std::string_view text;
        const std::optional<Color>* color;
        float width;
    };
    std::vector<Space> spaces;  // waiting for the next word: dropped at a line's end
    for (const engine::TextRun& run : text.Runs()) {
        std::string_view s = run.text;
        size_t i = 0;
        while (i < s.size()) {
            if (s[i] == '\n') {
                spaces.clear();
                newLine();
                ++i;
                continue;
            }
            if (s[i] == ' ' || s[i] == '\t') {
                size_t end = s.find_first_not_of(" \t", i);
                if (end == std::string_view::npos) end = s.size();
                std::string_view piece = s.substr(i, end - i);
                spaces.push_back({piece, &run.color, measure(piece)});
                i = end;
                continue;
            }
            size_t end = s.find_first_of(" \t\n", i);
            if (end == std::string_view::npos) end = s.size();
            std::string_view word = s.substr(i, end - i);
            i = end;
            float spaceWidth = 0;
            for (const Space& sp : spaces) spaceWidth += sp.width;
            const float wordWidth = measure(word);
            Line* line = &layout.lines.back();
            if (wrapWidth > 0 && !line->segments.empty() && line->width + spaceWidth + wordWidth > wrapWidth) {
                newLine();
                spaces.clear();
            } else {
                for (const Space& sp : spaces) emit(sp.text, *sp.color, sp.width);
                spaces.clear();
            }
            line = &layout.lines.back();
            if (wrapWidth > 0 && line->width + wordWidth > wrapWidth) {
                // A word longer than the box is broken between characters.
                size_t start = 0;
                while (start < word.size()) {
                    size_t cut = start;
                    float width = 0;
                    while (cut < word.size()) {
                        const size_t next = std::min(word.size(), cut + Utf8Length(static_cast<unsigned char>(word[cut])));
                        const float w = measure(word.substr(start, next - start));
                        if (cut > start && layout.lines.back().width + w > wrapWidth) break;
                        width = w;
                        cut = next;
                    }
                    emit(word.substr(start, cut - start), run.color, width);
                    start = cut;
                    if (start < word.size()) newLine();
                }
            } else {
                emit(word, run.color, wordWidth);
            }
        }
    }
    return layout;
}

void HudRenderer::Impl::DrawText(const engine::WidgetText& t, glm::vec2 min, glm::vec2 max, float alpha) {
    if (t.Text().empty() || fonts.empty()) return;
    // The label's own fitting: a long text (a language's longer wording) is drawn smaller or wrapped.
    const engine::TextFit& fit = t.Fit();
    const float pixelSize = fit.fontSize * scale;
    if (pixelSize < 1) return;
    // In a shrunk group the bake for the size on screen, not the size in the layout.
    const BakedFont& baked = Pick(bakedScale > 0 ? pixelSize / bakedScale : fit.fontSize);
    const ImFont* font = fit.fontSize >= BoldFromCanvasSize ? baked.bold : baked.regular;
    const TextLayout& layout = Layout(t, font, pixelSize, max.x - min.x, fit.wrap);
    const float lineHeight = pixelSize * 1.12f;
    const float blockHeight = lineHeight * static_cast<float>(layout.lines.size());
    float y = min.y + ((max.y - min.y) - blockHeight) * 0.5f + (lineHeight - pixelSize) * 0.5f;
    // A soft shadow keeps light text readable over bright ships and nebulae.
    const float shadow = std::max(1.0f, pixelSize * 0.05f);
    for (const Line& line : layout.lines) {
        float x = min.x;
        if (t.align == engine::TextAlign::Center) x = min.x + ((max.x - min.x) - line.width) * 0.5f;
        else if (t.align == engine::TextAlign::Right) x = max.x - line.width;
        x = std::round(x);
        const float ly = std::round(y);
        for (const Segment& seg : line.segments) {
            const Color c = seg.color.value_or(t.color);
            const char* begin = seg.text.data();
            const char* end = begin + seg.text.size();
            list->AddText(font, pixelSize, ImVec2(x + seg.x + shadow, ly + shadow), Col(Color{0, 0, 0, c.a}, alpha * 0.6f), begin, end);
            list->AddText(font, pixelSize, ImVec2(x + seg.x, ly), Col(c, alpha), begin, end);
        }
        y += lineHeight;
    }
}

// Pictures.

void HudRenderer::Impl::DrawImage(const engine::WidgetImage& image, glm::vec2 min, glm::vec2 max, float alpha) {
    if (image.sprite == "RingBack") {
        // Its ticks are drawn after it, on their own (DrawRingTicks).
        DrawRingBack(min, max, image.color, alpha, image.rotation, false);
        return;
    }
    DrawSprite(image.sprite, image.color, min, max, alpha, image.FillAmount(), image.fillMethod, image.fillClockwise);
}

void HudRenderer::Impl::DrawSprite(std::string_view sprite, const Color& color, glm::vec2 min, glm::vec2 max, float alpha, float fill,
                                   engine::FillMethod method, bool clockwise) {
    using engine::FillMethod;
    if (sprite == "Ring" || sprite == "RingBack" || method == FillMethod::Radial) {
        if (sprite == "RingBack") DrawRingBack(min, max, color, alpha, 0, true);
        else DrawRing(min, max, color, alpha, method == FillMethod::None ? 1.0f : fill, clockwise, method == FillMethod::Radial);
        return;
    }
    // Bars fill from the left or from the bottom.
    const bool partial = method == FillMethod::Horizontal || method == FillMethod::Vertical;
    if (partial) {
        if (fill <= 0) return;
        glm::vec2 clipMin = min, clipMax = max;
        if (method == FillMethod::Horizontal) clipMax.x = min.x + (max.x - min.x) * fill;
        else clipMin.y = max.y - (max.y - min.y) * fill;
        list->PushClipRect(V(clipMin), V(clipMax), true);
    }
    if (sprite.empty()) {
        FillRect(color, min, max, alpha);
    } else if (sprite == "Shade") {
        DrawShade(color, min, max, alpha);
    } else if (sprite == "Dock") {
        DrawDock(color, min, max, alpha);
    } else if (sprite == "Panel") {
        DrawPanel(color, min, max, alpha);
    } else if (sprite == "Bar") {
        DrawBar(color, min, max, alpha, false);
    } else if (sprite == "OfflineIcon") {
        DrawOfflineIcon(color, min, max, alpha);
    } else if (sprite == "Button") {
        DrawBar(IsWhite(color) ? Accent : color, min, max, alpha * 0.6f, false);
    } else if (sprite.starts_with("TexturesPack/Allies/Ally") || sprite == "TexturesPack/Player") {
        DrawShipBadge(sprite, min, max, alpha);
    } else if (sprite.starts_with(SkillSpritePrefix)) {
        DrawSkillIcon(sprite, min, max, alpha);
    } else if (sprite.starts_with(RelicSpritePrefix)) {
        DrawRelicIcon(sprite, min, max, alpha);
    } else if (sprite.starts_with(PowerUpSpritePrefix)) {
        DrawPowerUpIcon(list, sprite, color, min, max, alpha, scale);
    } else if (sprite.starts_with(BonusSpritePrefix)) {
        DrawBonusIcon(list, sprite, color, min, max, alpha, scale);
    } else if (sprite == "PowerUpGlow") {
        DrawPowerUpGlow(list, color, min, max, alpha);
    } else if (DrawAchievementPicture(list, sprite, min, max, alpha)) {
    } else if (DrawBonusPicture(list, sprite, color, min, max, alpha, scale)) {
        // the daily bonus and the diamond shop
    } else {
        // A sprite this front end does not know yet: a tinted plate, so the layout still reads.
        list->AddRectFilled(V(min), V(max), Col(color, alpha * 0.8f), 10 * scale);
    }
    if (partial) list->PopClipRect();
}

void HudRenderer::Impl::DrawRing(glm::vec2 min, glm::vec2 max, const Color& color, float alpha, float fill, bool clockwise, bool radial) {
    const glm::vec2 center = (min + max) * 0.5f;
    const float outer = std::min(max.x - min.x, max.y - min.y) * 0.5f;
    if (outer < 2) return;
    const float thickness = std::max(2.0f, outer * 0.055f + 3 * scale);
    const float radius = outer - thickness * 1.1f;
    fill = std::clamp(fill, 0.0f, 1.0f);
    if (fill <= 0.001f) return;
    const Color bright = Mix(color, Color{1, 1, 1, color.a}, 0.55f);
    if (fill >= 0.999f || !radial) {
        list->AddCircle(V(center), radius, Col(color, alpha * 0.22f), 0, thickness * 2.2f);
        list->AddCircle(V(center), radius, Col(color, alpha), 0, thickness);
        list->AddCircle(V(center), radius, Col(bright, alpha * 0.75f), 0, std::max(1.0f, thickness * 0.28f));
        return;
    }
    constexpr float Top = -Pi * 0.5f;
    const float sweep = 2 * Pi * fill * (clockwise ? 1.0f : -1.0f);
    const int segments = std::max(6, static_cast<int>(std::ceil(std::fabs(sweep) * radius / 6.0f)));
    auto arc = [&](float width, ImU32 col) {
        list->PathArcTo(V(center), radius, Top, Top + sweep, segments);
        list->PathStroke(col, 0, width);
    };
    arc(thickness * 2.2f, Col(color, alpha * 0.22f));
    arc(thickness, Col(color, alpha));
    arc(std::max(1.0f, thickness * 0.28f), Col(bright, alpha * 0.75f));
    // A bright head where the ring ends, like a tracer.
    const glm::vec2 head = center + glm::vec2(std::cos(Top + sweep), std::sin(Top + sweep)) * radius;
    list->AddCircleFilled(V(head), thickness * 0.95f, Col(color, alpha * 0.35f), 16);
    list->AddCircleFilled(V(head), thickness * 0.6f, Col(bright, alpha), 16);
}

void HudRenderer::Impl::DrawRingBack(glm::vec2 min, glm::vec2 max, const Color& color, float alpha, float rotationDegrees, bool withTicks) {
    const glm::vec2 center = (min + max) * 0.5f;
    const float outer = std::min(max.x - min.x, max.y - min.y) * 0.5f;
    if (outer < 2) return;
    const float thickness = std::max(2.0f, outer * 0.055f + 3 * scale);
    const float radius = outer - thickness * 1.1f;
    // The track the fill runs in, a fine inner guide and a scale of ticks turned by the ring's rotation.
    list->AddCircle(V(center), radius, Col(color, alpha), 0, thickness);
    list->AddCircle(V(center), radius - thickness * 1.5f, Col(color, alpha * 0.8f), 0, std::max(1.0f, scale * 2));
    if (withTicks) DrawTicks(min, max, color, alpha, rotationDegrees, 0, RingTicks(min, max));
}

int HudRenderer::Impl::RingTicks(glm::vec2 min, glm::vec2 max) const {
    return std::min(max.x - min.x, max.y - min.y) * 0.5f > 120 * scale ? 72 : 36;
}

void HudRenderer::Impl::DrawRingTicks(const Widget& w, glm::vec2 min, glm::vec2 max, const Color& color, float alpha, float rotationDegrees) {
    if (std::min(max.x - min.x, max.y - min.y) * 0.5f < 2) return;
    // The ticks turn on every frame while the rest of the ring holds still, so they have a look of
    // their own and go live without it: in arcs of a few ticks, each a span of its own, so that only
    // the pixels near the ticks are drawn straight and the ring's circles come from the picture.
    Look& look = looks[w.Id() ^ 0x9E3779B97F4A7C15ull];
    look.lastUsed = frame;
    ImDrawList* const liveList = ImGui::GetForegroundDrawList();
    const bool live = list != liveList && look.changed && frame - look.changed < LiveFrames;
    constexpr int TicksAnArc = 6;
    const int ticks = RingTicks(min, max);
    uint64_t hash = 1469598103934665603ull;
    for (int first = 0; first < ticks; first += TicksAnArc) {
        const int end = std::min(ticks, first + TicksAnArc);
        ImDrawList* const target = live ? liveList : list;
        const int firstVertex = target->VtxBuffer.Size;
        if (live) DrawLive([&] { DrawTicks(min, max, color, alpha, rotationDegrees, first, end); });
        else DrawTicks(min, max, color, alpha, rotationDegrees, first, end);
        hash = HashVertices(*target, firstVertex, hash);
    }
    if (look.seen && hash != look.hash) look.changed = frame;
    look.seen = true;
    look.hash = hash;
}

void HudRenderer::Impl::DrawTicks(glm::vec2 min, glm::vec2 max, const Color& color, float alpha, float rotationDegrees, int first, int end) {
    const glm::vec2 center = (min + max) * 0.5f;
    const float outer = std::min(max.x - min.x, max.y - min.y) * 0.5f;
    const float thickness = std::max(2.0f, outer * 0.055f + 3 * scale);
    const float radius = outer - thickness * 1.1f;
    const int ticks = RingTicks(min, max);
    const float turn = rotationDegrees * Pi / 180.0f;
    const ImU32 tickColor = Col(color, alpha * 1.4f);
    for (int i = first; i < end; ++i) {
        const float a = turn + 2 * Pi * static_cast<float>(i) / static_cast<float>(ticks);
        const bool major = i % 6 == 0;
        const float r0 = radius - thickness * (major ? 1.9f : 1.8f) - scale * 2;
        const float r1 = radius - thickness * (major ? 2.9f : 2.3f) - scale * 2;
        const glm::vec2 dir(std::cos(a), std::sin(a));
        list->AddLine(V(center + dir * r0), V(center + dir * r1), tickColor, std::max(1.0f, scale * (major ? 3.0f : 1.6f)));
    }
}

void HudRenderer::Impl::DrawButtonFace(const engine::WidgetButton& button, bool on, glm::vec2 min, glm::vec2 max, float alpha) {
    const bool interactive = button.Interactive();
    const bool pressed = button.IsPressed() || on;
    const engine::Rect r = button.CanvasRect();
    const bool hover = interactive && !button.IsPressed() && r.Contains(pointer);
    Color accent = IsWhite(button.color) ? Accent : button.color;
    if (!interactive) accent = Disabled;
    accent.a = 1;
    const float rounding = std::min(max.y - min.y, max.x - min.x) * 0.22f;
    if (button.sprite.empty()) {
        list->AddRectFilled(V(min), V(max), Col(pressed ? Mix(button.color, Color{1, 1, 1, 1}, 0.25f) : button.color, alpha), rounding);
        return;
    }
    const float line = std::max(1.0f, 3 * scale);
    if (hover || pressed) list->AddRect(V(min - glm::vec2(line)), V(max + glm::vec2(line)), Col(accent, alpha * 0.25f), rounding + line, 0, line * 3);
    const Color base = Mix(Navy, accent, pressed ? 0.42f : hover ? 0.3f : 0.2f);
    list->AddRectFilled(V(min), V(max), Col(WithAlpha(base, 0.92f), alpha), rounding);
    // The upper half catches light.
    const glm::vec2 mid(max.x, min.y + (max.y - min.y) * 0.5f);
    list->AddRectFilled(V(min + glm::vec2(line)), V(mid - glm::vec2(line, 0)), Col(accent, alpha * (pressed ? 0.12f : 0.09f)),
                        std::max(0.0f, rounding - line), ImDrawFlags_RoundCornersTop);
    list->AddRect(V(min), V(max), Col(accent, alpha * (hover ? 1.0f : 0.85f)), rounding, 0, line);
    // Short bright strokes on the top and bottom edges, a touch of ship console.
    const float w = max.x - min.x;
    const float dash = w * 0.18f;
    list->AddLine(ImVec2(min.x + w * 0.5f - dash, min.y + line * 0.5f), ImVec2(min.x + w * 0.5f + dash, min.y + line * 0.5f),
                  Col(Mix(accent, Color{1, 1, 1, 1}, 0.6f), alpha), line * 1.6f);
    list->AddLine(ImVec2(min.x + w * 0.5f - dash * 0.5f, max.y - line * 0.5f), ImVec2(min.x + w * 0.5f + dash * 0.5f, max.y - line * 0.5f),
                  Col(accent, alpha * 0.9f), line * 1.2f);
}

void HudRenderer::Impl::FillRect(const Color& color, glm::vec2 min, glm::vec2 max, float alpha) {
    const ImU32 col = Col(color, alpha);
    const ImVec2 clipMin = list->GetClipRectMin(), clipMax = list->GetClipRectMax();
    // Cut to its clip with a margin past any pixel the clip's scissor can reach: the tutorial's mask
    // reaches far past the window, and a rasteriser pays for clipping such triangles. The pixels stay
    // as they were (one colour, no rounded corners).
    constexpr float Margin = 4;
    const ImVec2 drawMin(std::max(min.x, clipMin.x - Margin), std::max(min.y, clipMin.y - Margin));
    const ImVec2 drawMax(std::min(max.x, clipMax.x + Margin), std::min(max.y, clipMax.y + Margin));
    if (drawMin.x < drawMax.x && drawMin.y < drawMax.y) list->AddRectFilled(drawMin, drawMax, col);
    if ((col >> IM_COL32_A_SHIFT & 0xFF) != 0xFF) return;
    const CoverRect shown{std::max(min.x, clipMin.x), std::max(min.y, clipMin.y), std::min(max.x, clipMax.x), std::min(max.y, clipMax.y)};
    if (shown.minX < shown.maxX && shown.minY < shown.maxY) opaque.push_back(shown);
}

void HudRenderer::Impl::DrawPanel(const Color& color, glm::vec2 min, glm::vec2 max, float alpha) {
    const Color tint = IsWhite(color) ? Color{1, 1, 1, color.a} : color;
    // Opaque: the bright ships and their glows would otherwise show through a page over them.
    const Color fill{Navy.r * tint.r + 0.01f, Navy.g * tint.g + 0.02f, Navy.b * tint.b + 0.04f, tint.a};
    const float rounding = 28 * scale;
    const float line = std::max(1.0f, 3 * scale);
    list->AddRect(V(min - glm::vec2(line * 2)), V(max + glm::vec2(line * 2)), Col(Accent, alpha * 0.18f), rounding + line * 2, 0, line * 4);
    list->AddRectFilled(V(min), V(max), Col(fill, alpha), rounding);
    // A faint wash of the accent at the top.
    list->AddRectFilledMultiColor(V(min + glm::vec2(rounding * 0.5f, line)), ImVec2(max.x - rounding * 0.5f, min.y + (max.y - min.y) * 0.35f),
                                  Col(Accent, alpha * 0.10f), Col(Accent, alpha * 0.10f), Col(Accent, 0), Col(Accent, 0));
    list->AddRect(V(min), V(max), Col(Accent, alpha * 0.9f), rounding, 0, line);
    const float inset = 12 * scale;
    list->AddRect(V(min + glm::vec2(inset)), V(max - glm::vec2(inset)), Col(Accent, alpha * 0.22f), std::max(0.0f, rounding - inset), 0,
                  std::max(1.0f, scale * 1.5f));
    // Corner brackets just outside the frame.
    const float arm = std::min(64 * scale, (max.x - min.x) * 0.2f);
    const float gap = 8 * scale;
    const ImU32 bright = Col(Mix(Accent, Color{1, 1, 1, 1}, 0.4f), alpha);
    const float thick = std::max(1.5f, 5 * scale);
    auto bracket = [&](glm::vec2 corner, glm::vec2 dir) {
        list->AddLine(V(corner), V(corner + glm::vec2(dir.x * arm, 0)), bright, thick);
        list->AddLine(V(corner), V(corner + glm::vec2(0, dir.y * arm)), bright, thick);
    };
    bracket(min - glm::vec2(gap), glm::vec2(1, 1));
    bracket(glm::vec2(max.x + gap, min.y - gap), glm::vec2(-1, 1));
    bracket(glm::vec2(min.x - gap, max.y + gap), glm::vec2(1, -1));
    bracket(max + glm::vec2(gap), glm::vec2(-1, -1));
}

void HudRenderer::Impl::DrawShade(const Color& color, glm::vec2 min, glm::vec2 max, float alpha) {
    // A band that darkens the sky behind readouts and fades out towards the play field, edged with a
    // thin lit rule that is brightest in the middle.
    const ImU32 top = Col(color, alpha), bottom = Col(color, alpha * 0.25f);
    list->AddRectFilledMultiColor(V(min), V(max), top, top, bottom, bottom);
    const float line = std::max(1.0f, 2 * scale);
    const float y = max.y - line * 0.5f;
    const float w = max.x - min.x;
    list->AddRectFilledMultiColor(ImVec2(min.x, y - line * 3), ImVec2(max.x, y + line), Col(Accent, 0), Col(Accent, 0),
                                  Col(Accent, alpha * 0.18f), Col(Accent, alpha * 0.18f));
    list->AddLine(ImVec2(min.x, y), ImVec2(max.x, y), Col(Accent, alpha * 0.35f), line);
    list->AddLine(ImVec2(min.x + w * 0.3f, y), ImVec2(min.x + w * 0.7f, y), Col(Accent, alpha * 0.8f), line);
    list->AddLine(ImVec2(min.x + w * 0.44f, y), ImVec2(min.x + w * 0.56f, y), Col(Mix(Accent, Color{1, 1, 1, 1}, 0.6f), alpha), line * 1.5f);
}

void HudRenderer::Impl::DrawDock(const Color& color, glm::vec2 min, glm::vec2 max, float alpha) {
    // The bottom bar: a solid band (the fleet and the pages end above it), with the top bar's lit rule
    // along its upper edge.
    FillRect(color, min, max, alpha);
    const float line = std::max(1.0f, 2 * scale);
    const float y = min.y + line * 0.5f;
    const float w = max.x - min.x;
    list->AddRectFilledMultiColor(ImVec2(min.x, y - line), ImVec2(max.x, y + line * 3), Col(Accent, alpha * 0.18f),
                                  Col(Accent, alpha * 0.18f), Col(Accent, 0), Col(Accent, 0));
    list->AddLine(ImVec2(min.x, y), ImVec2(max.x, y), Col(Accent, alpha * 0.35f), line);
    list->AddLine(ImVec2(min.x + w * 0.3f, y), ImVec2(min.x + w * 0.7f, y), Col(Accent, alpha * 0.8f), line);
}

void HudRenderer::Impl::DrawShipBadge(std::string_view sprite, glm::vec2 min, glm::vec2 max, float alpha) {
    // A ship's picture for its panel: a dark plate with the ship seen from above in its own colours
    // (the allies' hues step round the colour wheel as their ship looks do).
    int index = 0;
    const bool player = sprite == "TexturesPack/Player";
    if (!player) {
        const std::string_view digits = sprite.substr(std::string_view("TexturesPack/Allies/Ally").size());
        for (char c : digits)
            if (c >= '0' && c <= '9') index = index * 10 + (c - '0');
        index = std::max(0, index - 1);
    }
    const float hue = player ? 0.61f : std::fmod(static_cast<float>(index) * 0.137f + 0.55f, 1.0f);
    auto hsv = [](float h, float s, float v) {
        float r, g, b;
        ImGui::ColorConvertHSVtoRGB(h, s, v, r, g, b);
        return Color{r, g, b, 1};
    };
    const Color hull = player ? Color{0.93f, 0.95f, 0.97f, 1} : hsv(hue, 0.25f, 0.92f);
    const Color trim = player ? Color{0.12f, 0.36f, 0.91f, 1} : hsv(hue, 0.75f, 0.78f);
    const Color glow = player ? Color{0.31f, 0.85f, 1, 1} : hsv(std::fmod(hue + 0.08f, 1.0f), 0.65f, 1.0f);
    const float r = 10 * scale;
    list->AddRectFilledMultiColor(V(min), V(max), Col(Color{0.05f, 0.09f, 0.16f, 1}, alpha), Col(Color{0.05f, 0.09f, 0.16f, 1}, alpha),
                                  Col(Color{0.1f, 0.2f, 0.33f, 1}, alpha), Col(Color{0.1f, 0.2f, 0.33f, 1}, alpha));
    list->AddRect(V(min), V(max), Col(glow, alpha * 0.6f), r, 0, std::max(1.0f, 2 * scale));
    const glm::vec2 c = (min + max) * 0.5f;
    const float u = std::min(max.x - min.x, max.y - min.y) * 0.42f;
    const float sweep = 0.25f + 0.05f * static_cast<float>(index % 5);
    // Wings, then the hull over them, the canopy and the engine glow at the tail.
    list->AddTriangleFilled(V(c + glm::vec2(0, -0.1f * u)), V(c + glm::vec2(-1.0f * u, (0.45f + sweep) * u)),
                            V(c + glm::vec2(-0.15f * u, 0.45f * u)), Col(trim, alpha));
    list->AddTriangleFilled(V(c + glm::vec2(0, -0.1f * u)), V(c + glm::vec2(0.15f * u, 0.45f * u)),
                            V(c + glm::vec2(1.0f * u, (0.45f + sweep) * u)), Col(trim, alpha));
    list->AddTriangleFilled(V(c + glm::vec2(0, -1.0f * u)), V(c + glm::vec2(-0.28f * u, 0.75f * u)),
                            V(c + glm::vec2(0.28f * u, 0.75f * u)), Col(hull, alpha));
    list->AddCircleFilled(V(c + glm::vec2(0, -0.2f * u)), 0.12f * u, Col(glow, alpha * 0.9f));
    list->AddCircleFilled(V(c + glm::vec2(0, 0.82f * u)), 0.16f * u, Col(glow, alpha * 0.5f));
    list->AddCircleFilled(V(c + glm::vec2(0, 0.82f * u)), 0.09f * u, Col(Color{1, 1, 1, 1}, alpha * 0.8f));
}

void HudRenderer::Impl::DrawSkillIcon(std::string_view sprite, glm::vec2 min, glm::vec2 max, float alpha) {
    // "TexturesPack/Skills/<kind> <0|1>": a round plate with the kind's symbol, lit in the kind's colour
    // once bought and grey before.
    std::string_view rest = sprite.substr(std::string_view(SkillSpritePrefix).size());
    const bool bought = rest.ends_with(" 1");
    const std::string_view kind = rest.substr(0, rest.find(' '));
    struct Kind {
        std::string_view name;
        Color color;
    };
    static const Kind kinds[] = {
        {"damageMultiplier", {1.0f, 0.45f, 0.2f, 1}},      {"alliesDamageMultiplier", {0.2f, 0.85f, 1.0f, 1}},
        {"alliesTapDamage", {0.45f, 0.75f, 1.0f, 1}},      {"tapMultiplier", {0.75f, 0.45f, 1.0f, 1}},
        {"increaseGold", {1.0f, 0.82f, 0.25f, 1}},         {"tapCriticalChance", {1.0f, 0.3f, 0.45f, 1}},
        {"tapCriticalDamage", {1.0f, 0.55f, 0.2f, 1}},     {"extraGoldChance", {1.0f, 0.9f, 0.45f, 1}},
        {"extraGoldAmount", {0.95f, 0.7f, 0.2f, 1}},
    };
    int which = -1;
    for (int i = 0; i < static_cast<int>(std::size(kinds)); ++i)
        if (kinds[i].name == kind) which = i;
    const Color tint = which < 0 ? Disabled : bought ? kinds[which].color : Mix(Disabled, kinds[which].color, 0.2f);
    const Color light = Mix(tint, Color{1, 1, 1, 1}, bought ? 0.45f : 0.15f);
    const ImU32 ink = Col(light, alpha), soft = Col(tint, alpha * 0.55f);

    const glm::vec2 c = (min + max) * 0.5f;
    const float size = std::min(max.x - min.x, max.y - min.y);
    const float u = size * 0.5f;
    const float line = std::max(1.2f, size * 0.07f);
    list->AddCircleFilled(V(c), u, Col(Mix(Navy, tint, bought ? 0.28f : 0.12f), alpha), 32);
    list->AddCircle(V(c), u - line * 0.5f, Col(tint, alpha * (bought ? 1.0f : 0.6f)), 32, line * 0.7f);
    const float g = u * 0.62f;  // the symbol's half size

    auto star = [&](glm::vec2 at, float outer, float inner, int points, ImU32 col) {
        for (int i = 0; i < points; ++i) {
            const float a0 = -Pi * 0.5f + 2 * Pi * static_cast<float>(i) / static_cast<float>(points);
            const float a1 = a0 + Pi / static_cast<float>(points);
            const float a2 = a0 - Pi / static_cast<float>(points);
            const glm::vec2 tip = at + glm::vec2(std::cos(a0), std::sin(a0)) * outer;
            const glm::vec2 left = at + glm::vec2(std::cos(a2), std::sin(a2)) * inner;
            const glm::vec2 right = at + glm::vec2(std::cos(a1), std::sin(a1)) * inner;
            list->AddTriangleFilled(V(at), V(left), V(tip), col);
            list->AddTriangleFilled(V(at), V(tip), V(right), col);
        }
    };
    auto ship = [&](glm::vec2 at, float s, ImU32 col) {
        list->AddTriangleFilled(V(at + glm::vec2(0, -s)), V(at + glm::vec2(-0.75f * s, 0.8f * s)), V(at + glm::vec2(0.75f * s, 0.8f * s)), col);
    };
    auto coin = [&](glm::vec2 at, float r) {
        list->AddCircleFilled(V(at), r, ink, 24);
        list->AddCircle(V(at), r * 0.68f, Col(Mix(tint, Navy, 0.35f), alpha), 24, std::max(1.0f, r * 0.16f));
    };
    auto ripple = [&](glm::vec2 at, float r) {
        list->AddCircleFilled(V(at), r * 0.3f, ink, 16);
        list->AddCircle(V(at), r * 0.62f, ink, 24, line * 0.8f);
        list->AddCircle(V(at), r, soft, 24, line * 0.6f);
    };
    switch (which) {
        case 0:  // the ship's damage: a burst
            star(c, g, g * 0.42f, 8, ink);
            break;
        case 1:  // the allies' damage: a formation of three
            ship(c + glm::vec2(0, -g * 0.35f), g * 0.45f, ink);
            ship(c + glm::vec2(-g * 0.62f, g * 0.45f), g * 0.38f, soft);
            ship(c + glm::vec2(g * 0.62f, g * 0.45f), g * 0.38f, soft);
            break;
        case 2:  // a share of the allies' damage in every tap: a ship over a tap ripple
            ripple(c + glm::vec2(0, g * 0.3f), g * 0.7f);
            ship(c + glm::vec2(0, -g * 0.55f), g * 0.38f, ink);
            break;
        case 3:  // tap damage: a tap ripple
            ripple(c, g);
            break;
        case 4:  // gold
            coin(c, g * 0.8f);
            break;
        case 5:  // critical chance: a crosshair
            list->AddCircle(V(c), g * 0.72f, ink, 24, line * 0.8f);
            for (int i = 0; i < 4; ++i) {
                const glm::vec2 d(std::cos(Pi * 0.5f * static_cast<float>(i)), std::sin(Pi * 0.5f * static_cast<float>(i)));
                list->AddLine(V(c + d * g * 0.4f), V(c + d * g), ink, line * 0.8f);
            }
            list->AddCircleFilled(V(c), g * 0.14f, ink, 12);
            break;
        case 6: {  // critical damage: a lightning bolt
            const glm::vec2 a = c + glm::vec2(0.25f * g, -g), b = c + glm::vec2(-0.5f * g, 0.15f * g);
            const glm::vec2 m = c + glm::vec2(0.05f * g, 0.05f * g), n = c + glm::vec2(-0.05f * g, -0.1f * g);
            const glm::vec2 e = c + glm::vec2(0.5f * g, -0.1f * g), f = c + glm::vec2(-0.2f * g, g);
            list->AddTriangleFilled(V(a), V(b), V(m), ink);
            list->AddTriangleFilled(V(n), V(e), V(f), ink);
            break;
        }
        case 7:  // extra-gold chance: a coin with a sparkle
            coin(c + glm::vec2(-g * 0.15f, g * 0.15f), g * 0.62f);
            star(c + glm::vec2(g * 0.55f, -g * 0.55f), g * 0.42f, g * 0.1f, 4, Col(Color{1, 1, 1, 1}, alpha * (bought ? 0.95f : 0.5f)));
            break;
        case 8:  // extra-gold amount: a stack of coins
            for (int i = 0; i < 3; ++i) {
                const glm::vec2 at = c + glm::vec2(0, g * (0.55f - 0.45f * static_cast<float>(i)));
                list->AddRectFilled(V(at - glm::vec2(g * 0.75f, g * 0.2f)), V(at + glm::vec2(g * 0.75f, g * 0.2f)), ink, g * 0.2f);
                list->AddRect(V(at - glm::vec2(g * 0.75f, g * 0.2f)), V(at + glm::vec2(g * 0.75f, g * 0.2f)),
                              Col(Mix(tint, Navy, 0.4f), alpha), g * 0.2f, 0, std::max(1.0f, line * 0.4f));
            }
            break;
        default:  // a kind this front end does not know: a plain dot keeps the row of icons even
            list->AddCircleFilled(V(c), g * 0.3f, ink, 16);
            break;
    }
}

void HudRenderer::Impl::DrawRelicIcon(std::string_view sprite, glm::vec2 min, glm::vec2 max, float alpha) {
    // "TexturesPack/Relics/<kind>": a relic's picture. The run's relics sit on a round plate, the
    // power-up relics on a hexagon in their power-up's colour; a symbol names what each changes, and the
    // power-up relics carry a clock arc (a shorter cooldown) or an hourglass (a longer active time).
    static constexpr std::string_view kinds[] = {
        "tapDamage", "goldReward", "criticalChance", "criticalDamage", "extraGoldChance", "extraGoldAmount",
        "relicGoldStage", "enemiesAmount", "autoShooterCooldown", "alliesDamageCooldown", "increaseAlliesSpeedCooldown",
        "increaseCriticalCooldown", "increaseGoldCooldown", "increasePlayerDamageCooldown", "alliesDamageDuration",
        "autoShooterDuration", "increaseAlliesSpeedDuration", "increaseCriticalDuration", "increaseGoldDuration",
        "increasePlayerDamageDuration", "alliesDamage", "relicGoldFromPRG"};
    const std::string_view name = sprite.substr(std::string_view(RelicSpritePrefix).size());
    int kind = -1;
    for (int i = 0; i < static_cast<int>(std::size(kinds)); ++i)
        if (kinds[i] == name) kind = i;

    // The power-up relics: which power-up (0 gun drone, 1 fleet barrage, 2 overdrive, 3 weak spot, 4 gold
    // rush, 5 laser surge) and whether it shortens the cooldown.
    static constexpr int powerUpOf[] = {-1, -1, -1, -1, -1, -1, -1, -1, 0, 1, 2, 3, 4, 5, 1, 0, 2, 3, 4, 5, -1, -1};
    const int powerUp = kind >= 0 ? powerUpOf[kind] : -1;
    const bool cooldown = kind >= 8 && kind <= 13;
    static const Color plainColors[] = {
        {1.0f, 0.45f, 0.25f, 1}, {1.0f, 0.8f, 0.2f, 1},  {1.0f, 0.3f, 0.45f, 1}, {1.0f, 0.6f, 0.15f, 1},
        {0.95f, 0.9f, 0.4f, 1},  {0.9f, 0.65f, 0.2f, 1}, {0.3f, 0.95f, 0.85f, 1}, {0.7f, 0.5f, 1.0f, 1}};
    static const Color powerUpColors[] = {{0.35f, 0.8f, 1.0f, 1}, {1.0f, 0.35f, 0.3f, 1},  {0.45f, 1.0f, 0.5f, 1},
                                          {1.0f, 0.4f, 0.8f, 1},  {1.0f, 0.82f, 0.25f, 1}, {1.0f, 0.55f, 0.2f, 1}};
    Color tint = Disabled;
    if (kind >= 0 && kind < 8) tint = plainColors[kind];
    else if (powerUp >= 0) tint = powerUpColors[powerUp];
    else if (kind == 20) tint = Color{0.25f, 0.7f, 1.0f, 1};
    else if (kind == 21) tint = Color{0.6f, 0.95f, 1.0f, 1};
    const Color light = Mix(tint, Color{1, 1, 1, 1}, 0.45f);
    const ImU32 ink = Col(light, alpha), soft = Col(tint, alpha * 0.6f), dark = Col(Mix(Navy, tint, 0.25f), alpha);

    const glm::vec2 c = (min + max) * 0.5f;
    const float size = std::min(max.x - min.x, max.y - min.y);
    const float u = size * 0.5f;
    const float line = std::max(1.2f, size * 0.05f);
    // The plate.
    if (powerUp >= 0) {
        ImVec2 hex[6];
        for (int i = 0; i < 6; ++i) {
            const float a = Pi / 6 + Pi / 3 * static_cast<float>(i);
            hex[i] = V(c + glm::vec2(std::cos(a), std::sin(a)) * (u * 0.98f));
        }
        list->AddConvexPolyFilled(hex, 6, dark);
        list->AddPolyline(hex, 6, Col(tint, alpha), ImDrawFlags_Closed, line);
    } else {
        list->AddCircleFilled(V(c), u * 0.96f, dark, 40);
        list->AddCircle(V(c), u * 0.96f - line * 0.5f, Col(tint, alpha), 40, line);
        list->AddCircle(V(c), u * 0.8f, Col(tint, alpha * 0.35f), 40, line * 0.5f);
    }
    const float g = u * 0.52f;  // the symbol's half size
    // The symbol sits a little up and left on the power-up relics, to leave room for the clock or glass.
    const glm::vec2 s = powerUp >= 0 ? c + glm::vec2(-u * 0.1f, -u * 0.08f) : c;

    auto star = [&](glm::vec2 at, float outer, float inner, int points, ImU32 col) {
        for (int i = 0; i < points; ++i) {
            const float a0 = -Pi * 0.5f + 2 * Pi * static_cast<float>(i) / static_cast<float>(points);
            const glm::vec2 tip = at + glm::vec2(std::cos(a0), std::sin(a0)) * outer;
            const glm::vec2 l = at + glm::vec2(std::cos(a0 - Pi / points), std::sin(a0 - Pi / points)) * inner;
            const glm::vec2 r = at + glm::vec2(std::cos(a0 + Pi / points), std::sin(a0 + Pi / points)) * inner;
            list->AddTriangleFilled(V(at), V(l), V(tip), col);
            list->AddTriangleFilled(V(at), V(tip), V(r), col);
        }
    };
    auto ship = [&](glm::vec2 at, float k, ImU32 col, bool down) {
        const float d = down ? -1.0f : 1.0f;
        list->AddTriangleFilled(V(at + glm::vec2(0, -k * d)), V(at + glm::vec2(-0.75f * k, 0.8f * k * d)),
                                V(at + glm::vec2(0.75f * k, 0.8f * k * d)), col);
    };
    auto coin = [&](glm::vec2 at, float r) {
        list->AddCircleFilled(V(at), r, ink, 24);
        list->AddCircle(V(at), r * 0.66f, Col(Mix(tint, Navy, 0.4f), alpha), 24, std::max(1.0f, r * 0.15f));
    };
    auto crosshair = [&](glm::vec2 at, float r) {
        list->AddCircle(V(at), r * 0.7f, ink, 24, line);
        for (int i = 0; i < 4; ++i) {
            const glm::vec2 d(std::cos(Pi * 0.5f * static_cast<float>(i)), std::sin(Pi * 0.5f * static_cast<float>(i)));
            list->AddLine(V(at + d * r * 0.35f), V(at + d * r), ink, line);
        }
    };
    auto bolt = [&](glm::vec2 at, float k) {
        list->AddTriangleFilled(V(at + glm::vec2(0.25f * k, -k)), V(at + glm::vec2(-0.5f * k, 0.15f * k)),
                                V(at + glm::vec2(0.05f * k, 0.05f * k)), ink);
        list->AddTriangleFilled(V(at + glm::vec2(-0.05f * k, -0.1f * k)), V(at + glm::vec2(0.5f * k, -0.1f * k)),
                                V(at + glm::vec2(-0.2f * k, k)), ink);
    };
    auto formation = [&](glm::vec2 at, float k) {
        ship(at + glm::vec2(0, -k * 0.35f), k * 0.45f, ink, false);
        ship(at + glm::vec2(-k * 0.62f, k * 0.45f), k * 0.38f, soft, false);
        ship(at + glm::vec2(k * 0.62f, k * 0.45f), k * 0.38f, soft, false);
    };
    auto drone = [&](glm::vec2 at, float k) {
        list->AddRectFilled(V(at + glm::vec2(-k, -k * 0.12f)), V(at + glm::vec2(k, k * 0.12f)), soft, k * 0.1f);
        list->AddCircleFilled(V(at), k * 0.42f, ink, 20);
        list->AddCircleFilled(V(at + glm::vec2(-k, 0)), k * 0.22f, ink, 12);
        list->AddCircleFilled(V(at + glm::vec2(k, 0)), k * 0.22f, ink, 12);
        list->AddCircleFilled(V(at), k * 0.16f, dark, 12);
    };
    auto chevrons = [&](glm::vec2 at, float k) {
        for (int i = 0; i < 2; ++i) {
            const float y = at.y + k * (0.45f - 0.7f * static_cast<float>(i));
            list->AddLine(ImVec2(at.x - k * 0.75f, y + k * 0.4f), ImVec2(at.x, y - k * 0.2f), i == 0 ? soft : ink, line * 1.6f);
            list->AddLine(ImVec2(at.x, y - k * 0.2f), ImVec2(at.x + k * 0.75f, y + k * 0.4f), i == 0 ? soft : ink, line * 1.6f);
        }
    };
    auto gem = [&](glm::vec2 at, float k) {
        const ImVec2 top = V(at + glm::vec2(0, -k)), left = V(at + glm::vec2(-k * 0.75f, -k * 0.2f)),
                     right = V(at + glm::vec2(k * 0.75f, -k * 0.2f)), bottom = V(at + glm::vec2(0, k));
        list->AddTriangleFilled(top, left, right, ink);
        list->AddTriangleFilled(left, bottom, right, soft);
        list->AddLine(left, right, dark, line * 0.6f);
    };

    switch (kind) {
        case 0:  // tap damage: a tap ripple with a burst in it
            list->AddCircle(V(s), g * 0.95f, soft, 28, line * 0.8f);
            star(s, g * 0.72f, g * 0.3f, 8, ink);
            break;
        case 1:  // gold: a coin
            coin(s, g * 0.82f);
            break;
        case 2:  // critical chance
            crosshair(s, g);
            list->AddCircleFilled(V(s), g * 0.14f, ink, 12);
            break;
        case 3:  // critical damage
            bolt(s, g);
            break;
        case 4:  // treasure chance: a coin with a sparkle
            coin(s + glm::vec2(-g * 0.15f, g * 0.15f), g * 0.62f);
            star(s + glm::vec2(g * 0.58f, -g * 0.58f), g * 0.42f, g * 0.1f, 4, Col(Color{1, 1, 1, 1}, alpha));
            break;
        case 5:  // treasure gold: a stack of coins
            for (int i = 0; i < 3; ++i) {
                const glm::vec2 at = s + glm::vec2(0, g * (0.55f - 0.45f * static_cast<float>(i)));
                list->AddRectFilled(V(at - glm::vec2(g * 0.75f, g * 0.2f)), V(at + glm::vec2(g * 0.75f, g * 0.2f)), ink, g * 0.2f);
                list->AddRect(V(at - glm::vec2(g * 0.75f, g * 0.2f)), V(at + glm::vec2(g * 0.75f, g * 0.2f)), dark, g * 0.2f, 0,
                              std::max(1.0f, line * 0.5f));
            }
            break;
        case 6:  // relic gold from the level: rising steps under a small gem
            for (int i = 0; i < 3; ++i) {
                const float x0 = s.x - g + g * 0.7f * static_cast<float>(i);
                const float top = s.y + g - g * 0.55f * static_cast<float>(i + 1);
                list->AddRectFilled(ImVec2(x0, top), ImVec2(x0 + g * 0.55f, s.y + g), i == 2 ? ink : soft, g * 0.08f);
            }
            gem(s + glm::vec2(-g * 0.55f, -g * 0.55f), g * 0.35f);
            break;
        case 7:  // fewer enemies: an enemy ship struck out
            ship(s, g * 0.8f, soft, true);
            list->AddLine(V(s + glm::vec2(-g, g * 0.9f)), V(s + glm::vec2(g, -g * 0.9f)), ink, line * 1.8f);
            break;
        case 20:  // the allies' damage: a formation with a burst behind its leader
            star(s + glm::vec2(0, -g * 0.35f), g * 0.75f, g * 0.35f, 6, soft);
            formation(s, g);
            break;
        case 21:  // relic gold from the bosses' pre-relic gold: a gem with a star
            gem(s + glm::vec2(0, g * 0.1f), g * 0.85f);
            star(s + glm::vec2(g * 0.7f, -g * 0.7f), g * 0.38f, g * 0.1f, 4, Col(Color{1, 1, 1, 1}, alpha));
            break;
        default:
            if (powerUp < 0) {
                list->AddCircleFilled(V(c), g * 0.3f, ink, 16);
                break;
            }
            switch (powerUp) {
                case 0: drone(s, g * 0.8f); break;
                case 1: formation(s, g * 0.9f); break;
                case 2: chevrons(s, g * 0.9f); break;
                case 3: crosshair(s, g * 0.85f); break;
                case 4: coin(s, g * 0.7f); break;
                default: star(s, g * 0.8f, g * 0.34f, 8, ink); break;
            }
            {
                // The badge at the lower right: a clock arc with its arrow for a shorter cooldown, an
                // hourglass for a longer active time.
                const glm::vec2 b = c + glm::vec2(u * 0.5f, u * 0.5f);
                const float r = u * 0.3f;
                const ImU32 badge = Col(cooldown ? Color{0.3f, 0.95f, 1.0f, 1} : Color{1.0f, 0.78f, 0.3f, 1}, alpha);
                list->AddCircleFilled(V(b), r * 1.08f, Col(Navy, alpha), 20);
                if (cooldown) {
                    list->PathArcTo(V(b), r * 0.72f, -Pi * 0.5f, Pi * 1.1f, 16);
                    list->PathStroke(badge, 0, line);
                    const glm::vec2 tip = b + glm::vec2(0, -r * 0.72f);
                    list->AddTriangleFilled(V(tip + glm::vec2(r * 0.35f, 0)), V(tip + glm::vec2(-r * 0.1f, -r * 0.32f)),
                                            V(tip + glm::vec2(-r * 0.1f, r * 0.32f)), badge);
                    list->AddLine(V(b), V(b + glm::vec2(r * 0.35f, r * 0.2f)), badge, line * 0.8f);
                } else {
                    const float w = r * 0.55f, h = r * 0.7f;
                    list->AddTriangleFilled(V(b + glm::vec2(-w, -h)), V(b + glm::vec2(w, -h)), V(b), badge);
                    list->AddTriangleFilled(V(b), V(b + glm::vec2(w, h)), V(b + glm::vec2(-w, h)), badge);
                    list->AddLine(V(b + glm::vec2(-w * 1.2f, -h)), V(b + glm::vec2(w * 1.2f, -h)), badge, line * 0.8f);
                    list->AddLine(V(b + glm::vec2(-w * 1.2f, h)), V(b + glm::vec2(w * 1.2f, h)), badge, line * 0.8f);
                }
            }
            break;
    }
}

void HudRenderer::Impl::DrawBar(const Color& color, glm::vec2 min, glm::vec2 max, float alpha, bool glow) {
    const float rounding = (max.y - min.y) * 0.5f;
    if (glow) list->AddRectFilled(V(min - glm::vec2(4 * scale)), V(max + glm::vec2(4 * scale)), Col(color, alpha * 0.25f), rounding + 4 * scale);
    list->AddRectFilled(V(min), V(max), Col(color, alpha), rounding);
    if (glow) {
        const Color bright = Mix(color, Color{1, 1, 1, color.a}, 0.6f);
        const float h = max.y - min.y;
        list->AddRectFilled(ImVec2(min.x + rounding * 0.5f, min.y + h * 0.2f), ImVec2(max.x - rounding * 0.5f, min.y + h * 0.38f),
                            Col(bright, alpha * 0.6f), h * 0.1f);
    }
}

void HudRenderer::Impl::DrawOfflineIcon(const Color& color, glm::vec2 min, glm::vec2 max, float alpha) {
    // A signal with a stroke through it, pulsing gently so it is noticed without nagging.
    const float pulse = 0.7f + 0.3f * static_cast<float>(std::sin(time * 3.0));
    const float size = std::min(max.x - min.x, max.y - min.y);
    const glm::vec2 center = (min + max) * 0.5f;
    const glm::vec2 base = center + glm::vec2(0, size * 0.28f);
    const float line = std::max(1.5f, size * 0.075f);
    list->AddCircleFilled(V(center), size * 0.5f, Col(WithAlpha(Navy, 0.7f), alpha), 32);
    list->AddCircle(V(center), size * 0.5f - line * 0.5f, Col(color, alpha * pulse), 32, line * 0.8f);
    for (int i = 1; i <= 3; ++i) {
        list->PathArcTo(V(base), size * 0.13f * static_cast<float>(i) + size * 0.03f, -Pi * 0.78f, -Pi * 0.22f, 12);
        list->PathStroke(Col(color, alpha * pulse), 0, line);
    }
    list->AddCircleFilled(V(base), line * 0.9f, Col(color, alpha * pulse), 12);
    list->AddLine(V(center + glm::vec2(-size * 0.3f, -size * 0.3f)), V(center + glm::vec2(size * 0.3f, size * 0.3f)),
                  Col(Color{1, 1, 1, 1}, alpha * pulse), line * 1.2f);
}

void HudRenderer::Impl::DrawSlider(const engine::WidgetSlider& slider, glm::vec2 min, glm::vec2 max, float alpha) {
    if (slider.sprite.empty()) list->AddRectFilled(V(min), V(max), Col(slider.color, alpha));
    else DrawBar(slider.color, min, max, alpha, false);
    const float t = slider.NormalizedValue();
    if (t > 0) {
        const glm::vec2 fillMax(min.x + (max.x - min.x) * t, max.y);
        if (fillMax.x - min.x >= max.y - min.y || slider.fillSprite.empty()) {
            if (slider.fillSprite.empty()) list->AddRectFilled(V(min), V(fillMax), Col(slider.fillColor, alpha));
            else DrawBar(slider.fillColor, min, fillMax, alpha, true);
        } else {
            // Shorter than it is tall: a rounded bar would bulge past its end, so it is cut instead.
            list->PushClipRect(V(min), V(fillMax), true);
            DrawBar(slider.fillColor, min, glm::vec2(min.x + (max.y - min.y), max.y), alpha, true);
            list->PopClipRect();
        }
    }
    if (slider.Interactive()) {
        const glm::vec2 knob(min.x + (max.x - min.x) * t, (min.y + max.y) * 0.5f);
        list->AddCircleFilled(V(knob), (max.y - min.y) * 0.8f, Col(Color{1, 1, 1, 1}, alpha), 24);
        list->AddCircle(V(knob), (max.y - min.y) * 0.8f, Col(slider.fillColor, alpha), 24, std::max(1.0f, 3 * scale));
    }
}

}  // namespace app
