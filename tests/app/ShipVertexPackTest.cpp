/*
 * Checks how ship meshes are packed for drawing: vertices shrink to an exact position, a normal in
 * one integer and four bytes of colour and glow, and indices shrink to sixteen bits where they
 * can. The vertex tests build mesh vertices through one helper, pack them in a single call and
 * compare the results by position in the list, so packing must keep count and order. Normals are
 * read back through the matching unpack function, while colours are compared as raw bytes. The
 * index test needs no vertices.
 */
#include <gtest/gtest.h>

#include <glm/geometric.hpp>
#include <vector>

#include "app/GlShipModels.h"

namespace {

using app::PackShipVertices;
using app::UnpackShipNormal;

game::MeshVertex Vertex(glm::vec3 position, glm::vec3 normal, glm::vec4 color, float glow) {
    game::MeshVertex v;
    v.position = position;
    v.normal = normal;
    v.color = color;
    v.glow = glow;
    return v;
}

TEST(ShipVertexPackTest, NormalsComeBackAsUnitVectorsPointingTheSameWay) {
    // Every sign in each component, a slanted one, a normal the builder left unnormalised.
    const std::vector<glm::vec3> normals = {
        {1, 0, 0}, {-1, 0, 0}, {0, 1, 0}, {0, -1, 0}, {0, 0, 1}, {0, 0, -1},
        {0.6f, -0.48f, 0.64f}, {-0.3f, -0.4f, -0.866f}, {3, 4, 0},
    };
    std::vector<game::MeshVertex> vertices;
    for (const glm::vec3& n : normals) vertices.push_back(Vertex({0, 0, 0}, n, glm::vec4(1), 0));
    const auto packed = PackShipVertices(vertices);
    // Stops the test on a wrong count, since the loop below indexes both lists together.
    ASSERT_EQ(packed.size(), normals.size());
    for (size_t i = 0; i < normals.size(); ++i) {
        SCOPED_TRACE(i);
        // The expected value is normalised here, so {3, 4, 0} has to come back as about {0.6, 0.8,
        // 0}.
        const glm::vec3 want = glm::normalize(normals[i]);
        const glm::vec3 got = UnpackShipNormal(packed[i].normal);
        // Ten bits a component: within one step of 1/511.
        for (int c = 0; c < 3; ++c) EXPECT_NEAR(got[c], want[c], 1.0f / 511.0f) << "component " << c;
        // Three components of ten bits fill bits 0 to 29, so the shift leaves just the top two.
        EXPECT_EQ(packed[i].normal >> 30, 0u);  // the unused fourth component stays zero
    }
}

TEST(ShipVertexPackTest, PositionsStayExactAndColourAndGlowRoundToBytes) {
    struct Case {
        glm::vec4 color;
        float glow;
        uint8_t r, g, b, glowByte;
    };
    // Bytes are the value times 255, rounded to nearest: 0.25 gives 63.75 and so 64, 0.75 gives
    // 191.25 and so 191. 0.002 gives 0.51, which must become 1 where truncation would give 0. The
    // colour's alpha is not compared; the fourth byte holds the glow.
    const std::vector<Case> cases = {
        {{0, 0, 0, 1}, 0, 0, 0, 0, 0},
        {{1, 1, 1, 1}, 1, 255, 255, 255, 255},
        {{0.5f, 0.25f, 0.75f, 1}, 0.5f, 128, 64, 191, 128},
        {{1.5f, -0.2f, 0.002f, 1}, 2.0f, 255, 0, 1, 255},  // outside 0..1 is clamped, not wrapped
    };
    std::vector<game::MeshVertex> vertices;
    for (size_t i = 0; i < cases.size(); ++i)
        vertices.push_back(Vertex({0.1f * static_cast<float>(i), -12.345f, 1e-3f}, {0, 1, 0}, cases[i].color, cases[i].glow));
    const auto packed = PackShipVertices(vertices);
    ASSERT_EQ(packed.size(), cases.size());
    for (size_t i = 0; i < cases.size(); ++i) {
        SCOPED_TRACE(i);
        // Compared without a tolerance: positions must keep their full float values.
        EXPECT_EQ(packed[i].position, vertices[i].position);
        EXPECT_EQ(packed[i].rgbGlow[0], cases[i].r);
        EXPECT_EQ(packed[i].rgbGlow[1], cases[i].g);
        EXPECT_EQ(packed[i].rgbGlow[2], cases[i].b);
        EXPECT_EQ(packed[i].rgbGlow[3], cases[i].glowByte);
    }
}

}  // namespace

TEST(ShipVertexPackTest, IndicesNarrowToSixteenBitsOnlyWhenEveryOneFits) {
    struct Case {
        std::vector<uint32_t> indices;
        bool narrows;
    };
    // Cut to sixteen bits, 65536 would become 0 and draw the wrong vertex, so one large index
    // anywhere must keep the whole list wide.
    const Case cases[] = {
        {{0, 1, 2, 2, 1, 3}, true},
        {{65533, 65534, 65535}, true},        // the largest 16-bit index
        {{0, 1, 65536}, false},               // one past it, last
        {{70000, 1, 2, 0, 1, 2}, false},      // and first
        {{}, false},                          // nothing to draw keeps the wide form
    };
    for (const Case& c : cases) {
        const std::vector<uint16_t> narrow = app::NarrowShipIndices(c.indices);
        // An empty result is the sign that the indices did not narrow.
        ASSERT_EQ(!narrow.empty(), c.narrows) << "first index " << (c.indices.empty() ? 0 : c.indices[0]);
        if (!c.narrows) continue;
        ASSERT_EQ(narrow.size(), c.indices.size());
        for (size_t i = 0; i < narrow.size(); ++i) EXPECT_EQ(narrow[i], c.indices[i]);
    }
}
