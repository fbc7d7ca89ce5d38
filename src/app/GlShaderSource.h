#pragma once
// The GLSL sources of the 3D view, read at run time from Shaders/ in the resource folders, like every
// other piece of content. Loading needs no GL context, so the content check reads them too.
#include <array>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace app {

class GlShaderSource {
public:
    // Every shader file the 3D view and the HUD's cached layer build their programs from.
    static constexpr std::array<std::string_view, 14> Files = {
        "Shaders/Sky.vert",     "Shaders/Sky.frag",      "Shaders/SkyCopy.vert",  "Shaders/SkyCopy.frag", "Shaders/Ship.vert",
        "Shaders/Ship.frag",    "Shaders/Sprite.vert",   "Shaders/Sprite.frag",   "Shaders/Ribbon.vert",  "Shaders/Ribbon.frag",
        "Shaders/Glyph.vert",   "Shaders/Glyph.frag",    "Shaders/HudLayer.vert", "Shaders/HudLayer.frag",
    };

    // The file's text with a "#define NAME VALUE" line for each define put right after its #version
    // line (a program built in variants). Throws std::runtime_error naming the file when it is missing
    // from every resource folder, or is not a shader (no #version line, no main).
    static std::string Load(std::string_view file, const std::vector<std::pair<std::string, int>>& defines = {});
};

}  // namespace app
