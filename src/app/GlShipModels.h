#pragma once
// The ships' meshes on the GPU: one vertex and index buffer per distinct look, built on first sight and
// kept for the life of the renderer. Besides the triangles each model knows where its engines burn and
// where its eye or cockpit glows, so the renderer can hang soft light sprites there.
#include <GL/glcorearb.h>

#include <cstdint>
#include <glm/vec3.hpp>
#include <map>
#include <memory>
#include <nlohmann/json_fwd.hpp>
#include <string>
#include <vector>

#include "shipmesh/ShipLook.h"
#include "shipmesh/ShipMesh.h"

namespace app {

// A ship's vertex as the GPU keeps it, 20 bytes instead of the mesh's 44: the position in floats (a
// ship's outline must not wobble), the unit normal in 10 bits a component, the colour (clamped to 0..1
// by the mesh builder) and the glow in a byte each. A software driver keeps every buffer in ordinary
// memory, so with twenty allies and the roster's enemies this halves their share of the process.
struct PackedShipVertex {
    glm::vec3 position{0.0f};
    uint32_t normal = 0;   // signed normalised 2_10_10_10, x in the low bits, w unused
    uint8_t rgbGlow[4] = {0, 0, 0, 0};
};
static_assert(sizeof(PackedShipVertex) == 20);

// The mesh's vertices in the packed form above, in the same order (the indices stay valid).
std::vector<PackedShipVertex> PackShipVertices(const std::vector<game::MeshVertex>& vertices);
// What the shader reads back from a packed normal (GL's signed normalised conversion).
glm::vec3 UnpackShipNormal(uint32_t packed);

// The mesh's indices in 16 bits when every one fits (a ship has a few thousand vertices), halving
// the index buffer's share of the driver's memory; empty when some index needs 32.
std::vector<uint16_t> NarrowShipIndices(const std::vector<uint32_t>& indices);

struct GlShipModel {
    // A light source on the ship, in model space.
    struct GlowPoint {
        glm::vec3 position{0.0f};
        float radius = 0;
        bool exhaust = false;  // an engine nozzle (burns backwards) rather than a lamp
    };

    game::ShipLook look;
    GLuint vao = 0, vbo = 0, ibo = 0;
    GLsizei indexCount = 0;
    GLenum indexType = GL_UNSIGNED_INT;
    glm::vec3 boundsMin{0.0f}, boundsMax{0.0f};
    std::vector<GlowPoint> glows;
};

class GlShipModels {
public:
    GlShipModels();
    ~GlShipModels();
    GlShipModels(const GlShipModels&) = delete;
    GlShipModels& operator=(const GlShipModels&) = delete;

    // The model of a "ShipLook" component's data; null (reported once in the log) when the look is
    // malformed. Keyed by the data object first, so a ship seen again costs one map lookup.
    const GlShipModel* ForData(const std::shared_ptr<const nlohmann::ordered_json>& data, const std::string& source);
    const GlShipModel* ForLook(const game::ShipLook& look);
    size_t ModelCount() const { return _models.size(); }
    void Release();

private:
    std::vector<std::unique_ptr<GlShipModel>> _models;
    // The data objects are held so their addresses cannot be reused by other content.
    std::map<const nlohmann::ordered_json*, std::pair<std::shared_ptr<const nlohmann::ordered_json>, const GlShipModel*>> _byData;
};

}  // namespace app
