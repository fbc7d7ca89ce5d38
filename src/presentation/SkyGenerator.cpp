/*
 * Turns JSON sky descriptions into the six RGBA faces of a cube map, with the same seed and
 * settings giving the same sky. Parsing checks each field and throws a runtime_error that names
 * the source, the sky and the field. A painter then prepares the seeded noise, galaxy band and
 * star list once, and each Paint call shades the smooth clouds on a coarse grid, gathers starlight
 * in bands of rows, and blends the two per pixel. Colours stay linear until ToByte encodes them.
 * The order of draws from each random stream is part of a sky's look: an added or moved draw
 * changes the skies of existing seeds.
 */
#include "presentation/SkyGenerator.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <glm/geometric.hpp>
#include <glm/mat3x3.hpp>
#include <glm/vec4.hpp>
#include <nlohmann/json.hpp>
#include <stdexcept>

#include "engine/Resources.h"

namespace game {

using Json = nlohmann::ordered_json;

namespace {

constexpr float pi = 3.14159265358979f;

// ---- Reading ----

std::string Number(double value) {
    // %g drops trailing zeros, so an out-of-range 1.5 is reported as 1.5 and not as 1.500000.
    char text[32];
    std::snprintf(text, sizeof text, "%g", value);
    return text;
}

// Formats the field errors in one shape: where, then the quoted field, then the complaint. Being
// noreturn, it lets callers go on to use the value after their check without an else branch.
[[noreturn]] void Fail(const std::string& where, const std::string& field, const std::string& what) {
    throw std::runtime_error(where + ": \"" + field + "\" " + what);
}

// Each pair of hex digits becomes a channel in [0, 1], still gamma-encoded: "#FF8000" gives
// 255/255 = 1, 128/255 = 0.502 and 0. Linear() converts it later.
glm::vec3 ReadColour(const Json& value, const std::string& where, const std::string& field) {
    auto hex = [](char c) -> int {
        if (c >= '0' && c <= '9') return c - '0';
        if (c >= 'a' && c <= 'f') return c - 'a' + 10;
        if (c >= 'A' && c <= 'F') return c - 'A' + 10;
        return -1;
    };
    if (!value.is_string()) Fail(where, field, "must be a colour string \"#RRGGBB\"");
    const std::string& text = value.get_ref<const std::string&>();
    bool ok = text.size() == 7 && text[0] == '#';
    // The loop stops as soon as ok is false, so a string of the wrong length is never indexed.
    for (size_t i = 1; ok && i < 7; ++i) ok = hex(text[i]) >= 0;
    if (!ok) Fail(where, field, "\"" + text + "\" is not a colour \"#RRGGBB\"");
    auto channel = [&](size_t i) { return static_cast<float>(hex(text[i]) * 16 + hex(text[i + 1])) / 255.0f; };
    return {channel(1), channel(3), channel(5)};
}

// A missing optional field yields the fallback, but a field that is present must be valid: a wrong
// type or range throws even when the field is optional. Both ends, 0 and 1, are accepted.
float ReadFraction(const Json& object, const std::string& where, const std::string& field, bool required, float fallback) {
    auto it = object.find(field);
    if (it == object.end()) {
        if (required) Fail(where, field, "is missing");
        return fallback;
    }
    if (!it->is_number()) Fail(where, field, "must be a number");
    double v = it->get<double>();
    if (v < 0 || v > 1) Fail(where, field, Number(v) + " is out of range [0, 1]");
    return static_cast<float>(v);
}

// ---- Noise ----

float Smooth(float t) { return t * t * t * (t * (t * 6 - 15) + 10); }

// The twelve edge directions of a cube (and four repeats), as a table: branch-free and quick.
constexpr float gradients[16][3] = {{1, 1, 0}, {-1, 1, 0}, {1, -1, 0}, {-1, -1, 0}, {1, 0, 1}, {-1, 0, 1},
                                    {1, 0, -1}, {-1, 0, -1}, {0, 1, 1}, {0, -1, 1}, {0, 1, -1}, {0, -1, -1},
                                    {1, 1, 0}, {0, -1, 1}, {-1, 1, 0}, {0, -1, -1}};

// Dot product of the offset from a lattice corner with the gradient picked by the low four bits of
// the hash. It is zero at the corner itself, so the noise is zero at every lattice point.
inline float Grad(int hash, float x, float y, float z) {
    const float* g = gradients[hash & 15];
    return g[0] * x + g[1] * y + g[2] * z;
}

// Advances the caller's state and returns 64 mixed bits. The arithmetic relies on unsigned
// wrap-around.
uint64_t SplitMix(uint64_t& state) {
    uint64_t z = (state += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
}

// A small generator with its own conversion to floats. The standard distributions may give
// different numbers from one library to another, which would change a sky between platforms.
class Random {
public:
    explicit Random(uint64_t seed) : _state(seed * 0xD1B54A32D192ED03ull + 0x8CB92BA72F3D8DD7ull) {}
    // The shift leaves 24 bits, as many as a float holds exactly, so the largest result is 1 -
    // 1/2^24 and rounding cannot produce 1.
    float Value() { return static_cast<float>(SplitMix(_state) >> 40) / static_cast<float>(1 << 24); }  // [0, 1)
    float Range(float a, float b) { return a + (b - a) * Value(); }
    // A uniform height together with a uniform angle spreads directions evenly over the sphere,
    // with no crowding at the poles. The max keeps a rounding error from handing sqrt a negative
    // number.
    glm::vec3 Direction() {
        float z = Range(-1, 1), a = Range(0, 2 * pi), r = std::sqrt(std::max(0.0f, 1 - z * z));
        return {r * std::cos(a), r * std::sin(a), z};
    }
    uint64_t Bits() { return SplitMix(_state); }

private:
    uint64_t _state;
};

// Truncation corrected for negative values: much cheaper than std::floor without SSE4.1.
inline int Floor(float v) {
    // The cast rounds towards zero, so a negative fraction needs one less: -1.5 casts to -1, and
    // -1.5 < -1 makes it -2. An exact -2 stays -2. The value must fit in an int.
    int i = static_cast<int>(v);
    return i - (v < static_cast<float>(i));
}

// Gradient noise on a seeded lattice, and fractal sums of it with each octave turned, so the lattice
// never shows as straight lines.
class Noise {
public:
    explicit Noise(uint32_t seed) {
        // The xor gives the lattice a different stream from the one SkyField draws out of the same
        // seed.
        Random random(seed ^ 0x5EEDull);
        for (int i = 0; i < 256; ++i) _perm[i] = static_cast<uint8_t>(i);
        // A Fisher-Yates shuffle: each entry swaps with one at or below it, so the table remains a
        // permutation of 0 to 255.
        for (int i = 255; i > 0; --i) std::swap(_perm[i], _perm[random.Bits() % static_cast<uint64_t>(i + 1)]);
        // The second copy saves wrapping the chained lookups: a table value plus a coordinate plus
        // one is at most 255 + 255 + 1 = 511, the last index.
        for (int i = 0; i < 256; ++i) _perm[256 + i] = _perm[i];
    }

    // Hashes the eight corners of the cell around p, takes each corner's gradient contribution and
    // blends them along x, then y, then z. Coordinates are masked to 8 bits, so the pattern
    // repeats every 256 units on each axis; the mask also wraps negative cells correctly.
    inline float operator()(glm::vec3 p) const {
        int ix = Floor(p.x), iy = Floor(p.y), iz = Floor(p.z);
        int X = ix & 255, Y = iy & 255, Z = iz & 255;
        float x = p.x - static_cast<float>(ix), y = p.y - static_cast<float>(iy), z = p.z - static_cast<float>(iz);
        float u = Smooth(x), v = Smooth(y), w = Smooth(z);
        int A = _perm[X] + Y, AA = _perm[A] + Z, AB = _perm[A + 1] + Z;
        int B = _perm[X + 1] + Y, BA = _perm[B] + Z, BB = _perm[B + 1] + Z;
        auto lerp = [](float t, float a, float b) { return a + t * (b - a); };
        return lerp(w,
                    lerp(v, lerp(u, Grad(_perm[AA], x, y, z), Grad(_perm[BA], x - 1, y, z)),
                         lerp(u, Grad(_perm[AB], x, y - 1, z), Grad(_perm[BB], x - 1, y - 1, z))),
                    lerp(v, lerp(u, Grad(_perm[AA + 1], x, y, z - 1), Grad(_perm[BA + 1], x - 1, y, z - 1)),
                         lerp(u, Grad(_perm[AB + 1], x, y - 1, z - 1), Grad(_perm[BB + 1], x - 1, y - 1, z - 1))));
    }

    // About [-1, 1].
    float Fbm(glm::vec3 p, int octaves, float gain = 0.5f) const {
        // A pure rotation, so it turns the domain without stretching it; the scaling between
        // octaves comes from the 2.03 alone.
        static const glm::mat3 turn(0.00f, 0.80f, 0.60f, -0.80f, 0.36f, -0.48f, -0.60f, -0.48f, 0.64f);
        float sum = 0, amplitude = 1, norm = 0;
        for (int i = 0; i < octaves; ++i) {
            sum += amplitude * (*this)(p);
            norm += amplitude;
            amplitude *= gain;
            p = turn * p * 2.03f;
        }
        // Dividing by the summed amplitudes keeps the range independent of the octave count, and
        // 1.6 widens it because gradient noise seldom nears its extremes. At least one octave is
        // needed, or this divides zero by zero.
        return sum / norm * 1.6f;
    }

private:
    uint8_t _perm[512];
};

// Eases from 0 at a to 1 at b and is flat outside. The edges must differ, since their distance is
// the divisor.
float SmoothStep(float a, float b, float x) {
    float t = std::clamp((x - a) / (b - a), 0.0f, 1.0f);
    return t * t * (3 - 2 * t);
}

// Approximates the sRGB curve with a plain 2.2 power. ToByte applies the inverse power, so the two
// exponents belong together.
glm::vec3 Linear(const glm::vec3& srgb) {
    return {std::pow(srgb.r, 2.2f), std::pow(srgb.g, 2.2f), std::pow(srgb.b, 2.2f)};
}

// A random rotation (uniform enough for decorrelating noise domains).
glm::mat3 Rotation(Random& random) {
    glm::vec3 a = random.Direction();
    // The helper axis must not be nearly parallel to a, or the cross product shrinks towards zero
    // and normalising it breaks down. When a lies close to X, Y is used instead.
    glm::vec3 helper = std::abs(a.x) < 0.9f ? glm::vec3(1, 0, 0) : glm::vec3(0, 1, 0);
    glm::vec3 b = glm::normalize(glm::cross(a, helper));
    glm::vec3 c = glm::cross(a, b);
    return glm::mat3(a, b, c);
}

// Everything a sky needs per pixel, prepared once.
class SkyField {
public:
    explicit SkyField(const SkyDescription& sky) : _sky(sky), _noise(sky.seed) {
        // One stream supplies the rotation, the offsets, the band's tilt and the core's angle, in
        // that order.
        Random random(sky.seed);
        _turn = Rotation(random);
        for (auto& o : _offset) o = glm::vec3(random.Range(-50, 50), random.Range(-50, 50), random.Range(-50, 50));
        // The band always crosses the forward view, at a tilt of its own.
        float tilt = random.Range(0, 2 * pi);
        // The z part is small beside the unit-length x and y part, so the normal lies nearly
        // across the view axis and the band's plane passes close to +Z.
        _galaxyNormal = glm::normalize(glm::vec3(std::cos(tilt), std::sin(tilt), random.Range(-0.35f, 0.35f)));
        glm::vec3 helper = std::abs(_galaxyNormal.x) < 0.9f ? glm::vec3(1, 0, 0) : glm::vec3(0, 1, 0);
        glm::vec3 inPlane = glm::normalize(glm::cross(_galaxyNormal, helper));
        float a = random.Range(0, 2 * pi);
        glm::vec3 other = glm::cross(_galaxyNormal, inPlane);
        // A point on the band's own great circle, since both axes are perpendicular to the normal.
        _galaxyCore = inPlane * std::cos(a) + other * std::sin(a);
        _space = Linear(sky.space);
        for (const auto& c : sky.nebula) _ramp.push_back(Linear(c));
        _accent = Linear(sky.accent);
        _galaxyColour = glm::mix(glm::vec3(0.95f, 0.9f, 0.85f), _ramp.back(), 0.35f);
    }

    const glm::vec3& GalaxyNormal() const { return _galaxyNormal; }
    const glm::vec3& BrightColour() const { return _ramp.back(); }

    // Linear colour of the diffuse sky in a direction, and how much of the starlight the dust lets
    // through there.
    void Shade(const glm::vec3& d, glm::vec3& colour, float& transmit) const {
        const Noise& n = _noise;
        const float density = _sky.nebulaDensity;
        // The cloud noise is sampled in a turned frame, while the forward bias, the background and
        // the galaxy use d itself. Swapping q and d in those would move the favoured half of the
        // sky or detach the band from its stars.
        glm::vec3 q = _turn * d;
        // Nebulae gather in a few large regions of the sky; density decides how much of it they fill.
        // The game looks mostly along +Z, so the clouds favour that half of the sky.
        float region = SmoothStep(0.4f - 0.6f * density, 0.9f - 0.6f * density, n.Fbm(q * 0.75f + _offset[7], 3) + 0.3f * d.z);
        // Domain warping: three noise values displace the sample point before the main cloud noise
        // is read, which bends round blobs into wisps. Veils and dust read the same warped point,
        // so they follow the shapes of the clouds.
        glm::vec3 p = q * 1.1f;
        glm::vec3 warp(n.Fbm(p + _offset[0], 2), n.Fbm(p + _offset[1], 2), n.Fbm(p + _offset[2], 2));
        glm::vec3 p2 = p + warp * 0.6f;
        float cloud = 0.5f + 0.5f * n.Fbm(p2, 5);
        // Region multiplies cover, veils, haze and dust alike. Where it is 0 there is no emission
        // and transmit is 1, leaving only background and galaxy. Density shifts its threshold: the
        // edges are 0.4 and 0.9 at density 0, but -0.2 and 0.3 at density 1.
        float cover = SmoothStep(0.35f, 0.85f, cloud) * region;
        float intensity = std::pow(cover, 1.6f);
        // Thin bright veils along the ridges of the noise, and a dim haze over the whole region.
        float ridge = 1 - std::abs(n.Fbm(p2 * 1.8f + _offset[5], 3));
        // The high power leaves only the crest, where the noise crosses zero: a ridge of 0.9 gives
        // about 0.15, one of 0.5 practically nothing.
        float veils = std::pow(ridge, 18.0f) * region * cover;
        float haze = region * (0.5f + 0.5f * n.Fbm(q * 0.9f + _offset[3], 2));
        glm::vec3 nebula = Ramp(std::clamp(intensity * 1.2f + 0.2f * veils, 0.0f, 1.0f));
        glm::vec3 faint = _ramp.front();
        if (_sky.hasAccent) {
            // The accent replaces at most 65 percent of the cloud colour and half of the haze
            // colour, in broad patches of its own, so the palette still shows everywhere.
            float hue = SmoothStep(0.0f, 0.5f, n.Fbm(q * 0.6f + _offset[4], 2));
            nebula = glm::mix(nebula, _accent * (0.5f + 0.9f * intensity), hue * 0.65f);
            faint = glm::mix(faint, _accent * 0.4f, hue * 0.5f);
        }
        glm::vec3 emission = nebula * (intensity * 1.2f) + Ramp(0.85f) * (veils * 0.5f) + faint * (haze * 0.3f);
        // Dark dust lanes cut through the bright regions.
        float dust = SmoothStep(0.15f, 0.55f, n.Fbm(p2 * 2.0f + _offset[6], 3)) * region * density;

        float background = 1.0f + 0.8f * (0.5f + 0.5f * n.Fbm(d * 1.3f + _offset[8], 2));
        glm::vec3 sky = _space * background;

        // The galaxy band: a glowing great circle with clumps, a darker lane down its middle and a
        // brighter core.
        float lat = glm::dot(d, _galaxyNormal);
        // lat is the sine of the angle from the band's plane. The glow falls to 37 percent at 0.12
        // and to about 2 percent at 0.24.
        float band = std::exp(-(lat * lat) / (0.12f * 0.12f));
        // The first factor is 1 towards the core and exp(-10) on the opposite side; the second
        // keeps the core's glow near the band, though wider than the band itself.
        float core = std::exp((glm::dot(d, _galaxyCore) - 1) * 5.0f) * std::exp(-(lat * lat) / (0.3f * 0.3f));
        // Skips two noise sums where the band would add next to nothing, or when the sky has no
        // galaxy.
        if (_sky.galaxy > 0 && band + core > 1e-3f) {
            float clumps = 0.5f + 0.5f * n.Fbm(d * 4.0f + _offset[9], 3);
            float lane = std::exp(-(lat * lat) / (0.05f * 0.05f)) * SmoothStep(-0.5f, 0.5f, n.Fbm(d * 3.0f + _offset[9] * 0.5f, 3));
            float glow = (band * (0.15f + 0.85f * clumps * clumps * clumps) * 0.2f + core * 0.25f) * _sky.galaxy * (1 - 0.6f * lane);
            sky += _galaxyColour * glow;
        }
        // Dust hides what lies behind it more than the nebula it is part of: at full dust 15
        // percent of the background and stars remain, but 40 percent of the emission.
        transmit = 1 - 0.85f * dust;
        colour = sky * transmit + emission * (1 - 0.6f * dust);
    }

private:
    // Blends between neighbouring palette colours for x in [0, 1]. With three colours, 0.85 gives
    // f = 1.7, so 70 percent of the way from the second to the third. At x = 1 the min keeps i on
    // the last pair, and the blend weight of 1 yields the last colour. Fewer than two colours
    // would make size() - 2 wrap around.
    glm::vec3 Ramp(float x) const {
        float f = x * static_cast<float>(_ramp.size() - 1);
        size_t i = std::min(static_cast<size_t>(f), _ramp.size() - 2);
        return glm::mix(_ramp[i], _ramp[i + 1], f - static_cast<float>(i));
    }

    // A reference, not a copy: the description must outlive the field, because Shade reads it for
    // every sample.
    const SkyDescription& _sky;
    Noise _noise;
    glm::mat3 _turn;
    glm::vec3 _offset[10];
    glm::vec3 _galaxyNormal, _galaxyCore;
    glm::vec3 _space, _accent, _galaxyColour;
    std::vector<glm::vec3> _ramp;
};

struct Star {
    glm::vec3 direction;
    glm::vec3 colour;  // linear, brightness included
    float brightness;
};

// Places the evenly spread stars first and the galaxy's stars after them; the index alone tells
// the two apart. Full star density gives 8000 field stars, zero still gives 500, and a galaxy of 0
// adds no band stars.
std::vector<Star> MakeStars(const SkyDescription& sky, const SkyField& field) {
    Random random(static_cast<uint64_t>(sky.seed) * 31 + 7);
    int fieldCount = static_cast<int>(500 + 7500 * sky.starDensity);
    int band = static_cast<int>(sky.galaxy * (2500 + 4000 * sky.starDensity));
    const glm::vec3 temperatures[] = {{1.0f, 0.6f, 0.38f}, {1.0f, 0.84f, 0.64f}, {1.0f, 0.96f, 0.92f}, {0.72f, 0.82f, 1.0f}};
    const float share[] = {0.12f, 0.3f, 0.33f, 0.25f};
    glm::vec3 n = field.GalaxyNormal();
    glm::vec3 helper = std::abs(n.x) < 0.9f ? glm::vec3(1, 0, 0) : glm::vec3(0, 1, 0);
    // u and v span the band's plane, so an angle in them walks round the same great circle that
    // Shade lights up.
    glm::vec3 u = glm::normalize(glm::cross(n, helper)), v = glm::cross(n, u);
    // Starlight picks up a hint of the sky's own colour.
    glm::vec3 bright = field.BrightColour();
    // Scales the brightest nebula colour so its largest channel is 1, keeping hue and dropping
    // intensity. The 0.05 floor avoids dividing by zero for a black palette entry.
    glm::vec3 tint = bright / std::max({0.05f, bright.r, bright.g, bright.b});
    std::vector<Star> stars;
    stars.reserve(static_cast<size_t>(fieldCount + band));
    for (int i = 0; i < fieldCount + band; ++i) {
        glm::vec3 d;
        if (i < fieldCount) {
            d = random.Direction();
        } else {
            float a = random.Range(0, 2 * pi);
            // Sum of uniforms: roughly a bell, so the band thins out at its edges.
            float lat = (random.Value() + random.Value() + random.Value() - 1.5f) * 0.14f;
            d = glm::normalize(u * std::cos(a) + v * std::sin(a) + n * lat);
        }
        float x = random.Value();
        // Cubing makes faint stars the common case. The top 1.6 percent then jump from about 0.43
        // to 1.23 and climb towards 4.05, which is what earns them a halo in SplatStars. Band
        // stars are scaled by 0.7 and peak near 2.84, below the glint threshold of 3.
        float brightness = 0.05f + 0.4f * x * x * x;
        if (x > 0.984f) brightness += 0.8f + 2.8f * (x - 0.984f) / 0.016f;
        if (i >= fieldCount) brightness *= 0.7f;
        float pick = random.Value();
        int t = 0;
        // Walks the cumulative shares until they reach pick: for 0.5 the sums 0.12 and 0.42 are
        // passed and 0.75 stops it at t = 2. The t < 3 test keeps the index in range if rounding
        // leaves the total short of 1.
        for (float acc = share[0]; t < 3 && pick > acc; acc += share[++t]) {}
        glm::vec3 colour = glm::mix(temperatures[t], tint, 0.12f);
        stars.push_back({d, colour * brightness, brightness});
    }
    return stars;
}

// The face coordinates (sc, tc in [-1, 1]) of a direction on a given face, when the direction is in
// front of that face's plane.
bool FaceCoordinates(int face, const glm::vec3& d, float& sc, float& tc) {
    // The component along the face's axis. Dividing by it projects the direction onto the face
    // plane, the inverse of CubeFaceDirection, so the two switches must change together.
    float ma;
    switch (face) {
        case 0: ma = d.x; sc = -d.z; tc = -d.y; break;
        case 1: ma = -d.x; sc = d.z; tc = -d.y; break;
        case 2: ma = d.y; sc = d.x; tc = d.z; break;
        case 3: ma = -d.y; sc = d.x; tc = -d.z; break;
        case 4: ma = d.z; sc = d.x; tc = -d.y; break;
        default: ma = -d.z; sc = -d.x; tc = -d.y; break;
    }
    // Directions on a face have at least 0.577 here, the value at a cube corner. The lower limit
    // also admits stars just beyond the edge, whose glow spills onto this face, while avoiding a
    // division by values near zero. Coordinates beyond [-1, 1] are therefore normal results.
    if (ma < 0.3f) return false;
    sc /= ma;
    tc /= ma;
    return true;
}

// Adds the starlight falling on rows [rowBegin, rowEnd) of a face to light, which holds those rows.
void SplatStars(const std::vector<Star>& stars, int face, int size, int rowBegin, int rowEnd, std::vector<glm::vec3>& light) {
    // Star sizes are angles, so a sky looks the same at any resolution down to a pixel.
    float pixelsPerRadian = static_cast<float>(size) * 0.5f;
    float scale = static_cast<float>(size) / 512.0f;
    for (const Star& star : stars) {
        float sc, tc;
        if (!FaceCoordinates(face, star.direction, sc, tc)) continue;
        // Pixel centres sit at whole numbers, so the face's edges are at -0.5 and size - 0.5.
        float px = (sc + 1) * 0.5f * static_cast<float>(size) - 0.5f;
        float py = (tc + 1) * 0.5f * static_cast<float>(size) - 0.5f;
        // The floor of 0.45 pixels keeps a star from slipping between pixel centres on small
        // faces. At size 512 the brightest stars get 0.0031 * 256 = 0.79.
        float sigma = std::max(0.45f, (0.0019f + 0.0006f * std::min(star.brightness, 2.0f)) * pixelsPerRadian);
        float halo = star.brightness > 0.8f ? std::max(1.0f, 4.0f * scale * std::sqrt(star.brightness)) : 0.0f;
        float reach = std::max(3 * sigma, 3 * halo);
        if (px < -reach || py < -reach || px > static_cast<float>(size) + reach || py > static_cast<float>(size) + reach) continue;
        int x0 = std::max(0, static_cast<int>(std::floor(px - reach))), x1 = std::min(size - 1, static_cast<int>(std::ceil(px + reach)));
        int y0 = std::max(0, static_cast<int>(std::floor(py - reach))), y1 = std::min(size - 1, static_cast<int>(std::ceil(py + reach)));
        // Arm length in pixels: a star of brightness 4 on a 512 face reaches 36, farther than its
        // halo, so the row test below has to count the arms as well.
        const int glint = star.brightness > 3.0f ? static_cast<int>(9 * scale * star.brightness) : 0;
        if (std::min(y0, static_cast<int>(std::lround(py)) - glint) >= rowEnd ||
            std::max(y1, static_cast<int>(std::lround(py)) + glint) < rowBegin)
            continue;
        const auto at = [&](int x, int y) -> glm::vec3& { return light[static_cast<size_t>(y - rowBegin) * size + x]; };
        const auto inBand = [&](int y) { return y >= rowBegin && y < rowEnd; };
        // Clipping to the band can leave an empty range when only a glint arm reaches these rows;
        // the loop then does nothing and the glint code still runs.
        y0 = std::max(y0, rowBegin);
        y1 = std::min(y1, rowEnd - 1);
        float inv = 1 / (2 * sigma * sigma);
        float invHalo = halo > 0 ? 1 / (2 * halo * halo) : 0;
        for (int y = y0; y <= y1; ++y) {
            for (int x = x0; x <= x1; ++x) {
                float dx = static_cast<float>(x) - px, dy = static_cast<float>(y) - py;
                float r2 = dx * dx + dy * dy;
                float w = std::exp(-r2 * inv);
                if (halo > 0) w += 0.05f * std::exp(-r2 * invHalo);
                at(x, y) += star.colour * w;
            }
        }
        // The brightest few get thin cross-shaped glints, kept to stars well inside a face so that no
        // glint is cut at a cube edge.
        if (star.brightness > 3.0f) {
            int len = glint;
            int cx = static_cast<int>(std::lround(px)), cy = static_cast<int>(std::lround(py));
            // Requires the whole cross to fit on the face, which is also why the writes below need
            // no column check.
            if (cx - len < 0 || cy - len < 0 || cx + len >= size || cy + len >= size) continue;
            for (int k = 2; k <= len; ++k) {
                // Fades quadratically towards the tip. Dividing by len + 1 leaves the last pixel
                // slightly lit instead of exactly zero.
                float f = 0.22f * std::pow(1 - static_cast<float>(k) / static_cast<float>(len + 1), 2.0f);
                glm::vec3 add = star.colour * f;
                // Only the parts within the current rows are drawn. The same star comes round
                // again for the other bands, which add the rest of its cross.
                if (inBand(cy)) {
                    at(cx + k, cy) += add;
                    at(cx - k, cy) += add;
                }
                if (inBand(cy + k)) at(cx, cy + k) += add;
                if (inBand(cy - k)) at(cx, cy - k) += add;
            }
        }
    }
}

uint8_t ToByte(float linear, float dither) {
    float mapped = 1 - std::exp(-linear * 1.1f);  // soft shoulder: bright cores never clip hard
    float srgb = std::pow(std::clamp(mapped, 0.0f, 1.0f), 1 / 2.2f);
    // Dither is added before the cast drops the fraction, so equal neighbouring values can land on
    // either side of a step. A linear 1 maps to 0.667, encodes to 0.832 and is stored as 212 when
    // the dither is zero.
    return static_cast<uint8_t>(std::clamp(srgb * 255.0f + dither, 0.0f, 255.0f));
}

}  // namespace

SkyDescription SkyDescription::Parse(const Json& data, const std::string& source) {
    if (!data.is_object()) throw std::runtime_error(source + ": a sky must be an object");
    SkyDescription sky;
    auto name = data.find("name");
    // The name is read first so that later messages can quote it; until then errors identify the
    // sky by the source alone.
    if (name == data.end()) Fail(source, "name", "is missing");
    if (!name->is_string() || name->get_ref<const std::string&>().empty()) Fail(source, "name", "must be a non-empty string");
    sky.name = name->get<std::string>();
    std::string where = source + " \"" + sky.name + "\"";
    // Unknown fields are errors, so that a misspelt one cannot quietly fall back to its default.
    static const char* const known[] = {"name", "seed", "palette", "accent", "nebulaDensity", "starDensity", "galaxy"};
    for (auto it = data.begin(); it != data.end(); ++it) {
        if (std::find_if(std::begin(known), std::end(known), [&](const char* k) { return it.key() == k; }) == std::end(known))
            Fail(where, it.key(), "is not a sky field");
    }

    auto seed = data.find("seed");
    if (seed == data.end()) Fail(where, "seed", "is missing");
    // The JSON parser stores non-negative whole numbers as unsigned and negative ones as signed,
    // so each kind has its own range test. A value written as 1.0 is a float and is refused.
    if (!seed->is_number_integer() || (seed->is_number_unsigned() ? seed->get<uint64_t>() > UINT32_MAX : seed->get<int64_t>() < 0))
        Fail(where, "seed", "must be a whole number from 0 to 4294967295");
    sky.seed = static_cast<uint32_t>(seed->get<uint64_t>());

    auto palette = data.find("palette");
    if (palette == data.end()) Fail(where, "palette", "is missing");
    // Three is the least that leaves two nebula colours after the background, the minimum Ramp can
    // blend between.
    if (!palette->is_array() || palette->size() < 3 || palette->size() > 8)
        Fail(where, "palette", "must list 3 to 8 colours: the background, then the nebula from faint to bright");
    for (size_t i = 0; i < palette->size(); ++i) {
        glm::vec3 c = ReadColour((*palette)[i], where, "palette[" + std::to_string(i) + "]");
        if (i == 0) sky.space = c;
        else sky.nebula.push_back(c);
    }
    if (auto accent = data.find("accent"); accent != data.end()) {
        sky.accent = ReadColour(*accent, where, "accent");
        // Recorded separately because black is a valid accent and could not double as a sign for
        // none.
        sky.hasAccent = true;
    }
    sky.nebulaDensity = ReadFraction(data, where, "nebulaDensity", true, 0);
    sky.starDensity = ReadFraction(data, where, "starDensity", true, 0);
    sky.galaxy = ReadFraction(data, where, "galaxy", false, sky.galaxy);
    return sky;
}

std::vector<SkyDescription> ParseSkies(const std::string& text, const std::string& source) {
    Json data;
    try {
        data = Json::parse(text);
    } catch (const Json::parse_error& e) {
        throw std::runtime_error(source + ": not valid JSON: " + e.what());
    }
    // Tests for the key before the lookup below, since operator[] on a non-const object would
    // insert a null entry for a missing one.
    if (!data.is_object() || !data.contains("skies")) throw std::runtime_error(source + ": needs a \"skies\" list");
    const Json& list = data["skies"];
    if (!list.is_array() || list.empty()) throw std::runtime_error(source + ": \"skies\" must be a non-empty list");
    for (auto it = data.begin(); it != data.end(); ++it)
        if (it.key() != "skies") throw std::runtime_error(source + ": \"" + it.key() + "\" is not a known key");
    std::vector<SkyDescription> skies;
    for (size_t i = 0; i < list.size(); ++i) {
        skies.push_back(SkyDescription::Parse(list[i], source + ": sky " + std::to_string(i)));
        // Compares with the skies already accepted, so a duplicate is reported at its later
        // position.
        for (size_t j = 0; j < i; ++j)
            if (skies[j].name == skies[i].name)
                throw std::runtime_error(source + ": sky " + std::to_string(i) + " \"" + skies[i].name + "\": the name is used twice");
    }
    return skies;
}

std::vector<SkyDescription> LoadSkies(std::string_view resourcePath) {
    auto text = engine::Resources::LoadText(resourcePath);
    if (!text) throw std::runtime_error(std::string(resourcePath) + ": the skies resource is missing");
    // Error messages quote the resolved file when there is one, otherwise the resource path.
    return ParseSkies(*text, engine::Resources::ResolveFile(resourcePath).value_or(std::string(resourcePath)));
}

// Maps s and t in [0, 1] to a point on the cube's surface, not a unit vector, so callers normalise
// it. Faces run +X, -X, +Y, -Y, +Z, -Z. On face 4, s = t = 0.5 gives (0, 0, 1), and t = 0 is the
// top edge with y = 1.
glm::vec3 CubeFaceDirection(int face, float s, float t) {
    float sc = 2 * s - 1, tc = 2 * t - 1;
    switch (face) {
        case 0: return {1, -tc, -sc};
        case 1: return {-1, -tc, sc};
        case 2: return {sc, 1, tc};
        case 3: return {sc, -1, -tc};
        case 4: return {sc, -tc, 1};
        default: return {-sc, -tc, -1};
    }
}

constexpr int BandRows = 64;

// State kept between faces: the field and stars stay fixed, while light and grid are scratch space
// that each Paint overwrites. The field must be declared before the stars, because members
// initialise in that order and MakeStars reads it.
struct SkyPainter::Work {
    SkyField field;
    std::vector<Star> stars;
    std::vector<glm::vec3> light;
    std::vector<glm::vec4> grid;
    int cells = 0;

    explicit Work(const SkyDescription& sky) : field(sky), stars(MakeStars(sky, field)) {}
};

SkyPainter::SkyPainter(const SkyDescription& sky, int faceSize) : _sky(sky), _faceSize(faceSize), _work(nullptr) {
    if (faceSize < 4 || faceSize > 4096) throw std::invalid_argument("GenerateSky: face size " + std::to_string(faceSize) + " is out of range [4, 4096]");
    // Descriptions built in code skip Parse, so Ramp's minimum is checked again here.
    if (sky.nebula.size() < 2) throw std::invalid_argument("GenerateSky: sky \"" + sky.name + "\" needs two nebula colours");
    // The field inside keeps a reference to this sky argument, so the caller's description has to
    // stay alive while the painter is used.
    _work = new Work(sky);
    // The starlight is gathered a band of rows at a time: a whole face of it in floats would be three
    // times the face's own pixels.
    _work->light.resize(static_cast<size_t>(faceSize) * std::min(faceSize, BandRows));
    // The clouds are smooth, so they are shaded on a coarser grid whose outer samples lie exactly on
    // the face edges (shared with the neighbouring face) and blended across each cell; stars are drawn
    // at full resolution on top.
    _work->cells = std::min(faceSize, 192);
    // One more sample than cells on each side: 192 cells need 193 * 193 samples, whatever the size
    // of a larger face.
    _work->grid.resize(static_cast<size_t>(_work->cells + 1) * (_work->cells + 1));
}

SkyPainter::~SkyPainter() { delete _work; }

// Faces can be painted in any order, or singly, with the same result, as nothing carries over from
// one to the next. The scratch buffers are shared, so two calls on one painter must not overlap in
// time.
void SkyPainter::Paint(int f, CubeFace& face) {
    if (f < 0 || f >= 6) throw std::invalid_argument("SkyPainter: face " + std::to_string(f) + " is not one of 0 to 5");
    const int faceSize = _faceSize;
    const SkyField& field = _work->field;
    std::vector<glm::vec3>& light = _work->light;
    std::vector<glm::vec4>& grid = _work->grid;
    const int cells = _work->cells;
    const int samples = cells + 1;
    const size_t pixels = static_cast<size_t>(faceSize) * faceSize;
    for (int j = 0; j < samples; ++j) {
        for (int i = 0; i < samples; ++i) {
            // Dividing by cells rather than samples makes the first and last samples land exactly
            // on 0 and 1, the edges where neighbouring faces meet.
            glm::vec3 d = glm::normalize(CubeFaceDirection(f, static_cast<float>(i) / cells, static_cast<float>(j) / cells));
            glm::vec3 colour;
            float transmit;
            field.Shade(d, colour, transmit);
            // Transmission travels in w, so it is interpolated along with the colour.
            grid[static_cast<size_t>(j) * samples + i] = glm::vec4(colour, transmit);
        }
    }
    face.size = faceSize;
    face.rgba.resize(pixels * 4);
    // Seeds the dither by sky and face, so the grain repeats from run to run but differs between
    // faces.
    uint32_t hash = _sky.seed * 2654435761u + static_cast<uint32_t>(f) * 40503u;
    int bandBegin = 0, bandEnd = 0;
    for (int y = 0; y < faceSize; ++y) {
        // True at row 0 as well, because bandEnd starts at 0. A face of 100 rows is handled as
        // rows 0 to 63 and then 64 to 99.
        if (y == bandEnd) {
            bandBegin = y;
            bandEnd = std::min(faceSize, y + BandRows);
            // SplatStars only adds, so without clearing, the previous band's stars would show
            // again 64 rows lower.
            std::fill(light.begin(), light.end(), glm::vec3(0.0f));
            SplatStars(_work->stars, f, faceSize, bandBegin, bandEnd, light);
        }
        // Converts the pixel's centre to grid units. On a 1024 face, row 0 falls at 0.094 and the
        // last row at 191.906, between samples 191 and 192.
        float v = (static_cast<float>(y) + 0.5f) / static_cast<float>(faceSize) * static_cast<float>(cells);
        int j = std::min(static_cast<int>(v), cells - 1);
        float fy = v - static_cast<float>(j);
        for (int x = 0; x < faceSize; ++x) {
            float u = (static_cast<float>(x) + 0.5f) / static_cast<float>(faceSize) * static_cast<float>(cells);
            int i = std::min(static_cast<int>(u), cells - 1);
            float fx = u - static_cast<float>(i);
            // The cell's upper left sample; adding samples to the index steps one row down.
            // Limiting i and j to cells - 1 keeps all four corners inside the grid.
            const glm::vec4* row = &grid[static_cast<size_t>(j) * samples + i];
            glm::vec4 top = glm::mix(row[0], row[1], fx);
            glm::vec4 bottom = glm::mix(row[samples], row[samples + 1], fx);
            glm::vec4 shaded = glm::mix(top, bottom, fy);
            size_t k = static_cast<size_t>(y) * faceSize + x;
            // Stars are dimmed by the dust in front of them, then added to the clouds in linear
            // light, before the tone curve.
            glm::vec3 colour = glm::vec3(shaded) + light[static_cast<size_t>(y - bandBegin) * faceSize + x] * shaded.w;
            // A little noise hides the banding of dark gradients.
            hash = hash * 1664525u + 1013904223u;
            // Takes the top byte because the low bits of such a generator repeat quickly. The
            // result lies in [-0.5, 0.5] output steps, and the three channels share it, so the
            // noise varies brightness more than hue.
            float dither = static_cast<float>(hash >> 24) / 255.0f - 0.5f;
            uint8_t* out = &face.rgba[k * 4];
            out[0] = ToByte(colour.r, dither);
            out[1] = ToByte(colour.g, dither);
            out[2] = ToByte(colour.b, dither);
            out[3] = 255;
        }
    }
}

// Paints all six faces with one painter, so the stars and noise tables are built once. Use
// SkyPainter directly to spread the faces over time; the pixels come out the same.
std::array<CubeFace, 6> GenerateSky(const SkyDescription& sky, int faceSize) {
    SkyPainter painter(sky, faceSize);
    std::array<CubeFace, 6> faces;
    for (int f = 0; f < 6; ++f) painter.Paint(f, faces[static_cast<size_t>(f)]);
    return faces;
}

}  // namespace game
