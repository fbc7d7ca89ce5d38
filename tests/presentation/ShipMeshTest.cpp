/*
 * Builds ship meshes from looks and checks their geometry, without drawing anything.
 * ExpectValidMesh holds the rules common to all ships (indices, normals, winding, bounds,
 * left-right symmetry) and runs over two sources: the shipped resource files, read once by
 * ShippedLooks, and BaseLook pushed to its limits on each hull. The remaining tests compare meshes
 * with one another: repeated builds, changed seeds, bosses against their zone, and ships with and
 * without parts. Lengths run along z with the nose at positive z, and most tolerances scale with
 * the look's size.
 */
#include "shipmesh/ShipMesh.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <glm/geometric.hpp>
#include <map>
#include <nlohmann/json.hpp>
#include <set>
#include <sstream>
#include <string>
#include <unordered_map>
#include <vector>

#include "engine/NodeTemplate.h"
#include "shipmesh/ShipLook.h"
#include "support/Files.h"

namespace {

namespace fs = std::filesystem;
using game::Mesh;
using game::ShipLook;
using Json = nlohmann::ordered_json;

// A look together with where it came from. The group gathers ships into zones for the boss test,
// and the path names the ship in failure messages.
struct NamedLook {
    std::string path;   // e.g. "Enemy/1_EmberReach/Cinder"
    std::string group;  // the folder, e.g. "1_EmberReach"
    ShipLook look;
};

// The source ends up in any parse error, so it should identify the file. The look is returned by
// value and outlives the template, which is gone when this returns.
ShipLook LookOfFile(const fs::path& file, const std::string& source) {
    auto shipTemplate = engine::NodeTemplate::Parse(testing_support::ReadFile(file), source);
    return ShipLook::FromTemplate(*shipTemplate);
}

// Every look the game ships: the enemy roster and the player's ship.
const std::vector<NamedLook>& ShippedLooks() {
    // Loaded on first use and constant from then on, so the pointers that tests keep to its
    // elements stay valid.
    static const std::vector<NamedLook> looks = [] {
        std::vector<NamedLook> out;
        fs::path root = fs::path(STARWAKE_RESOURCES_DIR);
        std::vector<fs::path> files;
        // Directory iteration comes in no specified order, so the paths are collected first and
        // sorted below.
        for (const auto& group : fs::directory_iterator(root / "Enemy"))
            if (group.is_directory())
                for (const auto& file : fs::directory_iterator(group.path()))
                    if (file.path().extension() == ".json") files.push_back(file.path());
        // BossesOutsizeAndOutbuildTheirZone depends on this order: ships of one folder stay
        // together, and a "0_Boss_" file comes before names that start with a letter.
        std::sort(files.begin(), files.end());
        for (const auto& file : files) {
            std::string group = file.parent_path().filename().string();
            // Resources/Enemy/1_EmberReach/Cinder.json becomes "Enemy/1_EmberReach/Cinder".
            std::string path = "Enemy/" + group + "/" + file.stem().string();
            out.push_back({path, group, LookOfFile(file, path)});
        }
        out.push_back({"Player/PlayerShip", "Player", LookOfFile(root / "Player" / "PlayerShip.json", "Player/PlayerShip")});
        return out;
    }();
    return looks;
}

// Half the length of the cross product of two edges; 0 when the corners coincide or lie on one
// line.
float Area(const glm::vec3& a, const glm::vec3& b, const glm::vec3& c) { return 0.5f * glm::length(glm::cross(b - a, c - a)); }

// Finds, for every vertex, one with the position, normal, colour and glow of its mirror image across
// x = 0. Positions are bucketed on a grid a little coarser than the tolerance.
size_t CountUnmirrored(const Mesh& mesh, float tolerance) {
    // Packs the three cell numbers into one key, 21 bits each. Cells are two tolerances wide: for
    // a ship of size 5 the tolerance is 0.0005 and the cell 0.001, so x = -0.0015 falls in cell
    // -2, which the mask turns into 0x1FFFFE. Distant cells may wrap to the same key; that only
    // adds candidates, since the real distance is checked later.
    auto cell = [&](const glm::vec3& p, long dx = 0, long dy = 0, long dz = 0) {
        auto c = [&](float v, long d) { return static_cast<uint64_t>(static_cast<long>(std::floor(v / (2 * tolerance))) + d) & 0x1FFFFF; };
        return c(p.x, dx) << 42 | c(p.y, dy) << 21 | c(p.z, dz);
    };
    std::unordered_map<uint64_t, std::vector<size_t>> grid;
    for (size_t i = 0; i < mesh.vertices.size(); ++i) grid[cell(mesh.vertices[i].position)].push_back(i);
    size_t missing = 0;
    for (const auto& v : mesh.vertices) {
        glm::vec3 p(-v.position.x, v.position.y, v.position.z);
        glm::vec3 n(-v.normal.x, v.normal.y, v.normal.z);
        bool found = false;
        // A partner within the tolerance can lie just across a cell border, so the 26 neighbouring
        // cells are searched as well as the vertex's own. Since a cell is wider than the
        // tolerance, nothing in reach lies further out.
        for (long dx = -1; dx <= 1 && !found; ++dx)
            for (long dy = -1; dy <= 1 && !found; ++dy)
                for (long dz = -1; dz <= 1 && !found; ++dz) {
                    auto it = grid.find(cell(p, dx, dy, dz));
                    if (it == grid.end()) continue;
                    for (size_t j : it->second) {
                        const auto& w = mesh.vertices[j];
                        // Flat shading puts several vertices at one position with different
                        // normals, so a match on position alone is not enough and the search goes
                        // on through the bucket. A vertex on x = 0 whose normal has no x part is
                        // its own mirror image.
                        if (glm::length(w.position - p) <= tolerance && glm::dot(w.normal, n) > 0.999f &&
                            glm::length(glm::vec3(w.color - v.color)) < 1e-4f && std::abs(w.glow - v.glow) < 1e-4f) {
                            found = true;
                            break;
                        }
                    }
                }
        if (!found) ++missing;
    }
    return missing;
}

// The properties every ship mesh must have, whatever its look.
void ExpectValidMesh(const Mesh& mesh, const ShipLook& look) {
    // An ASSERT leaves this function at once, which protects the later steps: the face loop reads
    // indices in threes and uses them on the vertex array. The caller continues afterwards with
    // its own checks.
    ASSERT_FALSE(mesh.vertices.empty());
    ASSERT_EQ(mesh.indices.size() % 3, 0u);
    EXPECT_GE(mesh.vertices.size(), 100u);
    EXPECT_LE(mesh.vertices.size(), 12000u) << "too heavy for a low-poly ship";
    for (uint32_t index : mesh.indices) ASSERT_LT(index, mesh.vertices.size());

    // Starting with the limits inverted lets the first vertex replace both.
    glm::vec3 low(1e9f), high(-1e9f);
    for (const auto& v : mesh.vertices) {
        ASSERT_NEAR(glm::length(v.normal), 1.0f, 1e-3f);
        ASSERT_GE(v.glow, 0.0f);
        ASSERT_LE(v.glow, 1.0f);
        for (int k = 0; k < 4; ++k) {
            ASSERT_GE(v.color[k], 0.0f);
            ASSERT_LE(v.color[k], 1.0f);
        }
        ASSERT_EQ(v.color.a, 1.0f);
        low = glm::min(low, v.position);
        high = glm::max(high, v.position);
    }
    // Exact equality holds because a minimum or maximum picks one of the stored coordinates and
    // does no arithmetic on it.
    EXPECT_EQ(mesh.boundsMin, low);
    EXPECT_EQ(mesh.boundsMax, high);

    // Flat shading: each corner carries its face's normal, and faces wind counter-clockwise outwards
    // (the geometric normal from the winding agrees with the stored one).
    size_t slivers = 0, misturned = 0;
    // Area grows with the square of the length, so the limit does too: 1e-7 for size 1 and 2.5e-6
    // for size 5.
    const float minArea = 1e-7f * look.size * look.size;
    for (size_t i = 0; i < mesh.indices.size(); i += 3) {
        const auto& a = mesh.vertices[mesh.indices[i]];
        const auto& b = mesh.vertices[mesh.indices[i + 1]];
        const auto& c = mesh.vertices[mesh.indices[i + 2]];
        glm::vec3 cross = glm::cross(b.position - a.position, c.position - a.position);
        // Skipped after counting, because the cross product of a sliver is too short to give a
        // dependable direction.
        if (Area(a.position, b.position, c.position) < minArea) {
            ++slivers;
            continue;
        }
        glm::vec3 n = glm::normalize(cross);
        // Counts corners, so one face wound the wrong way adds 3. The limit of 0.99 allows about 8
        // degrees between the two normals.
        for (const auto* v : {&a, &b, &c})
            if (glm::dot(n, v->normal) < 0.99f) ++misturned;
    }
    EXPECT_EQ(slivers, 0u);
    EXPECT_EQ(misturned, 0u);

    // Nose to tail is exactly the look's size, centred; the hull is as wide and high as the look says.
    glm::vec3 extent = high - low;
    EXPECT_NEAR(extent.z, look.size, 1e-3f * look.size);
    EXPECT_NEAR(low.z + high.z, 0.0f, 1e-3f * look.size);
    EXPECT_NEAR(low.x + high.x, 0.0f, 1e-3f * look.size);
    // Width and height are fractions of the size and are checked from below only, since wings and
    // fins may reach past the hull. For width 0.8 and size 5 the mesh must be at least 3.6 wide.
    EXPECT_GE(extent.x, 0.9f * look.width * look.size);
    EXPECT_GE(extent.y, 0.75f * std::min(look.height, look.width) * look.size);

    EXPECT_EQ(CountUnmirrored(mesh, 1e-4f * look.size), 0u) << "left and right differ";
}

// One vertex near the colour is enough. The tolerance is a distance in RGB with channels from 0 to
// 1, so a larger one leaves room for shading variations of the colour.
bool HasColour(const Mesh& mesh, const glm::vec3& colour, float tolerance) {
    for (const auto& v : mesh.vertices)
        if (glm::length(glm::vec3(v.color) - colour) < tolerance) return true;
    return false;
}

TEST(ShipMeshTest, EveryShippedLookBuildsAValidMesh) {
    // Without this, a resource folder with few or no ships would let the loop below pass having
    // checked next to nothing.
    ASSERT_GE(ShippedLooks().size(), 50u);
    for (const auto& [path, group, look] : ShippedLooks()) {
        SCOPED_TRACE(path);
        Mesh mesh = game::BuildShipMesh(look);
        ExpectValidMesh(mesh, look);
        // Painted in its own colours: plating, trim and glow all show.
        EXPECT_TRUE(HasColour(mesh, look.primary.ToVec3(), 0.2f));
        EXPECT_TRUE(HasColour(mesh, look.secondary.ToVec3(), 0.12f));
        bool emissive = false;
        // Glow strength and glow colour must meet on the same vertex; a bright vertex of another
        // colour does not count.
        for (const auto& v : mesh.vertices) emissive = emissive || (v.glow >= 0.9f && glm::length(glm::vec3(v.color) - look.glow.ToVec3()) < 1e-3f);
        EXPECT_TRUE(emissive) << "no glowing part";
    }
}

TEST(ShipMeshTest, SameLookSameMeshAndEveryShippedShipIsDifferent) {
    std::set<std::vector<float>> signatures;
    for (const auto& [path, group, look] : ShippedLooks()) {
        Mesh a = game::BuildShipMesh(look), b = game::BuildShipMesh(look);
        // Must come before the loop, which uses indices of the first mesh on the second.
        ASSERT_EQ(a.vertices.size(), b.vertices.size()) << path;
        for (size_t i = 0; i < a.vertices.size(); ++i) ASSERT_EQ(a.vertices[i].position, b.vertices[i].position) << path;
        // A short fingerprint of shape and paint: vertex count, three bounds, then the x position
        // plus the green channel of every 37th vertex. Two ships count as the same only when the
        // whole list is equal, and the set then refuses the second one.
        std::vector<float> signature = {static_cast<float>(a.vertices.size()), a.boundsMax.x, a.boundsMax.y, a.boundsMin.y};
        for (size_t i = 0; i < a.vertices.size(); i += 37) signature.push_back(a.vertices[i].position.x + a.vertices[i].color.g);
        EXPECT_TRUE(signatures.insert(signature).second) << path << " looks like another ship";
    }
}

TEST(ShipMeshTest, TheSeedMovesTheDetailButNotTheShape) {
    const NamedLook* busy = nullptr;
    // The last match is kept. High detail is required because the seed acts on the detail, and a
    // plain ship might show no change.
    for (const auto& named : ShippedLooks())
        if (named.look.detail >= 0.8f && named.look.hull == ShipLook::Hull::Crab) busy = &named;
    ASSERT_NE(busy, nullptr);
    ShipLook other = busy->look;
    // XOR with a nonzero constant is certain to give a different seed, whatever the shipped one
    // is.
    other.seed ^= 0x5A5A5A5Au;
    Mesh a = game::BuildShipMesh(busy->look), b = game::BuildShipMesh(other);
    // A different vertex count settles the question and keeps the loop from running, so the second
    // mesh is not read past its end.
    bool differs = a.vertices.size() != b.vertices.size();
    for (size_t i = 0; !differs && i < a.vertices.size(); ++i) differs = a.vertices[i].position != b.vertices[i].position;
    EXPECT_TRUE(differs);
    EXPECT_NEAR(b.boundsMax.z - b.boundsMin.z, a.boundsMax.z - a.boundsMin.z, 1e-3f);
}

TEST(ShipMeshTest, BossesOutsizeAndOutbuildTheirZone) {
    std::map<std::string, std::vector<const NamedLook*>> zones;
    // The player's ship and the treasure folder are left out, as the rule about bosses applies to
    // the remaining zones.
    for (const auto& named : ShippedLooks())
        if (named.group != "Player" && named.group != "0_Treasure") zones[named.group].push_back(&named);
    ASSERT_GE(zones.size(), 6u);
    for (const auto& [zone, looks] : zones) {
        SCOPED_TRACE(zone);
        // The loop below treats element 0 as the boss and the rest as ordinary ships, so a zone
        // without a boss file in front must stop the test here.
        ASSERT_NE(looks.front()->path.find("0_Boss_"), std::string::npos);
        Mesh boss = game::BuildShipMesh(looks.front()->look);
        float bossLength = boss.boundsMax.z - boss.boundsMin.z;
        float bossSpan = boss.boundsMax.x - boss.boundsMin.x;
        for (size_t i = 1; i < looks.size(); ++i) {
            Mesh ordinary = game::BuildShipMesh(looks[i]->look);
            // An ordinary ship of length 4 requires a boss longer than 7.2.
            EXPECT_GT(bossLength, 1.8f * (ordinary.boundsMax.z - ordinary.boundsMin.z)) << looks[i]->path;
            EXPECT_GT(bossSpan, 1.5f * (ordinary.boundsMax.x - ordinary.boundsMin.x)) << looks[i]->path;
            // Three indices make a face, so comparing index counts compares face counts.
            EXPECT_GT(boss.indices.size(), ordinary.indices.size()) << looks[i]->path << " has more faces than its boss";
        }
    }
}

// A moderate look with each kind of part present, so a test can change one thing and still
// exercise the others. Wings are given as count, span, sweep, chord. The fields are set directly,
// so the range checks of ShipLook::Parse do not run on them.
ShipLook BaseLook(ShipLook::Hull hull) {
    ShipLook look;
    look.hull = hull;
    look.size = 5;
    look.width = 0.8f;
    look.height = 0.25f;
    look.primary = {200, 60, 40};
    look.secondary = {40, 50, 60};
    look.glow = {80, 255, 200};
    look.wings = {2, 1.2f, 30, 0.3f};
    look.engines = {2, 0.1f};
    look.fins = 2;
    look.turrets = 1;
    look.cockpit = ShipLook::Cockpit::Bubble;
    look.detail = 0.6f;
    look.seed = 12345;
    return look;
}

// A new hull has to be added here by hand, or the tests that loop over this list will not cover
// it.
const ShipLook::Hull allHulls[] = {ShipLook::Hull::Dart,   ShipLook::Hull::Wedge,  ShipLook::Hull::Saucer, ShipLook::Hull::Crab,
                                   ShipLook::Hull::Spindle, ShipLook::Hull::Hammer, ShipLook::Hull::Ring,   ShipLook::Hull::Beetle,
                                   ShipLook::Hull::Manta,  ShipLook::Hull::Trident};

// The extremes of every field the looks allow, on every hull.
TEST(ShipMeshTest, EveryHullSurvivesTheExtremesOfItsLook) {
    // The change is a plain function pointer, so the lambdas in the table cannot capture anything.
    struct Case {
        const char* name;
        void (*apply)(ShipLook&);
    };
    // Each row changes only the fields it names and keeps the rest of BaseLook. "bare" removes all
    // parts and leaves the hull, which must still reach the minimum vertex count. Rows with odd
    // counts, such as one wing or five engines, matter because the mesh must mirror left to right
    // even when parts cannot be split into equal pairs.
    const Case cases[] = {
        {"plain", [](ShipLook&) {}},
        {"smallest", [](ShipLook& l) { l.size = 1; }},
        {"largest", [](ShipLook& l) { l.size = 30; }},
        {"thin and flat", [](ShipLook& l) { l.width = 0.1f; l.height = 0.05f; }},
        {"wide and tall", [](ShipLook& l) { l.width = 3; l.height = 1.5f; }},
        {"bare", [](ShipLook& l) { l.wings = {0, 0, 0, 0.3f}; l.engines = {0, 0.02f}; l.fins = 0; l.turrets = 0;
                                   l.cockpit = ShipLook::Cockpit::None; l.detail = 0; }},
        {"everything", [](ShipLook& l) { l.wings = {8, 4, 80, 1}; l.engines = {8, 0.5f}; l.fins = 12; l.turrets = 8;
                                         l.cockpit = ShipLook::Cockpit::Eye; l.detail = 1; l.size = 14; }},
        {"forward swept", [](ShipLook& l) { l.wings = {3, 2, -60, 0.05f}; l.cockpit = ShipLook::Cockpit::Slit; }},
        {"one wing, one engine", [](ShipLook& l) { l.wings = {1, 0.5f, 0, 0.5f}; l.engines = {1, 0.3f}; }},
        {"four and five", [](ShipLook& l) { l.wings = {4, 1.5f, 20, 0.4f}; l.engines = {5, 0.06f}; l.fins = 5; l.turrets = 3; }},
        {"six and three", [](ShipLook& l) { l.wings = {6, 1.1f, 45, 0.25f}; l.engines = {3, 0.12f}; l.fins = 1; l.turrets = 2; }},
    };
    for (auto hull : allHulls) {
        for (const auto& c : cases) {
            ShipLook look = BaseLook(hull);
            c.apply(look);
            SCOPED_TRACE(std::string(ShipLook::HullName(hull)) + ", " + c.name);
            ExpectValidMesh(game::BuildShipMesh(look), look);
        }
    }
}

TEST(ShipMeshTest, HullsAreDistinctShapes) {
    // The same numbers on different hulls must not give the same ship.
    std::set<std::pair<size_t, int>> seen;
    for (auto hull : allHulls) {
        Mesh mesh = game::BuildShipMesh(BaseLook(hull));
        // The height in rounded thousandths, so tiny float differences seldom count as a new
        // shape. A hull fails only if both its vertex count and this height match an earlier one.
        int height = static_cast<int>(std::lround((mesh.boundsMax.y - mesh.boundsMin.y) * 1000));
        EXPECT_TRUE(seen.insert({mesh.vertices.size(), height}).second) << ShipLook::HullName(hull);
    }
}

TEST(ShipMeshTest, PartsGoWhereTheLookSays) {
    for (auto hull : allHulls) {
        SCOPED_TRACE(ShipLook::HullName(hull));
        ShipLook look = BaseLook(hull);
        // A span of 2.6 is far wider than the hull's 0.8, so the wings decide the total width: 13
        // units at size 5, of which at least 12.35 must be reached.
        look.wings = {2, 2.6f, 20, 0.3f};
        look.cockpit = ShipLook::Cockpit::Eye;
        look.engines = {2, 0.1f};
        look.detail = 0;  // no glowing seams or vents: only engines and the eye glow
        look.turrets = 0;
        Mesh mesh = game::BuildShipMesh(look);
        // The wings reach out to their span.
        EXPECT_GE(mesh.boundsMax.x - mesh.boundsMin.x, 0.95f * 2.6f * look.size);
        // The engines glow at the back, the eye at the front.
        float rearmost = 1e9f, frontmost = -1e9f;
        for (const auto& v : mesh.vertices) {
            // Only fully glowing vertices are considered. If there are none, the two limits keep
            // their starting values of 1e9 and -1e9 and the checks on them fail.
            if (v.glow < 0.99f) continue;
            rearmost = std::min(rearmost, v.position.z);
            frontmost = std::max(frontmost, v.position.z);
        }
        if (hull != ShipLook::Hull::Manta) {  // the manta's engines sit on its back, ahead of the tail spine
            // At size 5 the ship runs from -2.5 to 2.5, so some glow must lie behind -2.
            EXPECT_LT(rearmost, -0.4f * look.size);
        }
        EXPECT_GT(frontmost, 0.0f);

        // The same ship without wings, engines and cockpit. Fins stay in both, so the drop in
        // vertices and width comes from the removed parts alone.
        ShipLook bare = look;
        bare.wings.count = 0;
        bare.engines.count = 0;
        bare.cockpit = ShipLook::Cockpit::None;
        Mesh plain = game::BuildShipMesh(bare);
        EXPECT_LT(plain.vertices.size(), mesh.vertices.size());
        EXPECT_LT(plain.boundsMax.x - plain.boundsMin.x, mesh.boundsMax.x - mesh.boundsMin.x);
    }
}

}  // namespace
