#pragma once
// Procedural skies: each zone's sky is a short description (colours, how much nebula, how many stars,
// a seed) from resources/Skies/Skies.json, turned into the six faces of a cube map at load time. The
// nebulae, dust and the galaxy band are noise evaluated on the view direction, so the faces meet
// without seams; stars are points on the sphere splatted onto every face they touch. Same description,
// same faces.
//
// Faces come in GL order +X, -X, +Y, -Y, +Z, -Z, each row-major RGBA from its first row (t = 0), ready
// for glTexImage2D on GL_TEXTURE_CUBE_MAP_POSITIVE_X + i.
#include <array>
#include <cstdint>
#include <glm/vec3.hpp>
#include <nlohmann/json_fwd.hpp>
#include <string>
#include <string_view>
#include <vector>

namespace game {

struct SkyDescription {
    std::string name;
    uint32_t seed = 0;
    glm::vec3 space{0.0f};            // the deep background
    std::vector<glm::vec3> nebula;    // nebula colours from faint to bright (at least two)
    glm::vec3 accent{0.0f};           // a second hue in parts of the nebulae
    bool hasAccent = false;
    float nebulaDensity = 0.5f;       // 0 clear sky to 1 mostly covered
    float starDensity = 0.5f;         // 0 a few hundred stars to 1 many thousands
    float galaxy = 0.5f;              // brightness of the galaxy band, 0 none

    // One sky object; throws std::runtime_error naming the source and the field.
    static SkyDescription Parse(const nlohmann::ordered_json& data, const std::string& source);
};

// The "skies" list of a Skies.json text; errors name the source, the entry and the field.
std::vector<SkyDescription> ParseSkies(const std::string& text, const std::string& source);
// The skies resource ("Skies/Skies" by default); throws when it is missing or malformed, naming the file.
std::vector<SkyDescription> LoadSkies(std::string_view resourcePath = "Skies/Skies");

struct CubeFace {
    int size = 0;
    std::vector<uint8_t> rgba;  // size * size * 4 bytes, alpha 255
};

// The view direction through a point of a face, s and t in [0, 1] across and down the face (GL's
// cube-map layout). Not normalised.
glm::vec3 CubeFaceDirection(int face, float s, float t);

// faceSize from 4 to 4096 pixels.
std::array<CubeFace, 6> GenerateSky(const SkyDescription& sky, int faceSize);

// GenerateSky a face at a time, for a caller that hands each face on before the next is made: it
// prepares the sky once and keeps only one face's working buffers. Faces come out the same as
// GenerateSky's, in any order. The description must outlive the painter.
class SkyPainter {
public:
    // Throws std::invalid_argument as GenerateSky does.
    SkyPainter(const SkyDescription& sky, int faceSize);
    ~SkyPainter();
    SkyPainter(const SkyPainter&) = delete;
    SkyPainter& operator=(const SkyPainter&) = delete;

    int FaceSize() const { return _faceSize; }
    // Face 0 to 5 in GL order into face (its pixels are reused when already the right size).
    void Paint(int index, CubeFace& face);

private:
    struct Work;
    const SkyDescription& _sky;
    int _faceSize;
    Work* _work;
};

}  // namespace game
