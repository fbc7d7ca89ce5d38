/*
 * Turns shape requests (lofts, blades, cylinders, ellipsoids, tori, boxes, plates) into
 * flat-shaded triangles collected in one vertex list and one index list. The shapes break down
 * into polygons that pass through Polygon, which adds the reflected copy while mirror is set, and
 * then Emit, which drops degenerate corners and triangulates. Shapes with no fixed winding go
 * through PolygonAway, which turns a face away from a given inner point. While recordSurface is
 * set the emitted triangles are also kept in _surface for Raycast, so a surface must be built with
 * the flag on before rays are cast at it. Finish comes last: it moves the lists out and applies
 * the final scale.
 */
#include "shipmesh/ShipMeshBuilder.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <glm/geometric.hpp>
#include <limits>

namespace game {

namespace {

// Below this area (at unit ship length) a triangle is a sliver that only costs vertices.
constexpr float minArea = 2e-7f;
// How far (at unit length) a point may leave a polygon's plane for it to count as flat.
constexpr float flatTolerance = 2e-5f;
constexpr float pi = 3.14159265358979f;

// Sums over the edges, so it also works for polygons that are not quite flat or have a collapsed
// corner. The result is not normalised: its length is twice the area, and it points towards the
// side from which the points run counter-clockwise. The unit square (0,0), (1,0), (1,1), (0,1) in
// the z = 0 plane gives (0, 0, 2).
glm::vec3 NewellNormal(std::span<const glm::vec3> points) {
    glm::vec3 n(0.0f);
    for (size_t i = 0; i < points.size(); ++i) {
        const glm::vec3& a = points[i];
        const glm::vec3& b = points[(i + 1) % points.size()];
        n.x += (a.y - b.y) * (a.z + b.z);
        n.y += (a.z - b.z) * (a.x + b.x);
        n.z += (a.x - b.x) * (a.y + b.y);
    }
    return n;
}

float TriangleArea(const glm::vec3& a, const glm::vec3& b, const glm::vec3& c) {
    return 0.5f * glm::length(glm::cross(b - a, c - a));
}

// Removes from the hint its part along the axis, which must already have unit length. A hint
// parallel to the axis leaves nothing to normalise, so world Y steps in, or world Z when the axis
// itself is close to Y.
glm::vec3 Perpendicular(const glm::vec3& axis, const glm::vec3& hint) {
    glm::vec3 p = hint - axis * glm::dot(hint, axis);
    if (glm::length(p) < 1e-5f) {
        glm::vec3 other = std::abs(axis.y) < 0.9f ? glm::vec3(0, 1, 0) : glm::vec3(0, 0, 1);
        p = other - axis * glm::dot(other, axis);
    }
    return glm::normalize(p);
}

}  // namespace

void ShipMeshBuilder::AddVertex(const glm::vec3& position, const glm::vec3& normal, const ShipPaint& paint) {
    MeshVertex v;
    v.position = position;
    v.normal = normal;
    v.color = glm::vec4(glm::clamp(paint.color, 0.0f, 1.0f), 1.0f);
    v.glow = std::clamp(paint.glow, 0.0f, 1.0f);
    _vertices.push_back(v);
}

// Gives the triangle three vertices of its own, so its normal is not shared with a neighbour. The
// cross product's length is twice the area; the sliver test also keeps the division below it away
// from zero.
void ShipMeshBuilder::EmitTriangle(const glm::vec3& a, const glm::vec3& b, const glm::vec3& c, const ShipPaint& paint) {
    glm::vec3 n = glm::cross(b - a, c - a);
    float length = glm::length(n);
    if (length * 0.5f < minArea) return;
    n /= length;
    auto base = static_cast<uint32_t>(_vertices.size());
    AddVertex(a, n, paint);
    AddVertex(b, n, paint);
    AddVertex(c, n, paint);
    _indices.insert(_indices.end(), {base, base + 1, base + 2});
    if (recordSurface) _surface.insert(_surface.end(), {a, b, c});
}

void ShipMeshBuilder::Emit(std::span<const glm::vec3> input, const ShipPaint& paint) {
    // Collapsed corners (a loft running into a point) would only make slivers.
    std::vector<glm::vec3> points;
    points.reserve(input.size());
    for (const auto& p : input)
        if (points.empty() || glm::length(p - points.back()) > 1e-6f) points.push_back(p);
    while (points.size() > 1 && glm::length(points.front() - points.back()) <= 1e-6f) points.pop_back();
    // A quad with two merged corners arrives here as a triangle and is still drawn; fewer than
    // three distinct corners enclose nothing.
    if (points.size() < 3) return;

    glm::vec3 n = NewellNormal(points);
    float length = glm::length(n);
    if (length * 0.5f < minArea) return;
    n /= length;

    // The largest distance of a corner from the plane through the first corner decides whether one
    // normal can serve the whole polygon.
    float offPlane = 0;
    for (const auto& p : points) offPlane = std::max(offPlane, std::abs(glm::dot(p - points[0], n)));
    if (points.size() == 3 || offPlane <= flatTolerance) {
        // One flat face: shared vertices, a fan of triangles without the slivers.
        std::vector<uint32_t> fan;
        // The fan indices are worked out before a vertex is added, so a polygon whose triangles
        // are all slivers leaves the lists untouched. Fanning from the first corner expects a
        // convex outline.
        auto base = static_cast<uint32_t>(_vertices.size());
        for (uint32_t i = 1; i + 1 < points.size(); ++i)
            if (TriangleArea(points[0], points[i], points[i + 1]) >= minArea) fan.insert(fan.end(), {base, base + i, base + i + 1});
        if (fan.empty()) return;
        for (const auto& p : points) AddVertex(p, n, paint);
        _indices.insert(_indices.end(), fan.begin(), fan.end());
        if (recordSurface)
            for (size_t i = 0; i < fan.size(); i += 3)
                _surface.insert(_surface.end(), {points[fan[i] - base], points[fan[i + 1] - base], points[fan[i + 2] - base]});
        return;
    }
    // A bent quad becomes two triangles, each with its own normal. Diagonals of 1.0 and 1.2 differ
    // clearly, so the shorter is used; 1.0 and 1.0005 differ by less than a thousandth and fall
    // through to the centre fan, which gives four triangles.
    if (points.size() == 4) {
        // Split along the shorter diagonal: a choice a mirror image makes the same way. Near a tie,
        // rounding could make the two sides choose differently, so fan around the centre instead.
        float d02 = glm::length(points[2] - points[0]);
        float d13 = glm::length(points[3] - points[1]);
        if (std::abs(d02 - d13) > 1e-3f * std::max(d02, d13)) {
            if (d02 < d13) {
                EmitTriangle(points[0], points[1], points[2], paint);
                EmitTriangle(points[0], points[2], points[3], paint);
            } else {
                EmitTriangle(points[1], points[2], points[3], paint);
                EmitTriangle(points[1], points[3], points[0], paint);
            }
            return;
        }
    }
    // Reached by bent polygons of five or more corners and by near-tied quads. The averaged centre
    // does not depend on which corner comes first, so a reflected polygon is divided in the same
    // way.
    glm::vec3 centre(0.0f);
    for (const auto& p : points) centre += p;
    centre /= static_cast<float>(points.size());
    for (size_t i = 0; i < points.size(); ++i) EmitTriangle(centre, points[i], points[(i + 1) % points.size()], paint);
}

void ShipMeshBuilder::Polygon(std::span<const glm::vec3> points, const ShipPaint& paint) {
    Emit(points, paint);
    if (!mirror) return;
    // Negating x alone would turn the winding inside out; reversing the corner order as well keeps
    // the reflected face pointing outward.
    std::vector<glm::vec3> reflected(points.rbegin(), points.rend());
    for (auto& p : reflected) p.x = -p.x;
    Emit(reflected, paint);
}

// Accepts corners in either direction round the outline. If the normal points back towards the
// inside point, the order is reversed before the polygon is passed on. The mirrored copy needs no
// test of its own, since Polygon derives it from the corrected order.
void ShipMeshBuilder::PolygonAway(std::span<const glm::vec3> points, const glm::vec3& inside, const ShipPaint& paint) {
    if (points.size() < 3) return;
    glm::vec3 centre(0.0f);
    for (const auto& p : points) centre += p;
    centre /= static_cast<float>(points.size());
    if (glm::dot(NewellNormal(points), centre - inside) >= 0) {
        Polygon(points, paint);
    } else {
        std::vector<glm::vec3> reversed(points.rbegin(), points.rend());
        Polygon(reversed, paint);
    }
}

void ShipMeshBuilder::Quad(const glm::vec3& a, const glm::vec3& b, const glm::vec3& c, const glm::vec3& d,
                           const ShipPaint& paint) {
    const glm::vec3 points[4] = {a, b, c, d};
    Polygon(points, paint);
}

// Places the profile at each station and joins neighbouring rings with quads. The winding is not
// checked here: faces point outward when the profile runs counter-clockwise in (right, up) and
// right equals the direction of travel crossed with up, as in the frames from PathStations. The
// returned grid is indexed by station, then profile point, and holds only the unmirrored side.
LoftGrid ShipMeshBuilder::Loft(std::span<const LoftStation> stations, std::span<const glm::vec2> profile,
                               const LoftPaint& paint, Cap startCap, Cap endCap) {
    LoftGrid grid;
    const size_t n = profile.size();
    for (const auto& st : stations) {
        std::vector<glm::vec3> ring;
        ring.reserve(n);
        for (const auto& p : profile) {
            // The upper and lower halves of the profile scale separately, so a section can be tall
            // above its centre and shallow below. Droop then lowers points by the square of their
            // profile x: with droop 0.1, x = 1 sinks by 0.1 and x = 0.5 by 0.025.
            float vertical = p.y > 0 ? p.y * st.top : p.y * st.bottom;
            vertical -= st.droop * p.x * p.x;
            ring.push_back(st.center + st.right * (p.x * st.halfWidth) + st.up * vertical);
        }
        grid.points.push_back(std::move(ring));
    }
    for (size_t s = 0; s + 1 < stations.size(); ++s) {
        for (size_t q = 0; q < n; ++q) {
            size_t k = (q + 1) % n;
            Quad(grid.points[s][q], grid.points[s + 1][q], grid.points[s + 1][k], grid.points[s][k],
                 paint(static_cast<int>(s), static_cast<int>(q)));
        }
    }
    // The paint callback is asked with profile index -1 for both ends, whatever the cap kind, so
    // it must accept that value. The start cap passes station -1 and the end cap the last station,
    // which no side strip uses. The end ring is reversed because it faces the other way along the
    // loft.
    auto cap = [&](const std::vector<glm::vec3>& ring, Cap kind, bool reverse, int station) {
        ShipPaint capPaint = paint(station, -1);
        if (kind == Cap::Fan) {
            std::vector<glm::vec3> points = ring;
            if (reverse) std::reverse(points.begin(), points.end());
            Polygon(points, capPaint);
        } else if (kind == Cap::Band) {
            // Band closes the ring with strips between point j and its partner n - 1 - j, which
            // suits outlines too concave for one fan. With n = 8 the strips are 0-1-6-7, 1-2-5-6
            // and 2-3-4-5. An even n is needed to cover the whole ring.
            size_t half = n / 2;
            for (size_t j = 0; j + 1 < half; ++j) {
                std::vector<glm::vec3> points = {ring[j], ring[j + 1], ring[n - 2 - j], ring[n - 1 - j]};
                if (reverse) std::reverse(points.begin(), points.end());
                Polygon(points, capPaint);
            }
        }
    };
    if (!stations.empty()) {
        cap(grid.points.front(), startCap, false, -1);
        cap(grid.points.back(), endCap, true, static_cast<int>(stations.size()) - 1);
    }
    return grid;
}

// Builds one frame per path point for use with Loft. The direction at an inner point runs from its
// previous to its next neighbour, so bends are shared between both sides; the end points use their
// single segment. Those neighbours must not coincide, or there is no direction to normalise, and
// radii needs an entry for each path point.
std::vector<LoftStation> ShipMeshBuilder::PathStations(std::span<const glm::vec3> path, std::span<const glm::vec2> radii,
                                                       const glm::vec3& upHint) {
    std::vector<LoftStation> stations;
    for (size_t i = 0; i < path.size(); ++i) {
        glm::vec3 ahead = path[std::min(i + 1, path.size() - 1)];
        glm::vec3 behind = path[i == 0 ? 0 : i - 1];
        glm::vec3 t = glm::normalize(ahead - behind);
        glm::vec3 up = Perpendicular(t, upHint);
        LoftStation st;
        st.center = path[i];
        st.right = glm::normalize(glm::cross(t, up));
        st.up = glm::cross(st.right, t);
        st.halfWidth = radii[i].x;
        st.top = radii[i].y;
        st.bottom = radii[i].y;
        stations.push_back(st);
    }
    return stations;
}

// Joins two diamond-shaped sections, each made of leading edge, upper ridge, trailing edge and
// lower ridge. Thickness is the full distance between the ridges, which sit 38% of the way back: a
// chord from z = 1 to z = 0 has them at z = 0.62.
void ShipMeshBuilder::Blade(const glm::vec3& rootLead, const glm::vec3& rootTrail, const glm::vec3& tipLead,
                            const glm::vec3& tipTrail, const glm::vec3& normal, float rootThickness, float tipThickness,
                            const ShipPaint& paint, const ShipPaint& edgePaint) {
    glm::vec3 n = glm::normalize(normal);
    auto section = [&](const glm::vec3& lead, const glm::vec3& trail, float thickness) {
        glm::vec3 ridge = lead + (trail - lead) * 0.38f;
        return std::array<glm::vec3, 4>{lead, ridge + n * (thickness * 0.5f), trail, ridge - n * (thickness * 0.5f)};
    };
    auto root = section(rootLead, rootTrail, rootThickness);
    auto tip = section(tipLead, tipTrail, tipThickness);
    glm::vec3 inside(0.0f);
    for (int i = 0; i < 4; ++i) inside += root[i] + tip[i];
    inside /= 8.0f;
    // The underside is a shade darker, except on upright blades (fins, dorsal wings) whose two sides
    // are the ship's left and right and must match.
    ShipPaint under = paint;
    if (std::abs(n.x) < 0.7f) under.color *= 0.72f;
    // Sides 0 and 1 touch the ridge on the +normal side and take the main paint; sides 2 and 3 lie
    // on the other side and take the darker one.
    for (int i = 0; i < 4; ++i) {
        int j = (i + 1) % 4;
        const glm::vec3 face[4] = {root[i], root[j], tip[j], tip[i]};
        PolygonAway(face, inside, i < 2 ? paint : under);
    }
    PolygonAway(root, inside, paint);
    PolygonAway(tip, inside, edgePaint);
}

// Rings start at the up direction and advance in equal steps, 60 degrees for six sides. A zero
// radius at one end makes a cone: that ring collapses to a point, Emit reduces the side quads to
// triangles, and the cap there is skipped. A null endCapPaint means the end cap uses the main
// paint.
void ShipMeshBuilder::Cylinder(const glm::vec3& base, const glm::vec3& axisIn, const glm::vec3& upHint, float baseRadius,
                               float endRadius, float length, int sides, const ShipPaint& paint, bool capBase,
                               bool capEnd, const ShipPaint* endCapPaint) {
    glm::vec3 axis = glm::normalize(axisIn);
    glm::vec3 up = Perpendicular(axis, upHint);
    glm::vec3 side = glm::cross(axis, up);
    glm::vec3 end = base + axis * length;
    glm::vec3 inside = base + axis * (length * 0.5f);
    std::vector<glm::vec3> b, e;
    for (int k = 0; k < sides; ++k) {
        float a = 2 * pi * static_cast<float>(k) / static_cast<float>(sides);
        glm::vec3 d = up * std::cos(a) + side * std::sin(a);
        b.push_back(base + d * baseRadius);
        e.push_back(end + d * endRadius);
    }
    for (int k = 0; k < sides; ++k) {
        int j = (k + 1) % sides;
        const glm::vec3 face[4] = {b[k], b[j], e[j], e[k]};
        PolygonAway(face, inside, paint);
    }
    if (capBase && baseRadius > 0) PolygonAway(b, inside, paint);
    if (capEnd && endRadius > 0) PolygonAway(e, inside, endCapPaint ? *endCapPaint : paint);
}

// Sweeps latitude from fromLatitude to the pole along forward, so -pi/2 gives the whole body and 0
// the forward half. For 0 and two rings the latitudes are 0, pi/4 and pi/2. The last ring shrinks
// to the pole, where Emit turns the quads into triangles.
void ShipMeshBuilder::Ellipsoid(const glm::vec3& center, const glm::vec3& right, const glm::vec3& up,
                                const glm::vec3& forward, const glm::vec3& radii, int rings, int segments,
                                const ShipPaint& paint, float fromLatitude) {
    std::vector<std::vector<glm::vec3>> grid;
    glm::vec3 inside(0.0f);
    int count = 0;
    for (int j = 0; j <= rings; ++j) {
        float lat = fromLatitude + (pi / 2 - fromLatitude) * static_cast<float>(j) / static_cast<float>(rings);
        std::vector<glm::vec3> ring;
        for (int k = 0; k < segments; ++k) {
            float lon = 2 * pi * static_cast<float>(k) / static_cast<float>(segments);
            glm::vec3 p = center + forward * (radii.z * std::sin(lat)) +
                          (up * (radii.y * std::cos(lon)) + right * (radii.x * std::sin(lon))) * std::cos(lat);
            ring.push_back(p);
            inside += p;
            ++count;
        }
        grid.push_back(std::move(ring));
    }
    inside /= static_cast<float>(count);
    for (int j = 0; j < rings; ++j) {
        for (int k = 0; k < segments; ++k) {
            int m = (k + 1) % segments;
            const glm::vec3 face[4] = {grid[j][k], grid[j][m], grid[j + 1][m], grid[j + 1][k]};
            PolygonAway(face, inside, paint);
        }
    }
    // A body cut off before the rear pole is open there, so its first ring is filled with a flat
    // face. At the pole itself that ring is only a point.
    if (fromLatitude > -pi / 2 + 1e-3f) PolygonAway(grid[0], inside, paint);
}

void ShipMeshBuilder::Torus(const glm::vec3& center, const glm::vec3& axisIn, const glm::vec3& upHint, float majorRadius,
                            float tubeRadius, float tubeDepth, int segments, int tubeSides,
                            const std::function<ShipPaint(int, int)>& paint) {
    glm::vec3 axis = glm::normalize(axisIn);
    glm::vec3 up = Perpendicular(axis, upHint);
    glm::vec3 side = glm::cross(up, axis);
    auto radial = [&](int k) {
        float a = 2 * pi * static_cast<float>(k) / static_cast<float>(segments);
        return up * std::cos(a) + side * std::sin(a);
    };
    // Step j = 0 is the outer rim. Separate radius and depth allow an elliptical tube section.
    // Indices one past the end are fine, because the angle simply completes the full turn.
    auto point = [&](int k, int j) {
        float t = 2 * pi * static_cast<float>(j) / static_cast<float>(tubeSides);
        return center + radial(k) * (majorRadius + tubeRadius * std::cos(t)) + axis * (tubeDepth * std::sin(t));
    };
    for (int k = 0; k < segments; ++k) {
        // Each segment is oriented against the middle of its own piece of tube. The centre of the
        // torus would not do, since faces on the inner side of the tube have to point towards it.
        float mid = 2 * pi * (static_cast<float>(k) + 0.5f) / static_cast<float>(segments);
        glm::vec3 tubeCentre = center + (up * std::cos(mid) + side * std::sin(mid)) * majorRadius;
        for (int j = 0; j < tubeSides; ++j) {
            const glm::vec3 face[4] = {point(k, j), point(k + 1, j), point(k + 1, j + 1), point(k, j + 1)};
            PolygonAway(face, tubeCentre, paint(k, j));
        }
    }
}

void ShipMeshBuilder::Box(const glm::vec3& c, const glm::vec3& hx, const glm::vec3& hy, const glm::vec3& hz,
                          const ShipPaint& paint) {
    // The low three bits of the index choose the sign along hx, hy and hz: corner 5 is +hx, -hy,
    // +hz. The three vectors are half-extents and may be rotated.
    auto corner = [&](int i) {
        return c + hx * ((i & 1) ? 1.0f : -1.0f) + hy * ((i & 2) ? 1.0f : -1.0f) + hz * ((i & 4) ? 1.0f : -1.0f);
    };
    // Each pair of rows holds the negative and positive face of one axis, with corners in order
    // round the edge. Their winding is mixed, which PolygonAway sorts out.
    static const int faces[6][4] = {{0, 2, 6, 4}, {1, 3, 7, 5}, {0, 1, 5, 4}, {2, 3, 7, 6}, {0, 1, 3, 2}, {4, 5, 7, 6}};
    for (const auto& f : faces) {
        const glm::vec3 face[4] = {corner(f[0]), corner(f[1]), corner(f[2]), corner(f[3])};
        PolygonAway(face, c, paint);
    }
}

// Raises a panel over a polygon, towards the side from which the corners run counter-clockwise.
// Corners first shrink towards their average, so an inset of 0.1 leaves 90% of the distance. The
// walls start below the original corners by 0.6 of the lift, and no underside is made.
void ShipMeshBuilder::Plate(std::span<const glm::vec3> corners, float inset, float lift, const ShipPaint& paint,
                            const ShipPaint& sidePaint) {
    if (corners.size() < 3) return;
    glm::vec3 n = NewellNormal(corners);
    if (glm::length(n) < 1e-9f) return;
    n = glm::normalize(n);
    glm::vec3 c(0.0f);
    for (const auto& p : corners) c += p;
    c /= static_cast<float>(corners.size());
    std::vector<glm::vec3> top, bottom;
    for (const auto& p : corners) {
        glm::vec3 q = c + (p - c) * (1 - inset);
        top.push_back(q + n * lift);
        bottom.push_back(q - n * (lift * 0.6f));
    }
    Polygon(top, paint);
    // Halfway between the top at +1 lift and the bottom at -0.6 lift, which is +0.2, so the walls
    // are turned away from the middle of the plate.
    glm::vec3 inside = c + n * (lift * 0.2f);
    for (size_t i = 0; i < corners.size(); ++i) {
        size_t j = (i + 1) % corners.size();
        const glm::vec3 face[4] = {bottom[i], bottom[j], top[j], top[i]};
        PolygonAway(face, inside, sidePaint);
    }
}

// Tests every recorded triangle and keeps the nearest hit in front of the origin, or returns
// nothing. Origin and distance are in the builder's own units, before the scale given to Finish;
// the direction may have any non-zero length.
std::optional<SurfaceHit> ShipMeshBuilder::Raycast(const glm::vec3& origin, const glm::vec3& directionIn) const {
    glm::vec3 d = glm::normalize(directionIn);
    std::optional<SurfaceHit> best;
    for (size_t i = 0; i + 2 < _surface.size(); i += 3) {
        const glm::vec3& a = _surface[i];
        glm::vec3 e1 = _surface[i + 1] - a, e2 = _surface[i + 2] - a;
        glm::vec3 p = glm::cross(d, e2);
        float det = glm::dot(e1, p);
        // A determinant near zero means the ray runs along the triangle's plane, where the
        // division would blow up.
        if (std::abs(det) < 1e-12f) continue;
        float inv = 1 / det;
        glm::vec3 s = origin - a;
        // u and v are the hit's weights along the two edges from the first corner; the point is
        // inside when neither is negative and their sum is at most 1.
        float u = glm::dot(s, p) * inv;
        if (u < 0 || u > 1) continue;
        glm::vec3 q = glm::cross(s, e1);
        float v = glm::dot(d, q) * inv;
        if (v < 0 || u + v > 1) continue;
        float t = glm::dot(e2, q) * inv;
        if (t <= 0 || (best && t >= best->distance)) continue;
        glm::vec3 n = glm::normalize(glm::cross(e1, e2));
        // Triangles are hit from both sides, so the normal is turned to face back along the ray.
        if (glm::dot(n, d) > 0) n = -n;
        best = SurfaceHit{origin + d * t, n, t};
    }
    return best;
}

// Empties the builder's vertex and index lists into the mesh, so it is called once, after the last
// shape. Normals stay as they are because a uniform positive scale does not turn them. An empty
// mesh keeps its zero bounds.
Mesh ShipMeshBuilder::Finish(float scale) {
    Mesh mesh;
    mesh.vertices = std::move(_vertices);
    mesh.indices = std::move(_indices);
    if (mesh.vertices.empty()) return mesh;
    // Starting the bounds inside out lets the first vertex set both corners.
    mesh.boundsMin = glm::vec3(std::numeric_limits<float>::max());
    mesh.boundsMax = glm::vec3(std::numeric_limits<float>::lowest());
    for (auto& v : mesh.vertices) {
        v.position *= scale;
        mesh.boundsMin = glm::min(mesh.boundsMin, v.position);
        mesh.boundsMax = glm::max(mesh.boundsMax, v.position);
    }
    return mesh;
}

}  // namespace game
