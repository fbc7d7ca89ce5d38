/*
 * Builds the main body of a ship in one of ten hull forms and reports where other parts can be
 * attached to it. BuildHull picks the form from the style; the chosen function turns a table of
 * stations or a ring of points into polygons in the shared builder, then fills a HullShape with
 * positions for engines, wings, cockpit, eye, fins, turrets and glowing seams. Sizes are fractions
 * of the half width and half height, while positions along Z are absolute in the unit length from
 * +0.5 to -0.5. The loft painters see station and face numbers, so a station table and its role
 * function must be changed together. Hulls that use the builder's mirror flag for paired parts
 * must clear it again before returning.
 */
#include "shipmesh/ShipMeshHulls.h"

#include <algorithm>
#include <cmath>
#include <glm/geometric.hpp>

namespace game {

namespace {

using Profile = std::vector<glm::vec2>;
constexpr float pi = 3.14159265358979f;

// Plain-number description of a station of a hull running along Z.
struct Station {
    // `y` lifts the centre of the section off the axis and `droop` pulls its sides down. Both
    // default to zero, so a table row names them just where it needs them.
    float z, halfWidth, top, bottom, y = 0, droop = 0;
};

// Stations that would fall at or behind the last one are dropped: long engines shorten a hull, and its
// last station (the tail the nozzles sit on) moves forward past the stations planned for a long one.
std::vector<LoftStation> AlongZ(std::vector<Station> list, float x = 0) {
    std::vector<LoftStation> out;
    // The list must not be empty, since its last entry sets the limit for the others.
    const float tail = list.back().z;
    for (size_t i = 0; i < list.size(); ++i) {
        const Station& s = list[i];
        bool last = i + 1 == list.size();
        // With a tail at -0.3 the limit is -0.27, so planned stations at -0.28 and -0.36 go and
        // the one at -0.2 stays. The 0.03 margin avoids a very short last band. As the tables run
        // from nose to tail, entries are lost just before the end, and the numbers of the stations
        // ahead of them keep their meaning for role functions and seams.
        if (!last && s.z < tail + 0.03f) continue;
        LoftStation st;
        st.center = glm::vec3(x, s.y, s.z);
        st.halfWidth = s.halfWidth;
        st.top = s.top;
        st.bottom = s.bottom;
        st.droop = s.droop;
        out.push_back(st);
    }
    return out;
}

// Evenly spaced points starting at the top, counter-clockwise.
Profile Round(int sides) {
    Profile p;
    for (int k = 0; k < sides; ++k) {
        // Starts at 90 degrees and turns towards -X: with 8 sides, point 0 is the top, 2 the left,
        // 4 the bottom and 6 the right.
        float a = pi / 2 + 2 * pi * static_cast<float>(k) / static_cast<float>(sides);
        float x = std::cos(a), y = std::sin(a);
        // Sine and cosine miss zero slightly at the quarter turns. Snapping puts the top and
        // bottom points exactly on the centre line, so both halves of a section match.
        p.emplace_back(std::abs(x) < 1e-6f ? 0.0f : x, std::abs(y) < 1e-6f ? 0.0f : y);
    }
    return p;
}

// A symmetric profile from its top point, its left half (top to bottom) and its bottom point.
Profile Symmetric(glm::vec2 top, std::initializer_list<glm::vec2> left, glm::vec2 bottom) {
    Profile p{top};
    p.insert(p.end(), left.begin(), left.end());
    p.push_back(bottom);
    std::vector<glm::vec2> l(left);
    // Walks the left half backwards, because the outline climbs from the bottom to the top on the
    // right. Three left points give 8 in all, and point 6 is the mirror image of point 2. Seams
    // pick their point by this numbering.
    for (auto it = l.rbegin(); it != l.rend(); ++it) p.emplace_back(-it->x, it->y);
    return p;
}

// What a face is for, decided before its paint is looked up. Belly need not be chosen by a role
// function: Painter turns low-lying plating into it.
enum class Role { Plating, Belly, Trim, Glow, Dark, Glass };

// Paints the faces of a loft by role; plating varies panel by panel with mirror-invariant keys. A loft
// running across the ship (a crossbar) is its own mirror image end to end: give its station count so
// that the two halves are painted alike.
ShipMeshBuilder::LoftPaint Painter(const ShipStyle& style, const Profile& profile, uint32_t salt,
                                   std::function<Role(int station, int quad)> role = {}, int acrossStations = 0) {
    int n = static_cast<int>(profile.size());
    // The style is captured by reference and must outlive the returned function. The profile and
    // the role function are copied, so those may be temporaries.
    return [&style, n, salt, role, profile, acrossStations](int station, int quad) -> ShipPaint {
        // Caps come in as quad -1. The start cap is plated and the end cap dark, since the tail is
        // where the nozzles sit; on a part that runs across the ship both ends are plated, or left
        // and right would differ.
        if (quad < 0) return station < 0 || acrossStations > 0 ? style.Plating(salt, -1, 0) : style.Dark();
        // Folds the right half onto the left. Eight stations make bands 0 to 6, so band 6 becomes
        // 0, band 4 becomes 2 and the middle band 3 stays. The role function sees folded numbers
        // too.
        if (acrossStations > 0) station = std::min(station, acrossStations - 2 - station);
        // Gives both mirror images of a face one number: with 8 points, quad 7 becomes 0 and quad
        // 4 becomes 3. Role functions therefore test the left half alone.
        int sym = std::min(quad, n - 1 - quad);
        Role r = role ? role(station, sym) : Role::Plating;
        if (r == Role::Plating) {
            float mid = (profile[quad].y + profile[(quad + 1) % n].y) * 0.5f;
            // Compares the middle height of the face on the unit profile. On an 8-sided round,
            // quad 3 averages about -0.85 and turns to belly, while quad 2 averages about -0.35
            // and stays plating. Faces given another role are left alone.
            if (mid < -0.4f) r = Role::Belly;
        }
        switch (r) {
            case Role::Belly: {
                ShipPaint p = style.Plating(salt, station, sym);
                p.color *= 0.78f;
                return p;
            }
            // Packs band and face into one key; the factor keeps keys distinct as long as a
            // profile has fewer than 31 folded faces.
            case Role::Trim: return style.Trim(salt, station * 31 + sym);
            case Role::Glow: return style.Glow();
            case Role::Dark: return style.Dark();
            case Role::Glass: return style.Glass();
            default: return style.Plating(salt, station, sym);
        }
    };
}

// A seam along one profile point of a loft, from station `from` to `to` (inclusive).
HullShape::Seam SeamAlong(const LoftGrid& grid, const std::vector<LoftStation>& stations, int point, int from, int to) {
    HullShape::Seam seam;
    // AlongZ may have dropped stations, so the range asked for can run past the end of the loft.
    // `stations` must be the list the grid was built from, as both are read with the same index.
    to = std::min(to, static_cast<int>(grid.points.size()) - 1);
    for (int s = from; s <= to; ++s) {
        glm::vec3 p = grid.points[s][point];
        glm::vec3 out = p - stations[s].center;
        // Keeps the outward direction square to the ship's axis, whatever the slope of the hull
        // along its length.
        out.z = 0;
        // At a nose drawn to a point the grid point equals the centre, and normalizing a zero
        // vector would give NaN. Skipping both pushes keeps points and directions paired.
        if (glm::length(out) < 1e-6f) continue;
        seam.points.push_back(p);
        seam.outward.push_back(glm::normalize(out));
    }
    return seam;
}

struct Dims {
    // Half width, half height, and the Z where the hull ends. The hull stops engineDepth short of
    // -0.5: a depth of 0.1 puts the tail at -0.4.
    float hw, hh, tail;
};

Dims DimsOf(const ShipStyle& s) { return {s.look.width * 0.5f, s.look.height * 0.5f, -0.5f + s.engineDepth}; }

// Lofts a body that is widest far aft, from a nose drawn to a point slightly below the axis. The
// spine is trimmed from station 2 back.
HullShape Dart(ShipMeshBuilder& b, const ShipStyle& s) {
    auto [hw, hh, tail] = DimsOf(s);
    Profile profile = Symmetric({0, 1}, {{-0.55f, 0.62f}, {-1, 0}, {-0.6f, -0.55f}}, {0, -0.8f});
    auto stations = AlongZ({{0.5f, 0, 0, 0, -0.15f * hh},
                            {0.36f, 0.22f * hw, 0.38f * hh, 0.35f * hh, -0.08f * hh},
                            {0.18f, 0.48f * hw, 0.75f * hh, 0.62f * hh},
                            {0.0f, 0.74f * hw, hh, 0.85f * hh},
                            {-0.2f, 0.95f * hw, hh, 0.95f * hh},
                            {-0.36f, hw, 0.92f * hh, 0.92f * hh},
                            {tail, 0.8f * hw, 0.8f * hh, 0.8f * hh}});
    auto grid = b.Loft(stations, profile, Painter(s, profile, 11, [](int st, int q) {
                           return q == 0 && st >= 2 ? Role::Trim : Role::Plating;
                       }));
    HullShape h;
    h.wingZ = 0.08f;
    h.wingDihedral = 3;
    // The last station always survives AlongZ, so this is the tail itself, however many stations
    // were dropped before it.
    h.engineZ = stations.back().center.z;
    h.engineSpread = {0.8f * hw, 0.8f * hh};
    h.cockpitZ = 0.2f;
    h.cockpitWidth = 0.42f * hw;
    h.cockpitLength = 0.13f;
    h.eyeCentre = {0, 0.55f * hh, 0.28f};
    h.eyeForward = glm::normalize(glm::vec3(0, 0.35f, 1));
    // The eye grows with the hull until the half width reaches about 0.17, then stays at 0.055 so
    // that a wide hull does not get a huge one.
    h.eyeRadius = std::min(0.32f * hw, 0.055f);
    h.finFrom = -0.08f;
    h.finTo = -0.4f;
    h.finHeight = 0.05f + 1.2f * hh;
    h.turretFrom = 0.08f;
    h.turretTo = -0.3f;
    h.turretSide = 0.45f * hw;
    // Point 6 is the widest point on the right side, (1, 0) in the profile. Station 0 is left out
    // because the nose has no size there.
    h.seams.push_back(SeamAlong(grid, stations, 6, 1, 5));
    return h;
}

// Lofts a slab that widens almost to the tail. Besides the spine, the upper faces next to the side
// edge are trimmed on odd bands, which gives an alternating pattern along the hull.
HullShape Wedge(ShipMeshBuilder& b, const ShipStyle& s) {
    auto [hw, hh, tail] = DimsOf(s);
    Profile profile = Symmetric({0, 1}, {{-0.3f, 0.82f}, {-0.75f, 0.32f}, {-1, 0}, {-0.78f, -0.4f}}, {0, -0.62f});
    auto stations = AlongZ({{0.5f, 0, 0, 0, -0.1f * hh},
                            {0.3f, 0.26f * hw, 0.5f * hh, 0.45f * hh},
                            {0.08f, 0.52f * hw, 0.74f * hh, 0.7f * hh},
                            {-0.16f, 0.78f * hw, 0.92f * hh, 0.88f * hh},
                            {-0.38f, hw, hh, hh},
                            {tail, 0.95f * hw, 0.86f * hh, 0.9f * hh}});
    auto grid = b.Loft(stations, profile, Painter(s, profile, 12, [](int st, int q) {
                           if (q == 0 && st >= 1) return Role::Trim;
                           if (q == 2 && st % 2 == 1) return Role::Trim;
                           return Role::Plating;
                       }));
    // A raised command deck on the rear half gives the slab a silhouette from the side.
    if (s.look.detail >= 0.35f) {
        // The sides of this profile run from 0.1 down to -1, averaging -0.45, so Painter shades
        // them as belly and the deck stands out from the hull around it.
        Profile deck = Symmetric({0, 1}, {{-0.6f, 1}, {-1, 0.1f}, {-1, -1}}, {0, -1});
        float y = 0.75f * hh;
        // With hh = 0.1 the deck is centred at 0.075 and dh is 0.057: its top reaches 0.132, above
        // the hull's 0.1, and its floor at 0.018 is buried in the hull. The fixed 0.012 keeps it
        // visible on very flat ships.
        float dh = 0.45f * hh + 0.012f;
        auto deckStations = AlongZ({{-0.02f, 0.12f * hw, 0.5f * dh, 0.5f * dh, y},
                                    {-0.08f, 0.22f * hw, dh, dh, y},
                                    {-0.28f, 0.26f * hw, dh, dh, y},
                                    {-0.36f, 0.2f * hw, 0.7f * dh, dh, y}});
        b.Loft(deckStations, deck, Painter(s, deck, 13, [](int st, int q) { return q == 1 ? Role::Trim : Role::Plating; }));
    }
    HullShape h;
    h.wingZ = -0.05f;
    h.engineZ = stations.back().center.z;
    h.engineSpread = {0.85f * hw, 0.75f * hh};
    h.cockpitZ = 0.16f;
    h.cockpitWidth = 0.3f * hw;
    h.cockpitLength = 0.12f;
    h.eyeCentre = {0, 0.6f * hh, 0.22f};
    h.eyeForward = glm::normalize(glm::vec3(0, 0.45f, 1));
    h.eyeRadius = std::min(0.22f * hw, 0.055f);
    h.finFrom = -0.1f;
    h.finTo = -0.42f;
    h.finHeight = 0.05f + hh;
    h.turretFrom = 0.2f;
    h.turretTo = -0.36f;
    h.turretSide = 0.42f * hw;
    h.seams.push_back(SeamAlong(grid, stations, 7, 1, 5));
    return h;
}

// Builds a disc ring by ring with single quads instead of a loft, from the top centre over the rim
// to the bottom centre. Height comes from the look directly, without halving.
HullShape Saucer(ShipMeshBuilder& b, const ShipStyle& s) {
    const auto& look = s.look;
    float h = look.height;
    float rx = look.width * 0.5f;
    // Radius and centre are chosen together so that the front stays at 0.5 and the back lands on
    // the tail. With an engineDepth of 0.1 the radius is 0.45 and the centre 0.05, giving 0.5 and
    // -0.4.
    float rz = 0.5f - s.engineDepth * 0.5f;
    float cz = s.engineDepth * 0.5f;
    // x is a fraction of the disc radius and y a height in ship units. The first and last entries
    // have zero radius, so the quads next to them shrink to triangles.
    const glm::vec2 pr[] = {{0, 0.5f * h},      {0.17f, 0.47f * h}, {0.3f, 0.37f * h},   {0.37f, 0.24f * h},
                            {0.62f, 0.14f * h}, {0.86f, 0.07f * h}, {1.0f, 0.0f},        {0.9f, -0.08f * h},
                            {0.62f, -0.16f * h}, {0.34f, -0.24f * h}, {0.16f, -0.28f * h}, {0, -0.29f * h}};
    const int rings = static_cast<int>(std::size(pr));
    const int segments = s.boss ? 28 : 20;
    bool bubble = look.cockpit == ShipLook::Cockpit::Bubble;
    bool slit = look.cockpit == ShipLook::Cockpit::Slit;
    // A saucer without engines gets a glowing rim at any detail level.
    bool rimGlow = look.engines.count == 0 || look.detail >= 0.5f;
    auto point = [&](int j, int k) {
        float a = 2 * pi * static_cast<float>(k) / static_cast<float>(segments);
        float sx = std::sin(a), cz2 = std::cos(a);
        // Angles 0 and a full turn must give the same x, or the last segment would not close
        // exactly on the first. Rounding leaves a tiny sine there, and at the half turn, which is
        // cleared here.
        if (std::abs(sx) < 1e-6f) sx = 0;
        return glm::vec3(rx * pr[j].x * sx, pr[j].y, cz + rz * pr[j].x * cz2);
    };
    for (int j = 0; j + 1 < rings; ++j) {
        for (int k = 0; k < segments; ++k) {
            int sym = std::min(k, segments - 1 - k);
            // Segment k spans the angles k..k+1 from the nose; its distance from the nose in segments.
            int fromNose = std::min(k, segments - 1 - k);
            ShipPaint paint = s.Plating(21, j, sym);
            if (j <= 1) paint = bubble ? s.Glass() : s.Plating(22, j, sym);
            else if (j == 2) paint = slit && fromNose < segments / 8 ? s.Glow() : s.Plating(23, j, sym);
            else if (j == 3) paint = s.Trim(24, sym);
            else if (j == 4 && look.detail >= 0.4f && sym % 2 == 1) paint = s.Trim(25, sym);
            else if (j == 6) paint = s.Trim(26, sym);
            else if (j == 7) paint = rimGlow ? s.Glow(0.9f) : s.Trim(27, sym);
            else if (j >= 8) paint.color *= 0.75f;
            // The corner order steps to the next ring first and then round from the nose towards
            // +X. That makes the faces point up on the upper side and down on the lower; another
            // order could turn the disc inside out.
            b.Quad(point(j, k), point(j + 1, k), point(j + 1, k + 1), point(j, k + 1), paint);
        }
    }
    HullShape shape;
    shape.layout = HullShape::Layout::Disc;
    shape.discRadius = {rx, rz};
    shape.discZ = cz;
    shape.discTop = 0.14f * h;
    shape.wingZ = cz + 0.12f;
    // Set 0.04 in from the back edge, because the disc thins to nothing at the rim itself.
    shape.engineZ = cz - rz + 0.04f;
    shape.engineSpread = {0.35f * rx, 0.06f * h};
    shape.cockpitZ = cz;
    shape.cockpitWidth = 0.3f * rx;
    shape.cockpitLength = 0.3f * rz;
    shape.eyeCentre = {0, 0.28f * h, cz + 0.31f * rz};
    shape.eyeForward = glm::normalize(glm::vec3(0, 0.3f, 1));
    shape.eyeRadius = std::min(0.12f * std::min(rx, rz), 0.7f * h);
    shape.turretSide = 0.5f * rx;
    shape.finHeight = 0.08f + 0.3f * h;
    return shape;
}

// Lofts a short rounded body that starts at z = 0.24 and lets the claws make up the rest of the
// length to 0.5. Body faces are emitted once; the claws and legs are described for the right side
// and doubled by the mirror flag.
HullShape Crab(ShipMeshBuilder& b, const ShipStyle& s) {
    auto [hw, hh, tail] = DimsOf(s);
    float bw = 0.68f * hw;  // the body; the claws reach to the full width
    Profile profile = Round(10);
    auto stations = AlongZ({{0.24f, 0.5f * bw, 0.45f * hh, 0.5f * hh, -0.05f * hh},
                            {0.18f, 0.8f * bw, 0.8f * hh, 0.8f * hh},
                            {0.06f, 0.97f * bw, 0.97f * hh, 0.95f * hh},
                            {-0.1f, bw, hh, hh},
                            {-0.26f, 0.92f * bw, 0.88f * hh, 0.85f * hh},
                            {-0.38f, 0.7f * bw, 0.62f * hh, 0.6f * hh},
                            {tail, 0.45f * bw, 0.4f * hh, 0.4f * hh}});
    auto grid = b.Loft(stations, profile, Painter(s, profile, 31, [](int st, int q) {
                           if (q == 0 && st >= 1 && st <= 3) return Role::Trim;
                           if (q == 2 && st % 2 == 0) return Role::Trim;
                           return Role::Plating;
                       }));
    // Claws: an arm from the front corner bending forward into a pincer, and a shorter inner jaw.
    b.mirror = true;
    // One thickness scales claws and legs. A width of 0.8 gives 0.044; the limits hold it between
    // 0.035 and 0.085 on very narrow or very wide ships.
    float ra = std::clamp(0.055f * s.look.width, 0.035f, 0.085f);
    // The arm begins at 0.8 bw, where the body is about 0.94 bw wide, so its open-looking start is
    // buried. The last radius is zero, which draws the claw to a point at the nose limit.
    const glm::vec3 arm[] = {{0.8f * bw, -0.1f * hh, 0.08f},
                             {0.92f * hw, -0.05f * hh, 0.22f},
                             {0.88f * hw, 0, 0.34f},
                             {0.72f * hw, 0, 0.44f},
                             {0.42f * hw, 0, 0.5f}};
    const glm::vec2 armRadii[] = {{0.8f * ra, 0.65f * ra}, {ra, 0.8f * ra}, {1.3f * ra, 0.95f * ra}, {0.7f * ra, 0.6f * ra}, {0, 0}};
    Profile claw = Round(6);
    auto armStations = ShipMeshBuilder::PathStations(arm, armRadii, {0, 1, 0});
    b.Loft(armStations, claw, Painter(s, claw, 32, [](int st, int) { return st >= 2 ? Role::Trim : Role::Plating; }));
    const glm::vec3 jaw[] = {{0.86f * hw, -0.02f, 0.33f}, {0.7f * hw, -0.02f, 0.4f}, {0.56f * hw, -0.01f, 0.43f}};
    const glm::vec2 jawRadii[] = {{0.75f * ra, 0.6f * ra}, {0.45f * ra, 0.4f * ra}, {0, 0}};
    auto jawStations = ShipMeshBuilder::PathStations(jaw, jawRadii, {0, 1, 0});
    b.Loft(jawStations, claw, Painter(s, claw, 33, [](int, int) { return Role::Trim; }));
    if (s.look.detail >= 0.4f) {
        // Three short legs a side, folded under the body.
        for (int i = 0; i < 3; ++i) {
            float z = -0.04f - 0.12f * static_cast<float>(i);
            const glm::vec3 leg[] = {{0.75f * bw, -0.2f * hh, z}, {1.02f * bw, -0.9f * hh, z - 0.03f}, {1.12f * bw, -1.6f * hh, z - 0.08f}};
            const glm::vec2 legRadii[] = {{0.45f * ra, 0.45f * ra}, {0.35f * ra, 0.35f * ra}, {0, 0}};
            // Legs run sideways and down, so the usual +Y hint would be nearly parallel to them
            // and could not orient the sections. +Z is well clear of the path.
            auto legStations = ShipMeshBuilder::PathStations(leg, legRadii, {0, 0, 1});
            Profile legProfile = Round(4);
            b.Loft(legStations, legProfile, Painter(s, legProfile, 34, [](int, int) { return Role::Dark; }));
        }
    }
    // The flag belongs to the shared builder. Left on, whatever is built next would be emitted
    // twice.
    b.mirror = false;
    HullShape h;
    h.wingZ = -0.02f;
    h.engineZ = stations.back().center.z;
    h.engineSpread = {0.45f * bw, 0.4f * hh};
    h.cockpitZ = 0.14f;
    h.cockpitWidth = 0.3f * bw;
    h.cockpitLength = 0.1f;
    h.eyeCentre = {0, 0.05f * hh, 0.235f};
    h.eyeForward = glm::normalize(glm::vec3(0, 0.1f, 1));
    h.eyeRadius = std::min(0.4f * hh, 0.07f);
    h.finFrom = 0.02f;
    h.finTo = -0.38f;
    h.finHeight = 0.05f + hh;
    h.turretFrom = 0.1f;
    h.turretTo = -0.32f;
    h.turretSide = 0.5f * bw;
    h.detailFrom = 0.2f;
    // Point 8 of the ten lies 18 degrees above the widest point on the right side.
    h.seams.push_back(SeamAlong(grid, stations, 8, 1, 5));
    return h;
}

// Lofts a body of revolution-like rounds, widest in the middle. Its rear is cut flat for nozzles
// at the tail when there are engines, and otherwise runs out to a point at -0.5.
HullShape Spindle(ShipMeshBuilder& b, const ShipStyle& s) {
    auto [hw, hh, tail] = DimsOf(s);
    Profile profile = Round(8);
    bool engines = s.look.engines.count > 0;
    auto stations = AlongZ({{0.5f, 0, 0, 0},
                            {0.38f, 0.3f * hw, 0.3f * hh, 0.3f * hh},
                            {0.22f, 0.68f * hw, 0.68f * hh, 0.68f * hh},
                            {0.07f, 0.95f * hw, 0.95f * hh, 0.95f * hh},
                            {0.012f, hw, hh, hh},
                            {-0.012f, hw, hh, hh},
                            {-0.08f, 0.97f * hw, 0.97f * hh, 0.97f * hh},
                            {-0.22f, 0.8f * hw, 0.8f * hh, 0.8f * hh},
                            {-0.36f, 0.52f * hw, 0.52f * hh, 0.52f * hh},
                            {engines ? tail : -0.5f, engines ? 0.36f * hw : 0.0f, engines ? 0.36f * hh : 0.0f,
                             engines ? 0.36f * hh : 0.0f}});
    // Any pulse in the look brings the glowing belt even at low detail; without either, the belt
    // is plain trim.
    bool band = s.look.detail >= 0.2f || s.look.pulse > 0;
    b.Loft(stations, profile, Painter(s, profile, 41, [band](int st, int q) {
               // Band 4 lies between the two full-size stations at 0.012 and -0.012, a belt 0.024
               // long round the thickest part.
               if (st == 4) return band ? Role::Glow : Role::Trim;
               if ((st == 2 || st == 6) && q % 2 == 1) return Role::Trim;
               return Role::Plating;
           }));
    HullShape h;
    h.wingZ = 0.02f;
    h.engineZ = stations.back().center.z;
    h.engineSpread = {0.36f * hw, 0.36f * hh};
    h.cockpitZ = 0.24f;
    h.cockpitWidth = 0.4f * hw;
    h.cockpitLength = 0.1f;
    h.eyeCentre = {0, 0.55f * hh, 0.3f};
    h.eyeForward = glm::normalize(glm::vec3(0, 0.4f, 1));
    h.eyeRadius = std::min(0.35f * hw, 0.05f);
    h.finFrom = 0.12f;
    h.finTo = -0.34f;
    h.finHeight = 0.05f + hh;
    h.turretFrom = 0.15f;
    h.turretTo = -0.25f;
    h.turretSide = 0;
    return h;
}

// Lofts a slim body from front to back and a wide crossbar from side to side. The body starts at z
// = 0.42, inside the bar, so its front cap is hidden there.
HullShape Hammer(ShipMeshBuilder& b, const ShipStyle& s) {
    auto [hw, hh, tail] = DimsOf(s);
    float bw = 0.34f * hw, bh = 0.8f * hh;
    Profile profile = Round(8);
    auto stations = AlongZ({{0.42f, 0.85f * bw, 0.85f * bh, 0.85f * bh},
                            {0.3f, bw, bh, bh},
                            {-0.2f, bw, bh, bh},
                            {-0.36f, 0.92f * bw, 0.9f * bh, 0.9f * bh},
                            {tail, 0.8f * bw, 0.78f * bh, 0.78f * bh}});
    auto grid = b.Loft(stations, profile, Painter(s, profile, 51, [](int st, int q) {
                           return (q == 0 && st >= 1) || (q == 2 && st == 2) ? Role::Trim : Role::Plating;
                       }));
    // The crossbar head, lofted side to side; its section is the same seen from front or back, so the
    // two halves of the bar mirror each other exactly.
    float dz = 0.09f;
    // Centres the bar at 0.41 so that its full half depth would end at 0.5. The profile is just
    // 0.85 wide, so the flat front face sits at about 0.487, and the eye centre at 0.4775 lies
    // slightly behind it.
    float zc = 0.5f - dz;
    Profile head = Symmetric({0, 1}, {{-0.85f, 0.55f}, {-0.85f, -0.55f}}, {0, -1});
    // For a bar the path runs along X, so in the radii the first number is its depth along Z and
    // the second its height. Both tables must stay symmetric end to end, or the folded paint would
    // no longer match the shape.
    const glm::vec3 path[] = {{-hw, 0, zc}, {-0.93f * hw, 0, zc}, {-0.7f * hw, 0, zc}, {-0.25f * hw, 0, zc},
                              {0.25f * hw, 0, zc}, {0.7f * hw, 0, zc}, {0.93f * hw, 0, zc}, {hw, 0, zc}};
    const glm::vec2 radii[] = {{0.55f * dz, 0.55f * hh}, {dz, 0.95f * hh}, {dz, hh}, {dz, 1.1f * hh},
                               {dz, 1.1f * hh}, {dz, hh}, {dz, 0.95f * hh}, {0.55f * dz, 0.55f * hh}};
    auto headStations = ShipMeshBuilder::PathStations(path, radii, {0, 1, 0});
    bool lamps = s.look.detail >= 0.5f;
    auto headPaint = Painter(s, head, 52, [](int st, int q) {
        if (st == 0) return Role::Trim;
        return q == 1 && st == 2 ? Role::Trim : Role::Plating;
    }, static_cast<int>(std::size(path)));
    b.Loft(headStations, head, [&, headPaint](int st, int q) {
        // The ends of the bar are caps and would get plain plating from Painter, so they are
        // caught first and painted as lamps or trim.
        if (q < 0) return lamps ? s.Glow() : s.Trim();
        return headPaint(st, q);
    });
    HullShape h;
    h.wingZ = 0.15f;
    h.engineZ = stations.back().center.z;
    h.engineSpread = {0.8f * bw, 0.78f * bh};
    h.cockpitZ = zc + 0.03f;
    h.cockpitWidth = 0.3f * hw;
    h.cockpitLength = 0.06f;
    h.eyeCentre = {0, 0.05f * hh, 0.5f - 0.25f * dz};
    h.eyeForward = {0, 0, 1};
    h.eyeRadius = std::min(0.7f * hh, 0.8f * dz);
    h.finFrom = 0.22f;
    h.finTo = -0.4f;
    h.finHeight = 0.05f + hh;
    h.turretFrom = zc;
    h.turretTo = -0.3f;
    h.turretSide = 0.5f * bw;
    h.detailFrom = 0.3f;
    h.seams.push_back(SeamAlong(grid, stations, 6, 0, 4));
    return h;
}

// Builds a torus facing forward with a separate pod through its centre. The pod is a loft whose
// front depends on whether the ship has an eye.
HullShape Ring(ShipMeshBuilder& b, const ShipStyle& s) {
    const auto& look = s.look;
    // The tube is `height` deep along the axis but never so thick across that the hole closes up.
    float depth = look.height * 0.5f;
    // At width 1 and height 0.4 the depth is 0.2, but the tube is held to 0.12. The major radius
    // is then 0.38, so the outer rim is at 0.5 and the hole keeps a radius of 0.26.
    float tube = std::min(depth, 0.12f * look.width);
    // The floor keeps the ring from collapsing on very narrow looks; there the rim may reach past
    // half the width.
    float major = std::max(look.width * 0.5f - tube, 0.12f);
    float ringZ = 0.1f;
    int segments = s.boss ? 28 : 20;
    const int sides = 6;
    bool panels = look.detail >= 0.4f;
    b.Torus({0, 0, ringZ}, {0, 0, 1}, {0, 1, 0}, major, tube, depth, segments, sides, [&](int k, int j) {
        // Sections start at the top of the ring, so folding the count pairs each segment with the
        // one opposite across x = 0.
        int sym = std::min(k, segments - 1 - k);
        // j runs round the tube from its outer rim; the inner faces look at the core and glow.
        if (j == 2 || j == 3) return s.Glow(0.95f);
        if ((j == 1 || j == 4) && panels && sym % 2 == 0) return s.Trim(61, sym);
        ShipPaint p = s.Plating(62, j, sym);
        if (j == 4 || j == 5) p.color *= 0.85f;
        return p;
    });
    // The core: a pod through the ring, its front a flat face for the eye when it has one.
    float rc = std::clamp(0.12f * look.width + 0.02f, 0.06f, 0.2f);
    bool eye = look.cockpit == ShipLook::Cockpit::Eye;
    bool engines = look.engines.count > 0;
    float tail = -0.5f + s.engineDepth;
    // The two fronts have different numbers of stations, three with an eye and four without; the
    // rear stations that follow are shared.
    std::vector<Station> core;
    if (eye)
        core = {{0.5f, 0.5f * rc, 0.5f * rc, 0.5f * rc}, {0.46f, 0.85f * rc, 0.85f * rc, 0.85f * rc}, {0.36f, rc, rc, rc}};
    else
        core = {{0.5f, 0, 0, 0}, {0.4f, 0.45f * rc, 0.45f * rc, 0.45f * rc}, {0.28f, 0.85f * rc, 0.85f * rc, 0.85f * rc}, {0.18f, rc, rc, rc}};
    core.push_back({0.02f, 0.92f * rc, 0.92f * rc, 0.92f * rc});
    core.push_back({-0.18f, 0.66f * rc, 0.66f * rc, 0.66f * rc});
    core.push_back({-0.34f, 0.5f * rc, 0.5f * rc, 0.5f * rc});
    core.push_back({engines ? tail : -0.5f, engines ? 0.45f * rc : 0.25f * rc, engines ? 0.45f * rc : 0.25f * rc,
                    engines ? 0.45f * rc : 0.25f * rc});
    Profile profile = Round(8);
    auto stations = AlongZ(core);
    b.Loft(stations, profile, Painter(s, profile, 63, [eye](int st, int q) {
               // Picks the band that starts at the full-radius station, which is number 2 with an
               // eye and 3 without. Adding a station to either front means changing this test.
               if (st == (eye ? 2 : 3) && q % 2 == 0) return Role::Trim;
               return Role::Plating;
           }));
    // Hung in the ring on four struts when it has no wings to hold it.
    if (look.wings.count == 0) {
        b.mirror = true;
        // Two angles on the right side, doubled by the mirror flag, make the four struts.
        for (float a : {pi / 4, -pi / 4}) {
            glm::vec3 d(std::cos(a), std::sin(a), 0);
            glm::vec3 n(-d.y, d.x, 0);
            // Both ends are sunk: the root starts inside the pod, and the tip ends a little past
            // the centre line of the tube, so no gap shows at either joint.
            glm::vec3 root = d * (0.7f * rc), tip = d * (major + 0.2f * tube);
            b.Blade(root + glm::vec3(0, 0, ringZ + 0.05f), root + glm::vec3(0, 0, ringZ - 0.05f), tip + glm::vec3(0, 0, ringZ + 0.035f),
                    tip + glm::vec3(0, 0, ringZ - 0.035f), n, 0.025f, 0.018f, s.Trim(64), s.Trim(64));
        }
        b.mirror = false;
    }
    HullShape h;
    h.layout = HullShape::Layout::Ring;
    h.ringZ = ringZ;
    h.ringRadius = major;
    h.ringTube = tube;
    h.wingZ = ringZ;
    h.engineZ = stations.back().center.z;
    h.engineSpread = {0.45f * rc, 0.45f * rc};
    h.cockpitZ = 0.3f;
    h.cockpitWidth = 0.5f * rc;
    h.cockpitLength = 0.1f;
    h.eyeCentre = {0, 0, 0.48f};
    h.eyeForward = {0, 0, 1};
    h.eyeRadius = 0.5f * rc;
    h.finHeight = 0.06f + 0.6f * tube;
    return h;
}

// Assembles three lofts: a low body, a head in front of it, and one shell half that is mirrored to
// the other side. The shell keeps its seven stations back to -0.48 however deep the engines are;
// the body alone is shortened.
HullShape Beetle(ShipMeshBuilder& b, const ShipStyle& s) {
    const auto& look = s.look;
    float w = look.width, hgt = look.height;
    float tail = -0.5f + s.engineDepth;
    // The short body under the shell, its back glowing through the split between the shell halves.
    float uw = 0.3f * w, uy = -0.12f * hgt;
    Profile body = Round(8);
    auto bodyStations = AlongZ({{0.34f, 0.55f * uw, 0.12f * hgt, 0.14f * hgt, uy},
                                {0.22f, 0.9f * uw, 0.2f * hgt, 0.22f * hgt, uy},
                                {-0.05f, uw, 0.24f * hgt, 0.25f * hgt, uy},
                                {-0.32f, 0.85f * uw, 0.2f * hgt, 0.22f * hgt, uy},
                                {tail, 0.6f * uw, 0.15f * hgt, 0.16f * hgt, uy}});
    bool seam = look.detail >= 0.3f || look.pulse > 0;
    b.Loft(bodyStations, body, Painter(s, body, 71, [seam](int, int q) {
               // Face 0 stands for the two faces beside the top line, which are what can be seen
               // through the split in the shell.
               return q == 0 ? (seam ? Role::Glow : Role::Dark) : q == 1 ? Role::Dark : Role::Plating;
           }));
    // The head in front of the shell.
    float hd = 0.16f * w, ht = 0.16f * hgt + 0.01f;
    Profile headProfile = Round(8);
    auto headStations = AlongZ({{0.5f, 0.6f * hd, 0.6f * ht, 0.6f * ht},
                                {0.46f, 0.9f * hd, 0.9f * ht, 0.9f * ht},
                                {0.38f, hd, ht, ht},
                                {0.28f, 0.9f * hd, 0.9f * ht, 0.9f * ht}});
    b.Loft(headStations, headProfile, Painter(s, headProfile, 72, [](int st, int q) {
               return st == 1 && q == 0 ? Role::Trim : Role::Plating;
           }));
    // Two wing-case plates: a thick arc from the side up to the spine, split at the top.
    Profile shell;
    const int arc = 6;
    for (int i = 0; i < arc; ++i) {
        // Six points from -15 to 86 degrees, 20.2 apart. Stopping short of 90 leaves the split: at
        // width 1 the outer edge by the spine is at x = 0.012 + 0.5 * cos 86, about 0.047, on each
        // side.
        float a = (-15.0f + 101.0f * static_cast<float>(i) / (arc - 1)) * pi / 180.0f;
        shell.emplace_back(std::cos(a), std::sin(a));
    }
    // The inner arc goes back the other way at 0.82 of the size, closing the outline in one
    // direction. This gives 12 points: faces 0 to 4 outside, 5 along the spine edge, 6 to 10
    // inside and 11 along the lower rim.
    for (int i = arc - 1; i >= 0; --i) shell.push_back(shell[i] * 0.82f);
    float sy = -0.2f * hgt;
    float shellW = 0.5f * w, shellTop = 0.7f * hgt, shellBottom = 0.25f * hgt;
    const float zs[] = {0.36f, 0.3f, 0.16f, -0.05f, -0.26f, -0.4f, -0.48f};
    const float sc[] = {0.5f, 0.8f, 0.96f, 1.0f, 0.96f, 0.82f, 0.5f};
    std::vector<LoftStation> shellStations;
    for (int i = 0; i < 7; ++i) {
        LoftStation st;
        st.center = {0.012f, sy, zs[i]};
        st.halfWidth = shellW * sc[i];
        st.top = shellTop * sc[i];
        st.bottom = shellBottom * sc[i];
        shellStations.push_back(st);
    }
    b.mirror = true;
    // The outline is one half and not symmetric, so Painter's folding would pair the wrong faces;
    // the faces are painted here by raw number. Trim goes to the lowest and highest outer faces,
    // dark to the inside and the lower rim.
    b.Loft(shellStations, shell,
           [&](int st, int q) {
               if (q < 0) return s.Trim(73);
               if (q == 0 || q == arc - 2) return s.Trim(74, st);
               if (q >= arc) return s.Dark();
               return s.Plating(75, st, q);
           },
           ShipMeshBuilder::Cap::Band, ShipMeshBuilder::Cap::Band);
    b.mirror = false;
    HullShape h;
    h.wingZ = 0.06f;
    h.wingDihedral = -6;
    h.engineZ = bodyStations.back().center.z;
    h.engineY = uy;
    h.engineSpread = {0.6f * uw, 0.15f * hgt};
    h.cockpitZ = 0.42f;
    h.cockpitWidth = 0.6f * hd;
    h.cockpitLength = 0.07f;
    h.eyeCentre = {0, 0.05f * ht, 0.49f};
    h.eyeForward = glm::normalize(glm::vec3(0, 0.15f, 1));
    h.eyeRadius = 0.55f * std::min(hd, ht);
    h.finFrom = 0.12f;
    h.finTo = -0.36f;
    h.finHeight = 0.05f + 0.45f * hgt;
    h.turretFrom = 0.2f;
    h.turretTo = -0.3f;
    h.turretSide = 0.25f * w;
    h.detailFrom = 0.3f;
    h.detailTo = -0.42f;
    // Glowing seams along the lower rim of the shell.
    HullShape::Seam rim;
    for (const auto& st : shellStations) {
        // Rebuilds the first profile point the way the loft places it. That point lies at -15
        // degrees, below the centre, so it scales by `bottom` and not `top`; shell stations have
        // no droop to account for.
        glm::vec3 p = st.center + st.right * (shell[0].x * st.halfWidth) + st.up * (shell[0].y * st.bottom);
        rim.points.push_back(p);
        rim.outward.push_back(glm::normalize(glm::vec3(1, -0.3f, 0)));
    }
    h.seams.push_back(rim);
    return h;
}

// Lofts a wide flat body with hanging sides that narrows to a long thin tail. Its last station is
// fixed at -0.5, so engines do not shorten it and no station is dropped.
HullShape Manta(ShipMeshBuilder& b, const ShipStyle& s) {
    auto [hw, hh, tail] = DimsOf(s);
    Profile profile = Symmetric(
        {0, 1}, {{-0.32f, 0.9f}, {-0.65f, 0.55f}, {-0.9f, 0.2f}, {-1, 0}, {-0.86f, -0.2f}, {-0.5f, -0.45f}}, {0, -0.55f});
    // The sixth number is the droop. At z = 0.08 it equals hh, so the outermost points hang a full
    // hh below the centre, while points at 0.65 of the width sink by about 0.42 hh.
    auto stations = AlongZ({{0.44f, 0.32f * hw, 0.45f * hh, 0.45f * hh, 0, 0.2f * hh},
                            {0.36f, 0.6f * hw, 0.75f * hh, 0.7f * hh, 0, 0.5f * hh},
                            {0.24f, 0.86f * hw, 0.95f * hh, 0.9f * hh, 0, 0.8f * hh},
                            {0.08f, hw, hh, hh, 0, hh},
                            {-0.06f, 0.84f * hw, 0.92f * hh, 0.9f * hh, 0, 0.9f * hh},
                            {-0.16f, 0.5f * hw, 0.8f * hh, 0.8f * hh, 0, 0.5f * hh},
                            {-0.24f, 0.16f * hw, 0.6f * hh, 0.6f * hh},
                            {-0.36f, 0.055f * hw, 0.35f * hh, 0.35f * hh},
                            {-0.5f, 0, 0, 0}});
    auto grid = b.Loft(stations, profile, Painter(s, profile, 81, [](int st, int q) {
                           if (q == 0 && st >= 1) return Role::Trim;
                           if (q == 3 && (st == 2 || st == 4)) return Role::Trim;
                           return Role::Plating;
                       }));
    // The two lobes either side of the mouth, curling forward.
    b.mirror = true;
    // The lobes start inside the body and reach z = 0.5, ahead of the body's own front at 0.44.
    const glm::vec3 lobe[] = {{0.3f * hw, 0, 0.36f}, {0.3f * hw, -0.1f * hh, 0.44f}, {0.22f * hw, -0.35f * hh, 0.5f}};
    const glm::vec2 lobeRadii[] = {{0.07f * hw, 0.4f * hh}, {0.045f * hw, 0.3f * hh}, {0, 0}};
    Profile lobeProfile = Round(6);
    b.Loft(ShipMeshBuilder::PathStations(lobe, lobeRadii, {0, 1, 0}), lobeProfile,
           Painter(s, lobeProfile, 82, [](int, int) { return Role::Trim; }));
    b.mirror = false;
    HullShape h;
    h.wingZ = 0.14f;
    h.wingDihedral = -5;
    // The engines sit on the back of the wide part, ahead of the thin tail, instead of at the last
    // station as on most lofted hulls.
    h.engineZ = -0.13f;
    h.engineY = 0.15f * hh;
    h.engineSpread = {0.28f * hw, 0.3f * hh};
    h.cockpitZ = 0.3f;
    h.cockpitWidth = std::min(0.22f * hw, 0.07f);
    h.cockpitLength = 0.1f;
    h.eyeCentre = {0, 0.25f * hh, 0.445f};
    h.eyeForward = glm::normalize(glm::vec3(0, 0.2f, 1));
    h.eyeRadius = std::clamp(0.7f * hh, 0.025f, 0.065f);
    h.finFrom = 0.0f;
    h.finTo = -0.42f;
    h.finHeight = 0.04f + 1.2f * hh;
    h.turretFrom = 0.26f;
    h.turretTo = -0.08f;
    h.turretSide = 0.4f * hw;
    h.detailFrom = 0.36f;
    h.detailTo = -0.12f;
    // Point 10 is the tip of the right side. Droop has lowered it, so its outward direction leans
    // downwards as well as sideways.
    h.seams.push_back(SeamAlong(grid, stations, 10, 1, 5));
    (void)tail;
    return h;
}

// Joins a crossbar, a central prong, two side prongs and a rear body. The parts overlap around the
// crossbar instead of sharing edges, so each can be reshaped without matching the points of
// another.
HullShape Trident(ShipMeshBuilder& b, const ShipStyle& s) {
    auto [hw, hh, tail] = DimsOf(s);
    const float w = s.look.width;
    const bool hotTips = s.boss || s.look.detail >= 0.8f;
    // Crossbar, side to side, the same seen from front or back.
    float dz = 0.05f, zc = -0.02f;
    Profile bar = Symmetric({0, 1}, {{-0.85f, 0.55f}, {-0.85f, -0.55f}}, {0, -1});
    const glm::vec3 path[] = {{-hw, 0, zc}, {-0.94f * hw, 0, zc}, {-0.76f * hw, 0, zc}, {0.76f * hw, 0, zc}, {0.94f * hw, 0, zc}, {hw, 0, zc}};
    const glm::vec2 radii[] = {{0.5f * dz, 0.4f * hh}, {dz, 0.6f * hh}, {dz, 0.5f * hh}, {dz, 0.5f * hh}, {dz, 0.6f * hh}, {0.5f * dz, 0.4f * hh}};
    // Six stations make bands 0 to 4, and band 4 is folded onto 0, so the single test for band 0
    // trims both ends.
    b.Loft(ShipMeshBuilder::PathStations(path, radii, {0, 1, 0}), bar,
           Painter(s, bar, 91, [](int st, int q) { return st == 0 || q == 0 ? Role::Trim : Role::Plating; },
                   static_cast<int>(std::size(path))));
    // The central prong.
    Profile prong = Symmetric({0, 1}, {{-0.55f, 0.6f}, {-1, 0}, {-0.6f, -0.55f}}, {0, -0.8f});
    // It rides high on the crossbar, leaving room below it for the eye.
    bool eye = s.look.cockpit == ShipLook::Cockpit::Eye;
    float py = eye ? 0.45f * hh : 0.0f;
    auto prongStations = AlongZ({{0.5f, 0, 0, 0, py},
                                 {0.42f, 0.04f * w, 0.4f * hh, 0.35f * hh, py},
                                 {0.3f, 0.085f * w, 0.75f * hh, 0.6f * hh, py},
                                 {0.12f, 0.11f * w, 0.95f * hh, 0.7f * hh, py},
                                 {-0.01f, 0.12f * w, hh, 0.75f * hh, py}});
    b.Loft(prongStations, prong, Painter(s, prong, 92, [hotTips](int st, int q) {
               if (st == 0) return hotTips ? Role::Glow : Role::Trim;
               return q == 0 && st >= 1 ? Role::Trim : Role::Plating;
           }));
    // The side prongs, hooking slightly inward.
    b.mirror = true;
    const glm::vec3 side[] = {{0.42f * w, 0, zc}, {0.43f * w, 0, 0.1f}, {0.41f * w, 0, 0.22f}, {0.37f * w, 0, 0.28f}, {0.33f * w, 0, 0.32f}};
    const glm::vec2 sideRadii[] = {{0.065f * w, 0.75f * hh}, {0.06f * w, 0.7f * hh}, {0.045f * w, 0.5f * hh}, {0.022f * w, 0.25f * hh}, {0, 0}};
    Profile sideProfile = Round(6);
    b.Loft(ShipMeshBuilder::PathStations(side, sideRadii, {0, 1, 0}), sideProfile,
           Painter(s, sideProfile, 93, [hotTips](int st, int) { return st >= 2 ? (hotTips && st == 3 ? Role::Glow : Role::Trim) : Role::Plating; }));
    // Vents glowing through the front of the crossbar.
    if (s.look.detail >= 0.5f) {
        for (float x : {0.22f, 0.32f}) {
            // The box reaches from z = 0.014 to 0.038 and the flat front of the bar is at 0.0225,
            // so the vent is sunk in and stands out by about 0.015. Mirroring is still on here,
            // which turns the two into four.
            b.Box({x * w, 0, zc + dz * 0.92f}, {0.035f * w, 0, 0}, {0, 0.22f * hh, 0}, {0, 0, 0.012f}, s.Glow(0.9f));
        }
    }
    b.mirror = false;
    // The rear body carrying the engines.
    Profile body = Round(8);
    auto bodyStations = AlongZ({{0.03f, 0.12f * w, 0.7f * hh, 0.6f * hh},
                                {-0.15f, 0.15f * w, 0.85f * hh, 0.75f * hh},
                                {-0.34f, 0.13f * w, 0.75f * hh, 0.7f * hh},
                                {tail, 0.11f * w, 0.62f * hh, 0.62f * hh}});
    auto grid = b.Loft(bodyStations, body, Painter(s, body, 94, [](int st, int q) {
                           return q == 1 && st == 1 ? Role::Trim : Role::Plating;
                       }));
    HullShape h;
    h.wingZ = -0.08f;
    h.engineZ = bodyStations.back().center.z;
    h.engineSpread = {0.11f * w, 0.62f * hh};
    h.cockpitZ = 0.14f;
    h.cockpitWidth = 0.06f * w;
    h.cockpitLength = 0.1f;
    // Below the raised prong and in front of the crossbar, at z = 0.05.
    h.eyeCentre = {0, -0.45f * hh, zc + dz + 0.02f};
    h.eyeForward = glm::normalize(glm::vec3(0, 0.1f, 1));
    h.eyeRadius = std::min(0.06f * w, 0.5f * hh + 0.01f);
    h.finFrom = -0.1f;
    h.finTo = -0.42f;
    h.finHeight = 0.05f + hh;
    h.turretFrom = 0.0f;
    h.turretTo = -0.36f;
    h.turretSide = 0.08f * w;
    h.detailFrom = 0.05f;
    h.seams.push_back(SeamAlong(grid, bodyStations, 6, 0, 3));
    return h;
}

}  // namespace

// Adds the hull's polygons to the builder and returns the matching attachment data in the same
// unscaled units. Call it with `mirror` off: the main bodies already cover both sides and would
// otherwise be emitted twice. It comes back off, and `recordSurface` is left as the caller set it.
HullShape BuildHull(ShipMeshBuilder& builder, const ShipStyle& style) {
    switch (style.look.hull) {
        case ShipLook::Hull::Dart: return Dart(builder, style);
        case ShipLook::Hull::Wedge: return Wedge(builder, style);
        case ShipLook::Hull::Saucer: return Saucer(builder, style);
        case ShipLook::Hull::Crab: return Crab(builder, style);
        case ShipLook::Hull::Spindle: return Spindle(builder, style);
        case ShipLook::Hull::Hammer: return Hammer(builder, style);
        case ShipLook::Hull::Ring: return Ring(builder, style);
        case ShipLook::Hull::Beetle: return Beetle(builder, style);
        case ShipLook::Hull::Manta: return Manta(builder, style);
        case ShipLook::Hull::Trident: return Trident(builder, style);
    }
    // Reached when the value matches none of the cases; the ship then still gets a complete hull.
    return Dart(builder, style);
}

}  // namespace game
