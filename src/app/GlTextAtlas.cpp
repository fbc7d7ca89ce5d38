#include "app/GlTextAtlas.h"

#include <stb/stb_truetype.h>

#include "app/MipChain.h"

#include <array>
#include <fstream>
#include <iterator>
#include <memory>
#include <string_view>

namespace app {

namespace {

constexpr int AtlasSize = 1024;
constexpr float BakePixels = 56;

struct Range {
    int first;
    int count;
};
// Printable ASCII, Latin-1 and the basic Cyrillic block: every language the game ships.
constexpr std::array<Range, 3> Ranges = {{{32, 95}, {160, 96}, {0x400, 96}}};

// Next code point of a UTF-8 string; malformed bytes come out as one replacement each.
uint32_t NextCodePoint(std::string_view text, size_t& i) {
    const auto byte = [&](size_t k) { return static_cast<uint8_t>(text[k]); };
    const uint8_t lead = byte(i++);
    if (lead < 0x80) return lead;
    int extra = lead >= 0xF0 ? 3 : lead >= 0xE0 ? 2 : lead >= 0xC0 ? 1 : -1;
    if (extra < 0) return 0xFFFD;
    uint32_t cp = lead & (0x3F >> extra);
    for (int k = 0; k < extra; ++k) {
        if (i >= text.size() || (byte(i) & 0xC0) != 0x80) return 0xFFFD;
        cp = (cp << 6) | (byte(i++) & 0x3F);
    }
    return cp;
}

// Immutable texture storage: core from OpenGL 4.2, and an extension almost everywhere before.
bool HasTextureStorage() {
    GLint major = 0, minor = 0;
    glGetIntegerv(GL_MAJOR_VERSION, &major);
    glGetIntegerv(GL_MINOR_VERSION, &minor);
    if (major > 4 || (major == 4 && minor >= 2)) return true;
    GLint count = 0;
    glGetIntegerv(GL_NUM_EXTENSIONS, &count);
    for (GLint i = 0; i < count; ++i) {
        const auto* name = reinterpret_cast<const char*>(glGetStringi(GL_EXTENSIONS, static_cast<GLuint>(i)));
        if (name && std::string_view(name) == "GL_ARB_texture_storage") return true;
    }
    return false;
}

}  // namespace

struct GlTextAtlas::Baked {
    std::array<std::vector<stbtt_packedchar>, Ranges.size()> chars;
    float ascent = 0;   // pixels above the baseline
    float lineHeight = 1;
    // The packed glyphs until the texture takes them.
    std::vector<unsigned char> pixels;
};

GlTextAtlas::GlTextAtlas() = default;

GlTextAtlas::~GlTextAtlas() { Release(); }

void GlTextAtlas::Release() {
    if (_texture) glDeleteTextures(1, &_texture);
    _texture = 0;
    delete _baked;
    _baked = nullptr;
    std::vector<unsigned char>().swap(_font);
}

bool GlTextAtlas::Init(const std::vector<std::string>& fontFiles, std::string& error) {
    Release();
    std::string tried;
    for (const auto& path : fontFiles) {
        std::ifstream in(path, std::ios::binary);
        std::vector<unsigned char> font;
        if (in) font.assign(std::istreambuf_iterator<char>(in), {});
        // stb reads a font's tables wherever its header points, so a file that is no font (offset -1)
        // must not reach it.
        stbtt_fontinfo info;
        const int offset = font.size() >= 12 ? stbtt_GetFontOffsetForIndex(font.data(), 0) : -1;
        if (offset >= 0 && stbtt_InitFont(&info, font.data(), offset)) {
            _font = std::move(font);
            return true;
        }
        tried += (tried.empty() ? "" : ", ") + path;
    }
    error = "no usable label font (tried " + tried + ")";
    return false;
}

void GlTextAtlas::Bake() {
    if (_baked || _font.empty()) return;
    stbtt_fontinfo info;
    stbtt_InitFont(&info, _font.data(), stbtt_GetFontOffsetForIndex(_font.data(), 0));
    auto baked = std::make_unique<Baked>();
    baked->pixels.assign(static_cast<size_t>(AtlasSize) * AtlasSize, 0);
    stbtt_pack_context pack;
    if (!stbtt_PackBegin(&pack, baked->pixels.data(), AtlasSize, AtlasSize, 0, 2, nullptr)) return;
    stbtt_PackSetOversampling(&pack, 2, 1);
    std::array<stbtt_pack_range, Ranges.size()> ranges{};
    for (size_t r = 0; r < Ranges.size(); ++r) {
        baked->chars[r].resize(static_cast<size_t>(Ranges[r].count));
        ranges[r].font_size = BakePixels;
        ranges[r].first_unicode_codepoint_in_range = Ranges[r].first;
        ranges[r].num_chars = Ranges[r].count;
        ranges[r].chardata_for_range = baked->chars[r].data();
    }
    // A glyph the font lacks is packed empty; that is not a failure.
    stbtt_PackFontRanges(&pack, _font.data(), 0, ranges.data(), static_cast<int>(ranges.size()));
    stbtt_PackEnd(&pack);

    int ascent = 0, descent = 0, gap = 0;
    stbtt_GetFontVMetrics(&info, &ascent, &descent, &gap);
    const float scale = stbtt_ScaleForPixelHeight(&info, BakePixels);
    baked->ascent = ascent * scale;
    baked->lineHeight = (ascent - descent) * scale;
    _baked = baked.release();
}

GLuint GlTextAtlas::Texture() {
    if (_texture) return _texture;
    Bake();
    if (!_baked) return 0;
    const std::vector<unsigned char>& pixels = _baked->pixels;
    glGenTextures(1, &_texture);
    glBindTexture(GL_TEXTURE_2D, _texture);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    // Far labels sample smaller levels. Made here rather than by the driver, whose generation stalls
    // a software rasteriser's frame for a tenth of a second.
    const std::vector<MipLevel> mips = MakeMipChain(pixels.data(), AtlasSize, AtlasSize, 1);
    if (HasTextureStorage()) {
        // The whole chain's storage in one piece, then its levels: level by level, the software
        // rasteriser ends up holding a megabyte more than the chain.
        glTexStorage2D(GL_TEXTURE_2D, static_cast<GLsizei>(mips.size() + 1), GL_R8, AtlasSize, AtlasSize);
        glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, AtlasSize, AtlasSize, GL_RED, GL_UNSIGNED_BYTE, pixels.data());
        for (size_t level = 0; level < mips.size(); ++level)
            glTexSubImage2D(GL_TEXTURE_2D, static_cast<GLint>(level + 1), 0, 0, mips[level].width, mips[level].height, GL_RED,
                            GL_UNSIGNED_BYTE, mips[level].pixels.data());
    } else {
        glTexImage2D(GL_TEXTURE_2D, 0, GL_R8, AtlasSize, AtlasSize, 0, GL_RED, GL_UNSIGNED_BYTE, pixels.data());
        for (size_t level = 0; level < mips.size(); ++level)
            glTexImage2D(GL_TEXTURE_2D, static_cast<GLint>(level + 1), GL_R8, mips[level].width, mips[level].height, 0, GL_RED,
                         GL_UNSIGNED_BYTE, mips[level].pixels.data());
    }
    glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, static_cast<GLint>(mips.size()));
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR_MIPMAP_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    // The driver holds its own copy now.
    std::vector<unsigned char>().swap(_baked->pixels);
    return _texture;
}

glm::vec2 GlTextAtlas::TexelSize() const { return glm::vec2(1.0f / AtlasSize); }

float GlTextAtlas::Layout(std::string_view utf8, std::vector<GlyphQuad>& out) {
    Bake();
    if (!_baked) return 0;
    float x = 0, y = 0;  // stb's pen, pixels, y down from the baseline
    const float toLines = 1.0f / _baked->lineHeight;
    const float bottom = _baked->lineHeight - _baked->ascent;  // the baseline sits this far above the bottom
    for (size_t i = 0; i < utf8.size();) {
        const uint32_t cp = NextCodePoint(utf8, i);
        for (size_t r = 0; r < Ranges.size(); ++r) {
            const int index = static_cast<int>(cp) - Ranges[r].first;
            if (index < 0 || index >= Ranges[r].count) continue;
            stbtt_aligned_quad q;
            stbtt_GetPackedQuad(_baked->chars[r].data(), AtlasSize, AtlasSize, index, &x, &y, &q, 0);
            if (q.x1 > q.x0 && q.y1 > q.y0) {
                GlyphQuad g;
                g.min = {q.x0 * toLines, (bottom - q.y1) * toLines};
                g.max = {q.x1 * toLines, (bottom - q.y0) * toLines};
                g.uvMin = {q.s0, q.t1};
                g.uvMax = {q.s1, q.t0};
                out.push_back(g);
            }
            break;
        }
    }
    return x * toLines;
}

}  // namespace app
