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

    // Bakes the first font file that exists; false naming the files when none loads.
    bool Init(const std::vector<std::string>& fontFiles, std::string& error);
    void Release();
    GLuint Texture() const { return _texture; }
    // Texel size of the atlas, for effects that sample around a glyph.
    glm::vec2 TexelSize() const;

    // Lays out one line (characters the font lacks are skipped) into quads, appended to out; returns
    // the width of the line in line heights.
    float Layout(std::string_view utf8, std::vector<GlyphQuad>& out) const;

private:
    struct Baked;
    GLuint _texture = 0;
    Baked* _baked = nullptr;
};

}  // namespace app
