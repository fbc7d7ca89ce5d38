/*
 * Checks the sky descriptions and the six cube-map faces painted from them. The geometry helpers
 * form a chain: Direction turns a point on a face into a vector, Lookup finds the pixel a vector
 * hits, and MeasureSeams uses both to compare pixels on either side of each edge. Since that chain
 * is built on a table kept here, a generator with a wrong layout cannot agree with itself and
 * pass. Other tests cover the parser's errors, repeatability, painting order and brightness
 * statistics. The resource test changes the global roots of engine::Resources and puts them back.
 */
#include "presentation/SkyGenerator.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <glm/common.hpp>
#include <glm/geometric.hpp>
#include <nlohmann/json.hpp>
#include <set>
#include <sstream>
#include <stdexcept>

#include "engine/Resources.h"
#include "support/Files.h"

namespace {

using game::CubeFace;
using game::SkyDescription;
using Json = nlohmann::ordered_json;

// Reads the file straight from disk, so tests that use it do not depend on which resource roots
// are registered.
std::string ShippedSkiesText() {
    return testing_support::ReadFile(std::filesystem::path(STARWAKE_RESOURCES_DIR) / "Skies" / "Skies.json");
}

const std::vector<SkyDescription>& ShippedSkies() {
    // Parsed on first use and shared by reference; tests that alter a sky take a copy first.
    static const std::vector<SkyDescription> skies = game::ParseSkies(ShippedSkiesText(), "Skies/Skies");
    return skies;
}

// The cube-map layout as OpenGL defines it, written out here on its own so the
// generator is checked against the table rather than against itself: for each face the major axis
// and the directions that s and t run along.
struct FaceAxes {
    glm::vec3 major, s, t;
};
// Faces are ordered by axis, positive before negative, and Lookup computes its face number from
// that order.
const FaceAxes glFaces[6] = {
    {{1, 0, 0}, {0, 0, -1}, {0, -1, 0}},   // +X
    {{-1, 0, 0}, {0, 0, 1}, {0, -1, 0}},   // -X
    {{0, 1, 0}, {1, 0, 0}, {0, 0, 1}},     // +Y
    {{0, -1, 0}, {1, 0, 0}, {0, 0, -1}},   // -Y
    {{0, 0, 1}, {1, 0, 0}, {0, -1, 0}},    // +Z
    {{0, 0, -1}, {-1, 0, 0}, {0, -1, 0}},  // -Z
};

glm::vec3 Direction(int face, float s, float t) {
    const FaceAxes& f = glFaces[face];
    return f.major + f.s * (2 * s - 1) + f.t * (2 * t - 1);
}

// The face and pixel a direction falls on.
void Lookup(const glm::vec3& d, int size, int& face, int& x, int& y) {
    glm::vec3 a = glm::abs(d);
    // The component with the largest magnitude chooses the face; on a tie x wins over y and y over
    // z. The direction must not be zero, as it is divided by this component below.
    int axis = a.x >= a.y && a.x >= a.z ? 0 : a.y >= a.z ? 1 : 2;
    face = axis * 2 + (d[axis] < 0 ? 1 : 0);
    const FaceAxes& f = glFaces[face];
    float ma = a[axis];
    // Dividing by the major component projects the direction onto the face, and the rest maps
    // -1..1 to 0..1. For (-2, 1, 0) the face is 1, s is 0.5 and t is 0.25, which at size 64 is
    // pixel (32, 16).
    float s = (glm::dot(d, f.s) / ma + 1) * 0.5f, t = (glm::dot(d, f.t) / ma + 1) * 0.5f;
    // A coordinate of exactly 1 would give the index one past the last pixel, so it is clamped.
    x = std::clamp(static_cast<int>(s * static_cast<float>(size)), 0, size - 1);
    y = std::clamp(static_cast<int>(t * static_cast<float>(size)), 0, size - 1);
}

// Rows follow one another with four bytes per pixel: at size 64, pixel (2, 1) starts at byte 264.
// The pointer refers to the face's own buffer and is valid only while that buffer is left alone.
const uint8_t* Pixel(const CubeFace& face, int x, int y) { return &face.rgba[(static_cast<size_t>(y) * face.size + x) * 4]; }

// Mean difference of red, green and blue, from 0 to 255; alpha is left out. The bytes are promoted
// to int before subtracting, so a negative result does not wrap.
float Difference(const uint8_t* a, const uint8_t* b) {
    return (std::abs(a[0] - b[0]) + std::abs(a[1] - b[1]) + std::abs(a[2] - b[2])) / 3.0f;
}

// Walks every border pixel of every face, steps half a pixel over the edge and compares with the pixel
// it lands on in the neighbouring face. Also measures how much a border pixel differs from the pixel
// next to it inside its own face: across an edge the sky should change no more than it does anywhere.
struct SeamReport {
    // Both are averages on the 0 to 255 scale of Difference.
    double across = 0, inside = 0;
};
SeamReport MeasureSeams(const std::array<CubeFace, 6>& faces) {
    int n = faces[0].size;
    double across = 0, inside = 0;
    int count = 0;
    for (int f = 0; f < 6; ++f) {
        // Edges 0 and 1 are the first and last column, 2 and 3 the first and last row, and k runs
        // along the edge. A corner pixel belongs to two edges and is measured once for each,
        // crossing a different border each time.
        for (int edge = 0; edge < 4; ++edge) {
            for (int k = 0; k < n; ++k) {
                int x = edge == 0 ? 0 : edge == 1 ? n - 1 : k;
                int y = edge == 2 ? 0 : edge == 3 ? n - 1 : k;
                int ix = edge == 0 ? 1 : edge == 1 ? n - 2 : x;
                int iy = edge == 2 ? 1 : edge == 3 ? n - 2 : y;
                float s = (static_cast<float>(x) + 0.5f) / static_cast<float>(n);
                float t = (static_cast<float>(y) + 0.5f) / static_cast<float>(n);
                float step = 1.0f / static_cast<float>(n);
                // Moving one whole pixel from the pixel's centre ends half a pixel outside the
                // face. With n = 64 the first column has s = 0.5/64, which becomes -0.5/64.
                if (edge == 0) s -= step;
                if (edge == 1) s += step;
                if (edge == 2) t -= step;
                if (edge == 3) t += step;
                int g, gx, gy;
                Lookup(Direction(f, s, t), n, g, gx, gy);
                // Landing on the same face would mean the step had not crossed the edge, and the
                // comparison would say nothing about the seam.
                EXPECT_NE(g, f);
                across += Difference(Pixel(faces[f], x, y), Pixel(faces[g], gx, gy));
                inside += Difference(Pixel(faces[f], x, y), Pixel(faces[f], ix, iy));
                ++count;
            }
        }
    }
    return {across / count, inside / count};
}

TEST(SkyGeneratorTest, FaceDirectionsFollowTheCubeMapLayout) {
    for (int f = 0; f < 6; ++f) {
        for (float s : {0.0f, 0.25f, 0.5f, 1.0f}) {
            for (float t : {0.0f, 0.7f, 1.0f}) {
                // The vectors are compared as they are, so the generator must return the same
                // unnormalised length as the table and not just the same direction.
                glm::vec3 expected = Direction(f, s, t), got = game::CubeFaceDirection(f, s, t);
                EXPECT_NEAR(glm::length(got - expected), 0.0f, 1e-6f) << "face " << f << " s " << s << " t " << t;
            }
        }
    }
}

TEST(SkyGeneratorTest, TheShippedSkiesAreOnePerZone) {
    const auto& skies = ShippedSkies();
    ASSERT_EQ(skies.size(), 6u);
    std::set<std::string> names;
    std::set<uint32_t> seeds;
    for (const auto& sky : skies) {
        names.insert(sky.name);
        seeds.insert(sky.seed);
        EXPECT_GE(sky.nebula.size(), 2u) << sky.name;
        EXPECT_GT(sky.starDensity, 0.0f) << sky.name;
    }
    // Sets ignore the order in the file, and six distinct seeds mean that no two zones share one.
    EXPECT_EQ(names, (std::set<std::string>{"EmberReach", "FrostVeil", "VerdantMaw", "AbyssalTide", "IronBastion", "VoidCrown"}));
    EXPECT_EQ(seeds.size(), 6u);
}

TEST(SkyGeneratorTest, ReadsEveryField) {
    auto skies = game::ParseSkies(R"({"skies": [{"name": "Test", "seed": 4294967295,
        "palette": ["#000000", "#ff0000", "#00FF00", "#0000ff"], "accent": "#808080",
        "nebulaDensity": 0.25, "starDensity": 1, "galaxy": 0}]})", "test");
    ASSERT_EQ(skies.size(), 1u);
    const SkyDescription& sky = skies[0];
    EXPECT_EQ(sky.name, "Test");
    EXPECT_EQ(sky.seed, 4294967295u);
    // The first palette colour becomes the space background and the others become nebula colours,
    // so a palette of four leaves three.
    EXPECT_EQ(sky.space, glm::vec3(0.0f));
    ASSERT_EQ(sky.nebula.size(), 3u);
    EXPECT_EQ(sky.nebula[0], glm::vec3(1, 0, 0));
    EXPECT_EQ(sky.nebula[2], glm::vec3(0, 0, 1));
    EXPECT_TRUE(sky.hasAccent);
    EXPECT_NEAR(sky.accent.r, 128 / 255.0f, 1e-6f);
    EXPECT_FLOAT_EQ(sky.nebulaDensity, 0.25f);
    EXPECT_FLOAT_EQ(sky.starDensity, 1.0f);
    EXPECT_FLOAT_EQ(sky.galaxy, 0.0f);

    // Without "accent" the flag stays false, and "galaxy" falls back to 0.5. Densities of 0 are
    // valid.
    auto plain = game::ParseSkies(R"({"skies": [{"name": "P", "seed": 0, "palette": ["#000000", "#111111", "#222222"],
        "nebulaDensity": 0, "starDensity": 0}]})", "test");
    EXPECT_FALSE(plain[0].hasAccent);
    EXPECT_FLOAT_EQ(plain[0].galaxy, 0.5f);
}

TEST(SkyGeneratorTest, BadSkiesAreRejectedNamingTheFileEntryAndField) {
    const std::string good = R"({"name": "Ash", "seed": 7, "palette": ["#000000", "#111111", "#222222"],
                                 "nebulaDensity": 0.5, "starDensity": 0.5})";
    struct Case {
        const char* what;
        std::string text;
        // Fragments that must all occur in the message; unlike the ShipLook tests, the wording
        // around them is free.
        std::vector<std::string> mentions;
    };
    // Places an intact entry before the altered one, so the message must point at "sky 1", counted
    // from 0. An empty value removes the key. Both entries are named Ash unless the name is
    // removed, so a faulty field has to be reported ahead of the repeated name, or these cases
    // would get the wrong message.
    auto with = [&](const std::string& key, const std::string& value) {
        Json entry = Json::parse(good);
        if (value.empty()) entry.erase(key);
        else entry[key] = Json::parse(value);
        return "{\"skies\": [" + Json::parse(good).dump() + ", " + entry.dump() + "]}";
    };
    const Case cases[] = {
        {"not JSON", "{\"skies\": [", {"Skies/Skies", "not valid JSON"}},
        {"no list", "{}", {"Skies/Skies", "\"skies\""}},
        {"empty list", "{\"skies\": []}", {"Skies/Skies", "non-empty"}},
        {"unknown top-level key", "{\"skies\": [" + good + "], \"extra\": 1}", {"\"extra\""}},
        {"missing name", with("name", ""), {"sky 1", "\"name\"", "missing"}},
        {"duplicate name", "{\"skies\": [" + good + ", " + good + "]}", {"sky 1", "Ash", "twice"}},
        {"missing seed", with("seed", ""), {"sky 1", "Ash", "\"seed\"", "missing"}},
        {"negative seed", with("seed", "-1"), {"Ash", "\"seed\""}},
        {"seed too large", with("seed", "4294967296"), {"Ash", "\"seed\""}},
        {"fractional seed", with("seed", "1.5"), {"Ash", "\"seed\""}},
        {"short palette", with("palette", R"(["#000000", "#111111"])"), {"Ash", "\"palette\"", "3 to 8"}},
        {"bad colour", with("palette", R"(["#000000", "#11111", "#222222"])"), {"Ash", "palette[1]", "#11111"}},
        {"colour not a string", with("accent", "7"), {"Ash", "\"accent\"", "#RRGGBB"}},
        {"density above one", with("nebulaDensity", "1.5"), {"Ash", "\"nebulaDensity\"", "out of range"}},
        {"density not a number", with("starDensity", "\"lots\""), {"Ash", "\"starDensity\"", "number"}},
        {"missing density", with("starDensity", ""), {"Ash", "\"starDensity\"", "missing"}},
        {"galaxy below zero", with("galaxy", "-0.1"), {"Ash", "\"galaxy\""}},
        {"misspelt field", with("starDensty", "0.5"), {"Ash", "\"starDensty\"", "not a sky field"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        try {
            game::ParseSkies(c.text, "Skies/Skies");
            ADD_FAILURE() << "accepted";
        } catch (const std::runtime_error& e) {
            std::string message = e.what();
            EXPECT_NE(message.find("Skies/Skies"), std::string::npos) << message;
            for (const auto& m : c.mentions) EXPECT_NE(message.find(m), std::string::npos) << message << " lacks " << m;
        }
    }
}

TEST(SkyGeneratorTest, LoadsTheSkiesResourceAndReportsAMissingOne) {
    // The roots are global to the process. This copy lets the end of the test add them again in
    // the same order, so later tests find what they had.
    auto saved = engine::Resources::Roots();
    engine::Resources::ClearRoots();
    engine::Resources::AddRoot(STARWAKE_RESOURCES_DIR);
    EXPECT_EQ(game::LoadSkies().size(), 6u);
    try {
        game::LoadSkies("Skies/NoSuchSkies");
        ADD_FAILURE() << "a missing resource loaded";
    } catch (const std::runtime_error& e) {
        EXPECT_NE(std::string(e.what()).find("Skies/NoSuchSkies"), std::string::npos);
    }
    engine::Resources::ClearRoots();
    for (const auto& root : saved) engine::Resources::AddRoot(root);
}

TEST(SkyGeneratorTest, EveryShippedSkyHasNebulaeAndStarsAndNoSeams) {
    const int size = 64;
    for (const auto& sky : ShippedSkies()) {
        SCOPED_TRACE(sky.name);
        auto faces = game::GenerateSky(sky, size);
        // Sums of the luminance and of its square are enough to get mean and deviation in one
        // pass: the variance is the mean of the squares minus the square of the mean.
        double sum = 0, sumSquares = 0, brightest = 0;
        size_t count = 0;
        std::set<uint32_t> colours;
        for (const auto& face : faces) {
            ASSERT_EQ(face.size, size);
            ASSERT_EQ(face.rgba.size(), static_cast<size_t>(size * size * 4));
            for (size_t i = 0; i < face.rgba.size(); i += 4) {
                ASSERT_EQ(face.rgba[i + 3], 255);
                double lum = 0.3 * face.rgba[i] + 0.59 * face.rgba[i + 1] + 0.11 * face.rgba[i + 2];
                sum += lum;
                sumSquares += lum * lum;
                brightest = std::max(brightest, lum);
                // Packs the three colour bytes into one number so the set counts distinct colours.
                colours.insert(face.rgba[i] << 16 | face.rgba[i + 1] << 8 | face.rgba[i + 2]);
                ++count;
            }
        }
        double mean = sum / count, deviation = std::sqrt(sumSquares / count - mean * mean);
        EXPECT_GT(deviation, 6.0) << "too uniform";
        // Measured against the mean, so a sky that is bright all over does not pass as having
        // stars.
        EXPECT_GT(brightest, mean + 120) << "no bright stars";
        EXPECT_GT(colours.size(), 1000u);
        EXPECT_LT(mean, 110) << "space should stay mostly dark";

        SeamReport seams = MeasureSeams(faces);
        // The limit follows how much neighbouring pixels differ inside a face, plus 2 levels so
        // that a very smooth sky does not fail over rounding. With an inside difference of 4 the
        // limit is 8.
        EXPECT_LT(seams.across, 1.5 * seams.inside + 2.0) << "across edges " << seams.across << ", inside " << seams.inside;
    }
}

TEST(SkyGeneratorTest, TheSeamCheckNoticesMisplacedFaces) {
    // The measure above must be able to fail: swapping two faces breaks every edge they touch.
    auto faces = game::GenerateSky(ShippedSkies()[0], 64);
    SeamReport good = MeasureSeams(faces);
    // Exchanges +X and +Z. The result must break the same limit that the shipped skies have to
    // meet.
    std::swap(faces[0], faces[4]);
    SeamReport bad = MeasureSeams(faces);
    EXPECT_GT(bad.across, 1.5 * bad.inside + 2.0);
    EXPECT_GT(bad.across, 2 * good.across);
}

TEST(SkyGeneratorTest, SameSkySamePixelsAnotherSeedAnotherSky) {
    SkyDescription sky = ShippedSkies()[3];
    auto a = game::GenerateSky(sky, 32);
    auto b = game::GenerateSky(sky, 32);
    for (int f = 0; f < 6; ++f) EXPECT_EQ(a[f].rgba, b[f].rgba) << "face " << f;
    // The smallest possible change of seed must already give a visibly different sky.
    sky.seed += 1;
    auto c = game::GenerateSky(sky, 32);
    size_t changed = 0;
    for (int f = 0; f < 6; ++f)
        for (size_t i = 0; i < a[f].rgba.size(); ++i) changed += a[f].rgba[i] != c[f].rgba[i];
    // More than one face's worth of bytes, 4096 of the 24576 at this size, so a few moved stars
    // would not be enough.
    EXPECT_GT(changed, a[0].rgba.size());
}

TEST(SkyGeneratorTest, APainterMakesTheSameFacesInAnyOrderIntoOneBuffer) {
    // The window makes its skies a face at a time into one reused buffer; whatever the order, no face
    // may carry anything of the one painted before it (its stars, its clouds, its pixels).
    const SkyDescription& sky = ShippedSkies()[1];
    const auto whole = game::GenerateSky(sky, 40);
    game::SkyPainter painter(sky, 40);
    game::CubeFace face;
    // Filled with a recognisable value, so bytes that Paint failed to overwrite would show up in
    // the comparison.
    face.rgba.assign(40 * 40 * 4, 0xAB);
    // Face 5 comes first and again last, so it is painted once into the filler and once over
    // another face, with equal results.
    for (int f : {5, 2, 0, 4, 1, 3, 5}) {
        painter.Paint(f, face);
        EXPECT_EQ(face.size, 40);
        EXPECT_EQ(face.rgba, whole[static_cast<size_t>(f)].rgba) << "face " << f;
    }
    // Faces are numbered 0 to 5, and 6 is the first invalid index. A size of 3 is refused when the
    // painter is constructed, before any painting.
    EXPECT_THROW(painter.Paint(6, face), std::invalid_argument);
    EXPECT_THROW(game::SkyPainter(sky, 3), std::invalid_argument);
}

TEST(SkyGeneratorTest, DensityControlsNebulaAndStars) {
    // Alpha is left out because its constant 255 would add the same amount to each sky and pull
    // the ratios below towards 1.
    auto brightness = [](const std::array<CubeFace, 6>& faces) {
        double sum = 0;
        for (const auto& f : faces)
            for (size_t i = 0; i < f.rgba.size(); i += 4) sum += f.rgba[i] + f.rgba[i + 1] + f.rgba[i + 2];
        return sum;
    };
    SkyDescription sky = ShippedSkies()[0];
    // With galaxy and stars off, the first comparison differs only in the nebula, none against
    // full. The second keeps the shipped nebula density on both sides and differs only in the
    // stars.
    sky.galaxy = 0;
    sky.starDensity = 0;
    SkyDescription clear = sky, cloudy = sky, starry = sky;
    clear.nebulaDensity = 0;
    cloudy.nebulaDensity = 1;
    starry.starDensity = 1;
    EXPECT_GT(brightness(game::GenerateSky(cloudy, 48)), 1.5 * brightness(game::GenerateSky(clear, 48)));
    EXPECT_GT(brightness(game::GenerateSky(starry, 48)), 1.2 * brightness(game::GenerateSky(sky, 48)));
}

TEST(SkyGeneratorTest, RejectsImpossibleSizes) {
    EXPECT_THROW(game::GenerateSky(ShippedSkies()[0], 0), std::invalid_argument);
    EXPECT_THROW(game::GenerateSky(ShippedSkies()[0], 5000), std::invalid_argument);
    SkyDescription flat = ShippedSkies()[0];
    // The parser's minimum of three palette colours already leaves two for the nebula, so such a
    // sky can only be built in code. GenerateSky has to check it itself.
    flat.nebula.resize(1);
    EXPECT_THROW(game::GenerateSky(flat, 16), std::invalid_argument);
}

}  // namespace
