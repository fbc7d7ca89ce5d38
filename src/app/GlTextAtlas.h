#pragma once
// The font of the 3D labels: the glyphs of Latin, Latin-1 and Cyrillic baked once into one texture, and
// a layout of a line of UTF-8 text into textured quads. Baking once keeps a changing label (the zone
// number) from costing a texture upload.
#include <GL/glcorearb.h>

#include <glm/vec2.hpp>
#include <string>
#include <string_view>
#include <vector>

namespace app {

class GlTextAtlas {
public:
    struct GlyphQuad {
        glm::vec2 min, max;      // in line heights: x from the start of the line, y up from its bottom
        glm::vec2 uvMin, uvMax;  // uvMin goes with min
    };

    GlTextAtlas();
    ~GlTextAtlas();
    GlTextAtlas(const GlTextAtlas&) = delete;
    GlTextAtlas& operator=(const GlTextAtlas&) = delete;

    // Reads the first font file that loads; false naming the files when none does. The glyphs are
    // baked when the first label is laid out, and the texture made when it is first drawn: 3D labels
    // show only in a warp or on a bonus pickup, and the atlas with its levels is 1.4 MB.
    bool Init(const std::vector<std::string>& fontFiles, std::string& error);
    void Release();
    // Needs the GL context; 0 before Init.
    GLuint Texture();
    // Texel size of the atlas, for effects that sample around a glyph.
    glm::vec2 TexelSize() const;
    // Whether the glyphs are baked yet (they are by the first Layout).
    bool GlyphsBaked() const { return _baked != nullptr; }

    // Lays out one line (characters the font lacks are skipped) into quads, appended to out; returns
    // the width of the line in line heights. Needs no GL context.
    float Layout(std::string_view utf8, std::vector<GlyphQuad>& out);

private:
    struct Baked;
    void Bake();
    std::vector<unsigned char> _font;
    GLuint _texture = 0;
    Baked* _baked = nullptr;
};

}  // namespace app
