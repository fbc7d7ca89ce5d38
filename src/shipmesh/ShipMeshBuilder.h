#pragma once
// The toolbox the ship meshes are made with: it collects flat-shaded polygons and offers the few solid
// shapes every hull is assembled from (lofts through cross-sections, blades, cylinders, ellipsoids, a
// torus, boxes). Ships are built at unit length (nose at z = +0.5, tail at z = -0.5) and scaled by
// Finish. With `mirror` set every polygon is emitted twice, once reflected across x = 0, which is how the
// off-centre parts come out exactly symmetric. Surfaces recorded with `recordSurface` can be ray-cast, so
// parts can be seated on a hull whatever its shape.
#include <functional>
#include <glm/vec2.hpp>
#include <glm/vec3.hpp>
#include <optional>
#include <span>
#include <vector>

#include "shipmesh/ShipMesh.h"

namespace game {

struct ShipPaint {
    glm::vec3 color{1.0f};
    float glow = 0;
};

// One cross-section of a loft: the profile (unit points, x to the right, y up) is scaled by halfWidth
// sideways, by top above the centre and by bottom below it, and bent down by droop * x * x.
struct LoftStation {
    glm::vec3 center{0.0f};
    glm::vec3 right{1.0f, 0.0f, 0.0f};
    glm::vec3 up{0.0f, 1.0f, 0.0f};
    float halfWidth = 0;
    float top = 0;
    float bottom = 0;
    float droop = 0;
};

// The points of a built loft, [station][profile point], for placing trim along it.
struct LoftGrid {
    std::vector<std::vector<glm::vec3>> points;
};

struct SurfaceHit {
    glm::vec3 point{0.0f};
    glm::vec3 normal{0.0f};
    float distance = 0;
};

class ShipMeshBuilder {
public:
    enum class Cap { None, Fan, Band };
    // Paint of the loft face between station s and s + 1 and profile points q and q + 1 (wrapping). The
    // quads q and (profile size - 1 - q) are mirror images when the profile is symmetric and starts at its
    // top. Caps are painted with quad -1 (the start cap as station -1).
    using LoftPaint = std::function<ShipPaint(int station, int quad)>;

    bool mirror = false;
    bool recordSurface = false;

    // A polygon wound counter-clockwise seen from outside. Planar polygons share one normal; others are
    // split into triangles. Slivers are dropped.
    void Polygon(std::span<const glm::vec3> points, const ShipPaint& paint);
    // The same, wound so that its normal points away from `inside`.
    void PolygonAway(std::span<const glm::vec3> points, const glm::vec3& inside, const ShipPaint& paint);
    void Quad(const glm::vec3& a, const glm::vec3& b, const glm::vec3& c, const glm::vec3& d, const ShipPaint& paint);

    // A closed profile lofted through the stations (ordered so that right x up points backwards along
    // the loft, as for a hull running nose to tail with right = +X and up = +Y). A profile is
    // counter-clockwise and starts at its top point. Band caps suit a profile that is an outer arc
    // followed by its inner arc, the shape of a shell.
    LoftGrid Loft(std::span<const LoftStation> stations, std::span<const glm::vec2> profile, const LoftPaint& paint,
                  Cap startCap = Cap::Fan, Cap endCap = Cap::Fan);
    // Stations along a path with round sections of the given radii (x: half width, y: half height),
    // oriented with `upHint` as the sections' up where it can be.
    static std::vector<LoftStation> PathStations(std::span<const glm::vec3> path, std::span<const glm::vec2> radii,
                                                 const glm::vec3& upHint);

    // A tapered plate with a diamond section, from the root chord (lead, trail) to the tip chord;
    // `normal` is the plate's up side.
    void Blade(const glm::vec3& rootLead, const glm::vec3& rootTrail, const glm::vec3& tipLead, const glm::vec3& tipTrail,
               const glm::vec3& normal, float rootThickness, float tipThickness, const ShipPaint& paint,
               const ShipPaint& edgePaint);
    // A tapered tube from base along axis; `up` orients its sides (the first side is on top).
    void Cylinder(const glm::vec3& base, const glm::vec3& axis, const glm::vec3& up, float baseRadius, float endRadius,
                  float length, int sides, const ShipPaint& paint, bool capBase, bool capEnd,
                  const ShipPaint* endCapPaint = nullptr);
    // An ellipsoid with its poles along `forward`; only the part with latitude above `fromLatitude`
    // (radians, -pi/2 is the back pole) is built, closed by a flat cap.
    void Ellipsoid(const glm::vec3& center, const glm::vec3& right, const glm::vec3& up, const glm::vec3& forward,
                   const glm::vec3& radii, int rings, int segments, const ShipPaint& paint,
                   float fromLatitude = -1.5707964f);
    // A torus around `axis` (sections start at `up`), major radius to the tube's centre.
    void Torus(const glm::vec3& center, const glm::vec3& axis, const glm::vec3& up, float majorRadius,
               float tubeRadius, float tubeDepth, int segments, int tubeSides,
               const std::function<ShipPaint(int segment, int side)>& paint);
    // A box with half extents along three orthogonal axes.
    void Box(const glm::vec3& center, const glm::vec3& halfX, const glm::vec3& halfY, const glm::vec3& halfZ,
             const ShipPaint& paint);
    // A raised plate over a surface quad (corners counter-clockwise seen from outside), inset and lifted
    // along its normal.
    void Plate(std::span<const glm::vec3> corners, float inset, float lift, const ShipPaint& paint,
               const ShipPaint& sidePaint);

    // The nearest recorded surface along a ray.
    std::optional<SurfaceHit> Raycast(const glm::vec3& origin, const glm::vec3& direction) const;

    size_t VertexCount() const { return _vertices.size(); }
    // The mesh scaled by `scale`, bounds computed.
    Mesh Finish(float scale);

private:
    void Emit(std::span<const glm::vec3> points, const ShipPaint& paint);
    void EmitTriangle(const glm::vec3& a, const glm::vec3& b, const glm::vec3& c, const ShipPaint& paint);
    void AddVertex(const glm::vec3& position, const glm::vec3& normal, const ShipPaint& paint);

    std::vector<MeshVertex> _vertices;
    std::vector<uint32_t> _indices;
    std::vector<glm::vec3> _surface;  // recorded triangles, three points each
};

}  // namespace game
