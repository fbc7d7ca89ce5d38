#pragma once
// The drawable mesh of a ship, built from its ShipLook: a seeded low-poly model with flat-shaded faces
// (every face has its own vertices and normal), painted with the look's colours, and emissive parts
// (engine exhausts, cockpit, eye, glow seams) marked by the vertex glow. Plain data: the renderer uploads
// it as it is.
//
// Conventions: the nose points along local +Z, +Y is up, the hull reaches from z = -size/2 (tail) to
// z = +size/2 (nose), and the ship is mirror-symmetric across the x = 0 plane. Triangles wind
// counter-clockwise seen from outside. Colours are the look's "#RRGGBB" values scaled to [0, 1] (sRGB as
// authored), alpha always 1.
#include <cstdint>
#include <glm/vec3.hpp>
#include <glm/vec4.hpp>
#include <vector>

namespace game {

class ShipLook;

struct MeshVertex {
    glm::vec3 position{0.0f};
    glm::vec3 normal{0.0f, 1.0f, 0.0f};
    glm::vec4 color{1.0f};
    float glow = 0;  // 0 lit plating, 1 fully emissive (drawn in its colour whatever the light)
};

struct Mesh {
    std::vector<MeshVertex> vertices;
    std::vector<uint32_t> indices;  // triangles, three per face
    glm::vec3 boundsMin{0.0f};
    glm::vec3 boundsMax{0.0f};
};

// Same look, same mesh: the look's seed drives every irregularity.
Mesh BuildShipMesh(const ShipLook& look);

}  // namespace game
