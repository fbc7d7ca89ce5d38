/*
 * Builds a ship's mesh in a space where the hull is about one unit long, with +Z forward and +Y
 * up. The hull comes first, because its HullShape holds the anchors for the later parts and
 * because many of them are seated by casting rays at its surface. One ShipMeshBuilder collects all
 * the geometry. Its mirror flag is shared state: a part that needs a left and a right copy turns
 * it on and must turn it off again for the next part. A last pass stretches the result to its
 * exact length and scales it to the wanted size.
 */
#include "shipmesh/ShipMesh.h"

#include <algorithm>
#include <cmath>
#include <glm/geometric.hpp>
#include <limits>

#include "shipmesh/ShipLook.h"
#include "shipmesh/ShipMeshBuilder.h"
#include "shipmesh/ShipMeshHulls.h"
#include "shipmesh/ShipMeshRandom.h"
#include "shipmesh/ShipMeshStyle.h"

namespace game {

namespace {

constexpr float pi = 3.14159265358979f;
const glm::vec3 unitX(1, 0, 0), unitY(0, 1, 0), unitZ(0, 0, 1);

float Radians(float degrees) { return degrees * pi / 180.0f; }

// A tangent along the surface pointing as far forward (+Z) as the surface allows.
glm::vec3 ForwardAlong(const glm::vec3& normal) {
    // Taking away the part of +Z that lies along the normal leaves the part in the surface. On a
    // face that looks straight ahead or back almost nothing is left to normalize, so +Y is used
    // instead.
    glm::vec3 t = unitZ - normal * glm::dot(unitZ, normal);
    if (glm::length(t) < 1e-4f) t = unitY - normal * glm::dot(unitY, normal);
    return glm::normalize(t);
}

// Drops a ray from 5 above, or raises one from 5 below, to find the hull's outer skin at (x, z).
// The result is empty where the hull has nothing there, and callers then leave the part out.
std::optional<SurfaceHit> SurfaceFrom(const ShipMeshBuilder& b, float x, float z, bool top) {
    auto hit = b.Raycast({x, top ? 5.0f : -5.0f, z}, {0, top ? -1.0f : 1.0f, 0});
    // On the centre line the ray may meet a ridge between a left and a right face; whichever it picks,
    // a part seated there must stand straight.
    if (hit && x == 0) {
        hit->normal.x = 0;
        // Without its x part the normal of a side-facing surface can shrink to nothing, so it
        // falls back to straight up or down.
        hit->normal = glm::length(hit->normal) > 1e-4f ? glm::normalize(hit->normal) : glm::vec3(0, top ? 1.0f : -1.0f, 0);
    }
    return hit;
}

// Wings spaced evenly round the long axis: an even count starts with a left/right pair, an odd count
// with a blade straight up. Four make an X, opened flatter than a right angle (a square X reads as a
// windmill, not as wings), flattest on the flat hulls.
std::vector<float> WingAngles(int count, float xAngle) {
    // The angle runs from +X towards +Y. Two wings give 0 and 180 degrees; three give 90, 210 and
    // 330. The caller relies on this left/right symmetry, since it builds only the right half and
    // mirrors it.
    std::vector<float> angles;
    if (count == 4) return {xAngle, pi - xAngle, pi + xAngle, -xAngle};
    for (int j = 0; j < count; ++j) {
        float a = 2 * pi * static_cast<float>(j) / static_cast<float>(count);
        angles.push_back(count % 2 == 0 ? a : pi / 2 + a);
    }
    return angles;
}

// Builds each wing as two blades, inner and outer, from the hull to the tip. Lengths are relative
// to the hull length, with the leading edge of the root at zr and the chord running back from it.
void AddWings(ShipMeshBuilder& b, const ShipStyle& s, const HullShape& hull) {
    const auto& wings = s.look.wings;
    if (wings.count <= 0) return;
    float chord = std::min(wings.chord, 0.9f);
    // On a ring hull the chord is centred on the ring.
    float zr = hull.layout == HullShape::Layout::Ring ? hull.ringZ + chord * 0.5f : hull.wingZ;
    zr = std::min(zr, 0.46f);
    // Keeps the root's trailing edge at z = -0.48 or further forward: with zr = 0.1, a chord of
    // 0.9 is cut to 0.58.
    chord = std::min(chord, zr + 0.5f - 0.02f);
    float tipChord = chord / 3;
    float tanSweep = std::tan(Radians(wings.sweep));
    // 18 percent of the chord, within limits: a chord of 0.15 gives 0.027, while 0.3 gives 0.054
    // and is held at 0.05.
    float rootThickness = std::clamp(0.18f * chord, 0.014f, 0.05f);
    bool lights = s.look.detail >= 0.5f || s.boss;
    bool flat = s.look.hull == ShipLook::Hull::Manta || s.look.hull == ShipLook::Hull::Wedge ||
                s.look.hull == ShipLook::Hull::Saucer;
    for (float a : WingAngles(wings.count, Radians(flat ? 18.0f : 28.0f))) {
        float c = std::cos(a), sn = std::sin(a);
        if (c < -1e-4f) continue;  // made by the mirror
        // An upright blade lies on the mirror plane. It is built once, with x set to exactly 0,
        // because a mirrored copy would fall on top of it.
        bool single = std::abs(c) <= 1e-4f;
        glm::vec3 d(single ? 0.0f : c, sn, 0);
        glm::vec3 up(-d.y, d.x, 0);
        // The root sits just inside the hull surface in the wing's direction.
        float midZ = zr - chord * 0.4f;
        // Measures the hull's radius in the wing's direction, at 40 percent of the chord behind
        // the leading edge. Taking 0.8 of that distance buries the root. With no hit, or one too
        // far off to be believed, the wing starts near the axis.
        auto hit = b.Raycast({0, 0, midZ}, d);
        float r0 = hit ? hit->distance * 0.8f : 0.02f;
        if (hit && hit->distance > 1.5f) r0 = 0.02f;
        // A short span could end inside the hull, so at least 0.06 of wing is kept beyond the
        // root: with r0 = 0.12, a span of 0.2 gives a tip at 0.18 instead of 0.1.
        float tip = std::max(wings.span * 0.5f, r0 + 0.06f);
        float reach = tip - r0;
        float offset = reach * tanSweep;
        // Sweep is kept within the hull length: a wing never reaches past nose or tail.
        offset = std::clamp(offset, zr - 0.5f, zr + 0.5f - tipChord);
        // Dihedral tilts a left/right pair; an upright blade stays upright.
        glm::vec3 lift = single ? glm::vec3(0.0f) : up * (reach * std::tan(Radians(hull.wingDihedral)));
        glm::vec3 rootLead = d * r0 + glm::vec3(0, 0, zr);
        glm::vec3 rootTrail = rootLead - glm::vec3(0, 0, chord);
        glm::vec3 tipLead = d * tip + lift + glm::vec3(0, 0, zr - offset);
        glm::vec3 tipTrail = tipLead - glm::vec3(0, 0, tipChord);
        // The panels meet 58 percent of the way out and share the edge points and the thickness
        // there, so the wing has no step at the joint.
        const float k = 0.58f;
        glm::vec3 midLead = glm::mix(rootLead, tipLead, k), midTrail = glm::mix(rootTrail, tipTrail, k);
        b.mirror = !single;
        ShipPaint inner = s.Trim(201, static_cast<int>(a * 100));
        ShipPaint outer = inner;
        outer.color = glm::mix(s.secondary, s.primary, 0.35f);
        b.Blade(rootLead, rootTrail, midLead, midTrail, up, rootThickness, rootThickness * 0.6f, inner, inner);
        b.Blade(midLead, midTrail, tipLead, tipTrail, up, rootThickness * 0.6f, rootThickness * 0.3f, outer,
                lights ? s.Glow() : outer);
        // Bosses carry a row of claws along the leading edge.
        if (s.boss) {
            for (int i = 1; i <= 2; ++i) {
                // The two claws stand at 0.6 and 0.9 of the leading edge. Each is a cone, its end
                // radius being 0, that leans slightly outwards.
                float t = 0.3f + 0.3f * static_cast<float>(i);
                glm::vec3 base = glm::mix(rootLead, tipLead, t) - glm::vec3(0, 0, 0.01f);
                glm::vec3 dir = glm::normalize(glm::vec3(0, 0, 1) + d * 0.35f);
                b.Cylinder(base, dir, up, rootThickness * 0.6f, 0, 0.05f, 4, s.Dark(), false, false);
            }
        }
        b.mirror = false;
    }
}

// Builds one engine at c, pointing back along -Z: housing, outer shell, glowing rim, inner wall,
// recessed floor and a cone in the middle. r scales the widths and depth is how far the mouth lies
// behind c.
void Nozzle(ShipMeshBuilder& b, const ShipStyle& s, const glm::vec3& c, float r, float depth) {
    const int sides = 10;
    glm::vec3 back(0, 0, -1);
    // The housing reaches into the hull so the nozzle never floats, and is closed at the front for
    // where it stands out of a thin hull.
    b.Cylinder(c + glm::vec3(0, 0, 0.05f), back, unitY, 1.22f * r, 1.18f * r, 0.05f, sides, s.Trim(301), true, false);
    float outer0 = 1.12f * r, outer1 = 1.22f * r, inner = 0.95f * r;
    glm::vec3 mouth = c + back * depth;
    float recess = 0.55f * depth;
    // back points to -Z, so subtracting it moves forward into the nozzle. With a depth of 0.1 the
    // mouth is 0.1 behind c and the floor 0.045 behind it.
    glm::vec3 floor = mouth - back * recess;
    // Angle 0 is straight up and grows towards +X. Side k then has side 9 - k as its mirror image,
    // which the striping below uses.
    auto dir = [&](int k) {
        float a = 2 * pi * static_cast<float>(k) / sides;
        return unitY * std::cos(a) + unitX * std::sin(a);
    };
    glm::vec3 middle = c + back * (depth * 0.5f);
    for (int k = 0; k < sides; ++k) {
        glm::vec3 d0 = dir(k), d1 = dir(k + 1);
        const glm::vec3 shell[4] = {c + d0 * outer0, c + d1 * outer0, mouth + d1 * outer1, mouth + d0 * outer1};
        b.PolygonAway(shell, middle, std::min(k, sides - 1 - k) % 2 ? s.Dark() : s.Trim(302));  // striped alike on both sides
        const glm::vec3 rim[4] = {mouth + d0 * outer1, mouth + d1 * outer1, mouth + d1 * inner, mouth + d0 * inner};
        b.PolygonAway(rim, mouth - back * 0.01f, s.Glow(0.7f));
        const glm::vec3 wall[4] = {mouth + d0 * inner, mouth + d1 * inner, floor + d1 * (0.85f * inner), floor + d0 * (0.85f * inner)};
        // The shell is turned away from a point on the axis. The wall is seen from inside the
        // nozzle, so its reference point is put far outside instead, which turns it the other way.
        glm::vec3 outside = (wall[0] + wall[1]) * 0.5f + glm::normalize(d0 + d1) * 2.0f;
        b.PolygonAway(wall, outside, s.Glow(0.75f));
    }
    std::vector<glm::vec3> disc;
    for (int k = 0; k < sides; ++k) disc.push_back(floor + dir(k) * (0.85f * inner));
    b.PolygonAway(disc, floor - back * 0.01f, s.Glow());
    // A bright core cone inside the mouth.
    b.Cylinder(floor, back, unitY, 0.6f * inner, 0, recess * 0.9f, 6, s.Glow(), false, false);
}

// Chooses a layout from the number of engines and the shape of the tail, then builds a nozzle at
// each spot. Spots are x and y offsets from the tail's centre, and hull.engineSpread is compared
// with them as the half-width and half-height of the tail.
void AddEngines(ShipMeshBuilder& b, const ShipStyle& s, const HullShape& hull) {
    int n = s.look.engines.count;
    if (n <= 0) return;
    float r = s.look.engines.size;
    const glm::vec2 spread = hull.engineSpread;
    std::vector<glm::vec2> spots;
    if (n <= 3) {
        // The spacing follows the tail's width but stays between 2.35 and 4 radii. With r = 0.1
        // and spread.x = 0.3, 0.186 is too tight and becomes 0.235.
        float spacing = std::max(2.35f * r, std::min(0.62f * spread.x, 4.0f * r));
        if (n == 1) spots = {{0, 0}};
        if (n == 2) spots = {{-spacing * 0.5f, 0}, {spacing * 0.5f, 0}};
        if (n == 3) spots = {{-spacing, 0}, {0, 0}, {spacing, 0}};
        // Three in a line that would pass the tail's edge become a triangle, one above two. With r
        // = 0.1 that happens when spread.x is below 0.235.
        if (n == 3 && spacing > spread.x) spots = {{-spacing * 0.5f, -0.6f * r}, {0, 0.9f * r}, {spacing * 0.5f, -0.6f * r}};
    } else if (spread.y < 2.2f * r) {
        // A flat tail takes its nozzles side by side, in two rows when one would be too wide.
        float pitch = 2.3f * r;
        int rows = static_cast<float>(n) * pitch > 2 * spread.x + r ? 2 : 1;
        for (int row = 0; row < rows; ++row) {
            // The upper row takes the odd one: five nozzles in two rows split into 3 and 2. With a
            // single row the formula gives n.
            int count = row == 0 ? (n + rows - 1) / rows : n / rows;
            float y = rows == 1 ? 0.0f : (row == 0 ? 1.05f * r : -1.05f * r);
            for (int i = 0; i < count; ++i) spots.emplace_back((static_cast<float>(i) - 0.5f * static_cast<float>(count - 1)) * pitch, y);
        }
    } else {
        // A round tail takes them in a ring, fitted to it as far as the nozzles allow.
        float needed = 1.2f * r / std::sin(pi / static_cast<float>(n));
        // The ring may be squeezed to 0.7 of that radius in height, so that it follows a tail
        // wider than it is tall.
        float rx = std::max(needed, 0.55f * spread.x), ry = std::max(std::min(rx, 0.75f * spread.y), needed * 0.7f);
        for (int k = 0; k < n; ++k) {
            float a = pi / 2 + 2 * pi * static_cast<float>(k) / static_cast<float>(n);
            float x = std::cos(a);
            // Rounding leaves a tiny x for a nozzle at the top or bottom; it is set to 0 so that
            // the nozzle sits on the centre line.
            spots.emplace_back(std::abs(x) < 1e-5f ? 0.0f : x * rx, std::sin(a) * ry);
        }
    }
    for (const auto& p : spots) {
        glm::vec3 c(p.x, hull.engineY + p.y, hull.engineZ);
        Nozzle(b, s, c, r, s.engineDepth);
        // A nozzle beyond the tail's outline hangs on a strut from the hull.
        glm::vec2 rel(p.x / std::max(spread.x, 1e-3f), p.y / std::max(spread.y, 1e-3f));
        if (glm::length(rel) > 1.0f) {
            // The strut starts a quarter of the way out and ends at the nozzle. Both ends have the
            // same z, so its direction is never parallel to unitZ and the cross product below can
            // be normalized.
            glm::vec3 inner(p.x * 0.25f, hull.engineY + p.y * 0.25f, hull.engineZ + 0.03f);
            glm::vec3 along = c + glm::vec3(0, 0, 0.03f) - inner;
            glm::vec3 mid = (inner + c + glm::vec3(0, 0, 0.03f)) * 0.5f;
            glm::vec3 dir = glm::normalize(along);
            glm::vec3 across = glm::normalize(glm::cross(dir, unitZ));
            b.Box(mid, dir * (glm::length(along) * 0.5f), across * (0.35f * r), unitZ * (0.8f * r), s.Trim(303));
        }
    }
}

// Builds a fin that narrows to 0.3 of its chord at the tip and leans backwards. The root is sunk
// 0.012 into the hull so that no gap shows on a curved surface.
void Fin(ShipMeshBuilder& b, const ShipStyle& s, const glm::vec3& base, float height, float chord, bool top) {
    float dir = top ? 1.0f : -1.0f;
    glm::vec3 rootLead = base + glm::vec3(0, -0.012f * dir, chord * 0.5f);
    glm::vec3 rootTrail = base + glm::vec3(0, -0.012f * dir, -chord * 0.5f);
    // Limits the lean so that the tip's trailing edge stays in front of z = -0.5 or on it. For a
    // chord of 0.14 centred at z = -0.45, the root leads at -0.38 and the sweep can be 0.078 at
    // most. The max below stops a negative limit from tipping the fin forwards.
    float sweep = std::min(height * 0.9f, rootLead.z + 0.5f - chord * 0.3f);
    glm::vec3 tipLead = rootLead + glm::vec3(0, height * dir, -std::max(sweep, 0.0f));
    glm::vec3 tipTrail = tipLead - glm::vec3(0, 0, chord * 0.3f);
    b.Blade(rootLead, rootTrail, tipLead, tipTrail, unitX, 0.02f, 0.006f, s.Trim(401), s.Trim(402));
}

void Spike(ShipMeshBuilder& b, const ShipStyle& s, const glm::vec3& base, const glm::vec3& dir, float radius, float length) {
    b.Cylinder(base, dir, unitZ, radius, 0, length, 4, s.Trim(403), true, false);
}

// Places the fins according to the hull's layout: spikes round a ring, spikes on both faces of a
// disc, or upright fins along the spine of other hulls.
void AddFins(ShipMeshBuilder& b, const ShipStyle& s, const HullShape& hull) {
    int n = s.look.fins;
    if (n <= 0) return;
    if (hull.layout == HullShape::Layout::Ring) {
        // A crown of spikes round the ring.
        for (int k = 0; k < n; ++k) {
            float a = 2 * pi * static_cast<float>(k) / static_cast<float>(n);
            float x = std::sin(a);
            glm::vec3 d(std::abs(x) < 1e-5f ? 0.0f : x, std::cos(a), 0);
            // The base lies 0.7 of the tube's radius out from its middle, inside the tube, so the
            // spikes grow out of it.
            glm::vec3 base = glm::vec3(0, 0, hull.ringZ) + d * (hull.ringRadius + 0.7f * hull.ringTube);
            float length = hull.finHeight * (std::min(k, n - k) % 2 == 0 ? 1.0f : 0.7f);  // long and short in turn, alike on both sides
            Spike(b, s, base, d, 0.55f * hull.ringTube, length);
        }
        return;
    }
    // The upper side takes the odd one: five fins give 3 above and 2 below.
    int top = (n + 1) / 2, bottom = n / 2;
    if (hull.layout == HullShape::Layout::Disc) {
        for (int half = 0; half < 2; ++half) {
            int count = half == 0 ? top : bottom;
            for (int k = 0; k < count; ++k) {
                // The half step keeps the upper spikes off the nose: three stand at 60, 180 and
                // 300 degrees from +Z. The lower set is turned by another half step, so with equal
                // counts it falls between the upper ones.
                float a = pi / static_cast<float>(count) + 2 * pi * static_cast<float>(k) / static_cast<float>(count);
                if (half == 1) a += pi / static_cast<float>(count);
                float sx = std::sin(a);
                // SurfaceFrom straightens the normal only when x is exactly 0, so a sine that is
                // zero but for rounding has to be made 0.
                if (std::abs(sx) < 1e-5f) sx = 0;
                glm::vec3 radial = glm::normalize(glm::vec3(sx * hull.discRadius.x, 0, std::cos(a) * hull.discRadius.y));
                float x = 0.62f * hull.discRadius.x * sx, z = hull.discZ + 0.62f * hull.discRadius.y * std::cos(a);
                auto hit = SurfaceFrom(b, x, z, half == 0);
                if (!hit) continue;
                glm::vec3 dir = glm::normalize(radial * 0.75f + unitY * (half == 0 ? 0.65f : -0.65f));
                Spike(b, s, hit->point - dir * 0.01f, dir, 0.03f, hull.finHeight);
            }
        }
        return;
    }
    float span = hull.finFrom - hull.finTo;
    for (int half = 0; half < 2; ++half) {
        int count = half == 0 ? top : bottom;
        // A fin fills at most 0.8 of its share of the span, which leaves gaps: four fins on a span
        // of 0.5 get 0.1 each out of 0.125. The lower side can have a count of 0, hence the max.
        float chord = std::min(0.14f, 0.8f * span / static_cast<float>(std::max(count, 1)));
        for (int i = 0; i < count; ++i) {
            // Each fin stands in the middle of its share, counted from the front towards the back.
            float z = hull.finFrom - span * (static_cast<float>(i) + 0.5f) / static_cast<float>(count);
            auto hit = SurfaceFrom(b, 0, z, half == 0);
            if (!hit) continue;
            float height = hull.finHeight * (half == 0 ? 1.0f : 0.7f) * (0.85f + 0.25f * s.Noise(410, i, half));
            Fin(b, s, hit->point, height, chord, half == 0);
        }
    }
}

// Builds a six-sided base, a box for the head and two barrels, all in units of tr. On a surface
// that faces along Z the barrels follow the normal; elsewhere they point to +Z whatever the slope.
void Turret(ShipMeshBuilder& b, const ShipStyle& s, const glm::vec3& p, const glm::vec3& normal, float tr) {
    glm::vec3 fwd = ForwardAlong(normal);
    if (std::abs(glm::dot(normal, unitZ)) > 0.9f) fwd = unitY;
    glm::vec3 side = glm::normalize(glm::cross(normal, fwd));
    // The base starts 0.3 tr below the surface and ends 0.35 tr above it. The head begins at 0.25
    // tr, so the two overlap.
    b.Cylinder(p - normal * (0.3f * tr), normal, fwd, tr, 0.85f * tr, 0.65f * tr, 6, s.Dark(), false, true);
    glm::vec3 head = p + normal * (0.55f * tr);
    b.Box(head, side * (0.62f * tr), normal * (0.3f * tr), fwd * (0.7f * tr), s.Trim(501));
    glm::vec3 barrelDir = std::abs(glm::dot(normal, unitZ)) > 0.9f ? normal : unitZ;
    for (float x : {-0.3f, 0.3f}) {
        glm::vec3 start = head + side * (x * tr) + barrelDir * (0.5f * tr);
        b.Cylinder(start, barrelDir, normal, 0.11f * tr, 0.11f * tr, 1.6f * tr, 4, s.Dark(), false, true);
    }
}

void AddTurrets(ShipMeshBuilder& b, const ShipStyle& s, const HullShape& hull) {
    int n = s.look.turrets;
    if (n <= 0) return;
    float tr = s.boss ? 0.026f : 0.034f;
    if (hull.layout == HullShape::Layout::Ring) {
        // On the front face of the ring, round its upper half, guns towards the target.
        for (int k = 0; k < n; ++k) {
            // Centres the row on the top of the ring in steps of 28 degrees: three turrets stand
            // at -28, 0 and 28.
            float a = (static_cast<float>(k) - static_cast<float>(n - 1) * 0.5f) * Radians(28);
            float x = std::sin(a);
            glm::vec3 d(std::abs(x) < 1e-5f ? 0.0f : x, std::cos(a), 0);
            glm::vec3 p = glm::vec3(0, 0, hull.ringZ + hull.ringTube * 1.05f) + d * hull.ringRadius;
            Turret(b, s, p, unitZ, tr);
        }
        return;
    }
    if (hull.layout == HullShape::Layout::Disc) {
        for (int k = 0; k < n; ++k) {
            // One or two turrets are spaced as if there were three, so a pair stands 60 degrees to
            // either side of the front instead of on opposite edges.
            float a = (static_cast<float>(k) - static_cast<float>(n - 1) * 0.5f) * (2 * pi / static_cast<float>(std::max(n, 3)));
            float x = std::sin(a);
            if (std::abs(x) < 1e-5f) x = 0;
            auto hit = SurfaceFrom(b, hull.turretSide * x, hull.discZ + 0.55f * hull.discRadius.y * std::cos(a), true);
            if (hit) Turret(b, s, hit->point, hit->normal, tr);
        }
        return;
    }
    // The second coordinate of a spot is a position along Z.
    std::vector<glm::vec2> spots;  // x >= 0; x > 0 is mirrored
    float span = hull.turretFrom - hull.turretTo;
    if (hull.turretSide <= 0 || n == 1) {
        for (int i = 0; i < n; ++i) spots.emplace_back(0, hull.turretFrom - span * (static_cast<float>(i) + 0.5f) / static_cast<float>(n));
    } else {
        int pairs = n / 2;
        if (n % 2 == 1) spots.emplace_back(0, hull.turretFrom);
        // With an odd count, the front place belongs to the single turret and the pairs move back
        // one share. Five turrets put one at turretFrom and the pairs at 1.5/3 and 2.5/3 of the
        // span; four put the pairs at 1/4 and 3/4.
        for (int i = 0; i < pairs; ++i)
            spots.emplace_back(hull.turretSide, hull.turretFrom - span * (static_cast<float>(i) + 0.5f + (n % 2)) /
                                                                       static_cast<float>(pairs + (n % 2)));
    }
    for (const auto& spot : spots) {
        auto hit = SurfaceFrom(b, spot.x, spot.y, true);
        if (!hit) continue;
        // A turret on the centre line is its own mirror image and must not be built twice.
        b.mirror = spot.x > 1e-4f;
        Turret(b, s, hit->point, hit->normal, tr);
        b.mirror = false;
    }
}

// Builds a dark socket, a glowing eyeball and a pupil along the direction the hull gives for its
// eye. That direction must not be vertical, because the up vector is what remains of +Y after
// removing it.
void Eye(ShipMeshBuilder& b, const ShipStyle& s, const HullShape& hull) {
    glm::vec3 f = glm::normalize(hull.eyeForward);
    glm::vec3 up = glm::normalize(unitY - f * glm::dot(unitY, f));
    glm::vec3 e = hull.eyeCentre;
    float r = hull.eyeRadius * (s.boss ? 1.3f : 1.0f);
    b.Cylinder(e - f * (0.55f * r), f, up, 1.3f * r, 1.15f * r, 0.6f * r, 10, s.Dark(), true, false);
    b.Ellipsoid(e, unitX, up, f, {r, r, 0.7f * r}, 3, 10, s.Glow(), -0.25f);
    ShipPaint pupil{glm::vec3(0.03f, 0.02f, 0.03f), 0};
    // The pupil is 0.2 r wide and 0.66 r tall, a vertical slit. Its front reaches 0.76 r, just
    // past the eyeball's 0.7 r, so it shows on the surface.
    b.Ellipsoid(e + f * (0.62f * r), unitX, up, f, {0.2f * r, 0.66f * r, 0.14f * r}, 2, 6, pupil, -0.4f);
    if (s.boss || s.look.detail >= 0.6f) {
        // A heavy brow, lower at the middle: the scowl that makes an eye read as hostile.
        b.mirror = true;
        glm::vec3 rootLead = e + up * (1.05f * r) + unitX * (0.12f * r) + f * (0.45f * r);
        glm::vec3 tipLead = e + up * (1.5f * r) + unitX * (1.35f * r) + f * (0.15f * r);
        b.Blade(rootLead, rootLead - f * (0.7f * r), tipLead, tipLead - f * (0.55f * r), up, 0.3f * r, 0.18f * r, s.Trim(601),
                s.Trim(602));
        b.mirror = false;
    }
}

void AddCockpit(ShipMeshBuilder& b, const ShipStyle& s, const HullShape& hull) {
    using Cockpit = ShipLook::Cockpit;
    Cockpit kind = s.look.cockpit;
    if (kind == Cockpit::None) return;
    // Comes before the test for a disc, so that a saucer can still have an eye.
    if (kind == Cockpit::Eye) {
        Eye(b, s, hull);
        return;
    }
    if (hull.layout == HullShape::Layout::Disc) return;  // the saucer's dome is its canopy or visor
    auto hit = SurfaceFrom(b, 0, hull.cockpitZ, true);
    if (!hit) return;
    glm::vec3 n = hit->normal, fwd = ForwardAlong(n);
    float cw = hull.cockpitWidth;
    if (kind == Cockpit::Bubble) {
        // The height grows with the width up to 0.06: a cockpitWidth of 0.05 gives 0.043, and 0.1
        // would give 0.078 and is cut. A quarter of it is sunk into the hull below.
        float ch = std::min(0.7f * cw + 0.008f, 0.06f);
        b.Ellipsoid(hit->point - n * (0.25f * ch), unitX, fwd, n, {cw, hull.cockpitLength * 0.5f, ch}, 3, 8, s.Glass(), 0);
    } else {
        glm::vec3 p = hit->point;
        // The frame's top is 0.016 above the surface and the light's 0.017, so the light shows
        // through instead of fighting with the frame for the same depth.
        b.Box(p + n * 0.004f - fwd * 0.012f, unitX * (cw * 1.2f), n * 0.012f, fwd * 0.022f, s.Dark());
        b.Box(p + n * 0.01f + fwd * 0.006f, unitX * cw, n * 0.007f, fwd * 0.012f, s.Glow());
    }
}

// Scatters plates, light strips and boxes over a spine hull, each with a mirrored twin. The random
// numbers come in sequence from one generator, so adding, removing or reordering a draw changes
// the look of ships with existing seeds.
void AddGreebles(ShipMeshBuilder& b, const ShipStyle& s, const HullShape& hull, ShipRandom& rng) {
    if (hull.layout != HullShape::Layout::Spine) return;
    // A detail of 0.5 makes 4.5, rounded to 5 tries, or 11 on a boss. Tries that find no good
    // place are dropped, so fewer details may appear.
    int count = static_cast<int>(std::round(s.look.detail * (s.boss ? 22.0f : 9.0f)));
    float scale = s.boss ? 0.75f : 1.0f;
    for (int i = 0; i < count; ++i) {
        // These six draws happen before anything can skip the try, so a place that is refused uses
        // up the same six numbers.
        float z = rng.Range(hull.detailTo, hull.detailFrom);
        float fraction = rng.Range(0.15f, 0.85f);
        bool top = rng.Range(0.0f, 1.0f) < 0.75f;
        float kind = rng.Range(0.0f, 1.0f);
        float a = rng.Range(0.02f, 0.05f) * scale, len = rng.Range(0.03f, 0.08f) * scale;
        // A ray from the side finds the hull's half-width at this z. The detail then goes between
        // 15 and 85 percent of it, away from both the centre line and the outer edge.
        auto side = b.Raycast({3, hull.engineY, z}, {-1, 0, 0});
        if (!side) continue;
        float x = fraction * side->point.x;
        auto hit = SurfaceFrom(b, x, z, top);
        // Surfaces steeper than about 70 degrees from level are skipped.
        if (!hit || std::abs(hit->normal.y) < 0.35f) continue;
        glm::vec3 n = hit->normal, tz = ForwardAlong(n);
        glm::vec3 tx = glm::normalize(glm::cross(tz, n));
        glm::vec3 p = hit->point;
        b.mirror = true;
        // Out of a hundred, about 55 details are plates, 25 light strips and 20 boxes.
        if (kind < 0.55f) {
            const glm::vec3 corners[4] = {p - tx * a - tz * len, p + tx * a - tz * len, p + tx * a + tz * len, p - tx * a + tz * len};
            ShipPaint plate = rng.Range(0.0f, 1.0f) < 0.5f ? s.Trim(701, i) : s.Plating(702, i, 0);
            plate.color *= 0.9f;
            b.Plate(corners, 0.1f, 0.006f, plate, s.Dark());
        } else if (kind < 0.8f) {
            float w = 0.25f * a;
            const glm::vec3 corners[4] = {p - tx * w - tz * len, p + tx * w - tz * len, p + tx * w + tz * len, p - tx * w + tz * len};
            b.Plate(corners, 0.05f, 0.004f, s.Glow(0.9f), s.Dark());
        } else {
            float h = 0.5f * a;
            // The box is centred half of h above the surface but reaches h each way, so its lower
            // part is buried.
            b.Box(p + n * (0.5f * h), tx * (0.6f * a), n * h, tz * (0.5f * len), s.Trim(703, i));
        }
        b.mirror = false;
    }
}

// Lays thin glowing strips along the hull's seam lines. Each seam needs an outward direction for
// every point, as the two lists are read with the same index.
void AddSeams(ShipMeshBuilder& b, const ShipStyle& s, const HullShape& hull) {
    if (!(s.look.detail >= 0.5f || s.look.pulse > 0 || s.boss)) return;
    float width = s.boss ? 0.0045f : 0.006f;
    b.mirror = true;
    for (const auto& seam : hull.seams) {
        for (size_t i = 0; i + 1 < seam.points.size(); ++i) {
            // Lifted slightly off the hull so that the strip does not flicker against the surface
            // beneath it.
            glm::vec3 p0 = seam.points[i] + seam.outward[i] * 0.003f;
            glm::vec3 p1 = seam.points[i + 1] + seam.outward[i + 1] * 0.003f;
            glm::vec3 out = glm::normalize(seam.outward[i] + seam.outward[i + 1]);
            glm::vec3 across = glm::cross(p1 - p0, out);
            // Two points that coincide, or a segment that runs along the outward direction, leave
            // no sideways direction to normalize.
            if (glm::length(across) < 1e-6f) continue;
            across = glm::normalize(across) * width;
            const glm::vec3 strip[4] = {p0 - across, p1 - across, p1 + across, p0 + across};
            // The reference point lies on the hull's side of the strip, so the strip faces
            // outwards.
            b.PolygonAway(strip, (p0 + p1) * 0.5f - out, s.Glow(0.95f));
        }
    }
    b.mirror = false;
}

}  // namespace

Mesh BuildShipMesh(const ShipLook& look) {
    ShipStyle style(look);
    // The same look always starts from the same seed. Only AddGreebles draws from this generator,
    // so the other parts do not depend on its sequence.
    ShipRandom rng(look.seed);
    ShipMeshBuilder builder;
    // On while the hull is built and off for the parts added to it.
    builder.recordSurface = true;
    HullShape hull = BuildHull(builder, style);
    builder.recordSurface = false;
    AddWings(builder, style, hull);
    AddEngines(builder, style, hull);
    AddFins(builder, style, hull);
    AddTurrets(builder, style, hull);
    AddCockpit(builder, style, hull);
    AddGreebles(builder, style, hull, rng);
    AddSeams(builder, style, hull);

    // Fit the ship to its length exactly: eyes and lamps may poke past the nose, so the length along Z
    // is measured and scaled to `size`, centred on the origin.
    Mesh mesh = builder.Finish(1.0f);
    // Without vertices there is no length to measure, and the limits below would keep their
    // starting values.
    if (mesh.vertices.empty()) return mesh;
    float zMin = std::numeric_limits<float>::max(), zMax = std::numeric_limits<float>::lowest();
    for (const auto& v : mesh.vertices) {
        zMin = std::min(zMin, v.position.z);
        zMax = std::max(zMax, v.position.z);
    }
    // Only Z is stretched, before the uniform scaling. With z from -0.5 to 0.6 the middle is 0.05
    // and the scale 1/1.1, so the ends land on -0.5 and 0.5; a size of 4 puts them at -2 and 2.
    // The lower limit avoids dividing by zero for a flat mesh.
    float zScale = 1.0f / std::max(zMax - zMin, 1e-4f);
    float zMid = (zMin + zMax) * 0.5f;
    // The vertices move below, so the bounds are gathered afresh, starting from reversed extremes
    // that the first vertex replaces.
    mesh.boundsMin = glm::vec3(std::numeric_limits<float>::max());
    mesh.boundsMax = glm::vec3(std::numeric_limits<float>::lowest());
    for (auto& v : mesh.vertices) {
        v.position.z = (v.position.z - zMid) * zScale;
        v.position *= look.size;
        // Stretching along Z tilts normals the inverse way.
        v.normal = glm::normalize(glm::vec3(v.normal.x, v.normal.y, v.normal.z / zScale));
        mesh.boundsMin = glm::min(mesh.boundsMin, v.position);
        mesh.boundsMax = glm::max(mesh.boundsMax, v.position);
    }
    return mesh;
}

}  // namespace game
