/*
 * Turns a ship's look into GPU buffers and a list of glow points, and keeps the result for reuse.
 * ForData finds a model by the address of its JSON data, and on a miss parses the look and passes
 * it to ForLook, which shares one model between equal looks. A new model's mesh is built on the
 * CPU, searched for glowing blobs, packed into smaller vertices and indices, and uploaded. The
 * returned pointers belong to GlShipModels and are valid until Release, which needs a current GL
 * context, as does the destructor.
 */
#include "app/GlShipModels.h"

#include <algorithm>
#include <cmath>
#include <glm/geometric.hpp>
#include <nlohmann/json.hpp>
#include <tuple>
#include <unordered_map>

#include "engine/Log.h"
#include "shipmesh/ShipMesh.h"

namespace app {

namespace {

struct Cluster {
    glm::vec3 sum{0.0f};
    int count = 0;
    std::vector<glm::vec3> points;
};

// Groups the points into blobs of touching grid cells: each engine nozzle or eye becomes one blob.
std::vector<Cluster> ClusterPoints(const std::vector<glm::vec3>& points, float cell) {
    using Key = std::tuple<int, int, int>;
    struct KeyHash {
        size_t operator()(const Key& k) const {
            return static_cast<size_t>(std::get<0>(k) * 73856093) ^ static_cast<size_t>(std::get<1>(k) * 19349663) ^
                   static_cast<size_t>(std::get<2>(k) * 83492791);
        }
    };
    // Maps each occupied cell to the indices of its points, so empty space costs nothing.
    std::unordered_map<Key, std::vector<size_t>, KeyHash> cells;
    for (size_t i = 0; i < points.size(); ++i) {
        // Floor, not a cast, keeps cells even across zero: with cell 0.3, x = -0.1 falls in cell
        // -1 and x = 0.1 in cell 0.
        const glm::vec3 c = glm::floor(points[i] / cell);
        cells[{static_cast<int>(c.x), static_cast<int>(c.y), static_cast<int>(c.z)}].push_back(i);
    }
    std::vector<Cluster> clusters;
    std::unordered_map<Key, bool, KeyHash> seen;
    // A flood fill from each unvisited cell. The map's order is unspecified, so the order of the
    // clusters is too.
    for (const auto& [start, unused] : cells) {
        if (seen[start]) continue;
        Cluster cluster;
        std::vector<Key> open{start};
        seen[start] = true;
        while (!open.empty()) {
            const Key k = open.back();
            open.pop_back();
            for (size_t i : cells[k]) {
                cluster.sum += points[i];
                cluster.points.push_back(points[i]);
                ++cluster.count;
            }
            for (int dx = -1; dx <= 1; ++dx)
                for (int dy = -1; dy <= 1; ++dy)
                    for (int dz = -1; dz <= 1; ++dz) {
                        const Key n{std::get<0>(k) + dx, std::get<1>(k) + dy, std::get<2>(k) + dz};
                        // Testing count first means that only occupied cells are queued, so
                        // cells[k] above never inserts into the map being iterated. Cells are
                        // marked when queued, so none is added twice.
                        if (cells.count(n) && !seen[n]) {
                            seen[n] = true;
                            open.push_back(n);
                        }
                    }
        }
        clusters.push_back(std::move(cluster));
    }
    return clusters;
}

// The centre is the mean of the points and the radius the distance to the farthest one. The
// cluster must not be empty, or the division is by zero; ClusterPoints makes none without points.
GlShipModel::GlowPoint ToGlow(const Cluster& c, bool exhaust) {
    GlShipModel::GlowPoint g;
    g.position = c.sum / static_cast<float>(c.count);
    for (const auto& p : c.points) g.radius = std::max(g.radius, glm::length(p - g.position));
    g.exhaust = exhaust;
    return g;
}

// Engines are the glowing faces that look backwards; lamps (eye, cockpit) the largest glowing blobs
// that look forwards or sideways. Long seams would make poor lamps, so blobs much longer than they are
// wide are left out.
std::vector<GlShipModel::GlowPoint> FindGlows(const game::Mesh& mesh, float length) {
    std::vector<glm::vec3> exhaust, lamps;
    for (const auto& v : mesh.vertices) {
        if (v.glow < 0.5f) continue;
        (v.normal.z < -0.6f ? exhaust : lamps).push_back(v.position);
    }
    std::vector<GlShipModel::GlowPoint> glows;
    for (const auto& c : ClusterPoints(exhaust, length * 0.03f)) glows.push_back(ToGlow(c, true));
    auto lampClusters = ClusterPoints(lamps, length * 0.03f);
    // Size here is the number of vertices in the blob, not its area.
    std::sort(lampClusters.begin(), lampClusters.end(), [](const Cluster& a, const Cluster& b) { return a.count > b.count; });
    int kept = 0;
    for (const auto& c : lampClusters) {
        if (kept == 3) break;
        GlShipModel::GlowPoint g = ToGlow(c, false);
        // For a ship of length 10, lamps with a radius from 0.1 to 1.2 are kept. A rejected blob
        // does not use up one of the three places.
        if (g.radius > length * 0.12f || g.radius < length * 0.01f) continue;
        glows.push_back(g);
        ++kept;
    }
    return glows;
}

uint32_t SignedTenBits(float v) {
    // -1 becomes -511, whose low ten bits are 513; masking off the sign extension keeps it out of
    // the neighbouring components.
    const int c = static_cast<int>(std::lround(std::clamp(v, -1.0f, 1.0f) * 511.0f));
    return static_cast<uint32_t>(c) & 0x3FFu;
}

uint8_t UnsignedByte(float v) { return static_cast<uint8_t>(std::lround(std::clamp(v, 0.0f, 1.0f) * 255.0f)); }

float FromTenBits(uint32_t bits) {
    // Two's complement in ten bits; -512 and -511 both read as -1.
    const int c = bits & 0x200u ? static_cast<int>(bits) - 1024 : static_cast<int>(bits);
    return std::max(static_cast<float>(c) / 511.0f, -1.0f);
}

}  // namespace

std::vector<PackedShipVertex> PackShipVertices(const std::vector<game::MeshVertex>& vertices) {
    std::vector<PackedShipVertex> packed(vertices.size());
    for (size_t i = 0; i < vertices.size(); ++i) {
        const game::MeshVertex& v = vertices[i];
        PackedShipVertex& p = packed[i];
        p.position = v.position;
        const float length = glm::length(v.normal);
        // A zero normal stays zero rather than being divided by its length.
        const glm::vec3 n = length > 0 ? v.normal / length : glm::vec3(0.0f);
        p.normal = SignedTenBits(n.x) | SignedTenBits(n.y) << 10 | SignedTenBits(n.z) << 20;
        p.rgbGlow[0] = UnsignedByte(v.color.r);
        p.rgbGlow[1] = UnsignedByte(v.color.g);
        p.rgbGlow[2] = UnsignedByte(v.color.b);
        p.rgbGlow[3] = UnsignedByte(v.glow);
    }
    return packed;
}

glm::vec3 UnpackShipNormal(uint32_t packed) {
    return {FromTenBits(packed & 0x3FFu), FromTenBits(packed >> 10 & 0x3FFu), FromTenBits(packed >> 20 & 0x3FFu)};
}

std::vector<uint16_t> NarrowShipIndices(const std::vector<uint32_t>& indices) {
    // 65535 still fits and 65536 does not. An empty input also gives an empty result.
    if (std::any_of(indices.begin(), indices.end(), [](uint32_t i) { return i > 0xFFFFu; })) return {};
    return std::vector<uint16_t>(indices.begin(), indices.end());
}

GlShipModels::GlShipModels() = default;

GlShipModels::~GlShipModels() { Release(); }

void GlShipModels::Release() {
    for (auto& m : _models) {
        glDeleteVertexArrays(1, &m->vao);
        glDeleteBuffers(1, &m->vbo);
        glDeleteBuffers(1, &m->ibo);
    }
    // Both containers go together, because _byData holds plain pointers into _models.
    _models.clear();
    _byData.clear();
}

const GlShipModel* GlShipModels::ForData(const std::shared_ptr<const nlohmann::ordered_json>& data, const std::string& source) {
    if (!data) return nullptr;
    auto found = _byData.find(data.get());
    if (found != _byData.end()) return found->second.second;
    const GlShipModel* model = nullptr;
    try {
        model = ForLook(game::ShipLook::Parse(*data, source));
    } catch (const std::exception& e) {
        engine::Log::Error(std::string("A ship is not drawn: ") + e.what());
    }
    // A failure is stored as null as well, so a malformed look is neither parsed nor logged again
    // on later frames.
    _byData.emplace(data.get(), std::make_pair(data, model));
    return model;
}

const GlShipModel* GlShipModels::ForLook(const game::ShipLook& look) {
    for (const auto& m : _models)
        if (m->look == look) return m.get();

    const game::Mesh mesh = game::BuildShipMesh(look);
    auto model = std::make_unique<GlShipModel>();
    model->look = look;
    model->boundsMin = mesh.boundsMin;
    model->boundsMax = mesh.boundsMax;
    // The lower limit keeps the clustering cell above zero, since the points are divided by it.
    model->glows = FindGlows(mesh, std::max(look.size, 0.01f));
    model->indexCount = static_cast<GLsizei>(mesh.indices.size());

    glGenVertexArrays(1, &model->vao);
    glGenBuffers(1, &model->vbo);
    glGenBuffers(1, &model->ibo);
    glBindVertexArray(model->vao);
    glBindBuffer(GL_ARRAY_BUFFER, model->vbo);
    {
        const std::vector<PackedShipVertex> packed = PackShipVertices(mesh.vertices);
        glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(packed.size() * sizeof(PackedShipVertex)), packed.data(),
                     GL_STATIC_DRAW);
    }
    // The vertex array records this binding, so it must be made while the vertex array is bound.
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, model->ibo);
    if (const std::vector<uint16_t> narrow = NarrowShipIndices(mesh.indices); !narrow.empty()) {
        // Drawing must pass this type, which otherwise stays at GL_UNSIGNED_INT.
        model->indexType = GL_UNSIGNED_SHORT;
        glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(narrow.size() * sizeof(uint16_t)), narrow.data(),
                     GL_STATIC_DRAW);
    } else {
        glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(mesh.indices.size() * sizeof(uint32_t)),
                     mesh.indices.data(), GL_STATIC_DRAW);
    }
    const GLsizei stride = sizeof(PackedShipVertex);
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(offsetof(PackedShipVertex, position)));
    glEnableVertexAttribArray(1);
    // GL requires four components for this packed type, even though w is unused.
    glVertexAttribPointer(1, 4, GL_INT_2_10_10_10_REV, GL_TRUE, stride, reinterpret_cast<void*>(offsetof(PackedShipVertex, normal)));
    // The colour's alpha is always 1 (GL fills in a missing fourth component with it); the glow rides
    // in the fourth byte.
    glEnableVertexAttribArray(2);
    glVertexAttribPointer(2, 3, GL_UNSIGNED_BYTE, GL_TRUE, stride, reinterpret_cast<void*>(offsetof(PackedShipVertex, rgbGlow)));
    glEnableVertexAttribArray(3);
    glVertexAttribPointer(3, 1, GL_UNSIGNED_BYTE, GL_TRUE, stride,
                          reinterpret_cast<void*>(offsetof(PackedShipVertex, rgbGlow) + 3));
    // Unbound so that later index buffer bindings do not alter this model.
    glBindVertexArray(0);

    // Each model has its own allocation, so pointers handed out earlier survive the vector's
    // growth.
    _models.push_back(std::move(model));
    return _models.back().get();
}

}  // namespace app
