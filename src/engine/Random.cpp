#include "engine/Random.h"

#include <chrono>

namespace engine {

namespace {

// xoshiro128**: small, fast and statistically sound; seeded through splitmix64 so that nearby seeds
// give unrelated sequences. Used from the main thread only.
struct Generator {
    uint32_t s[4];

    void Seed(uint64_t seed) {
        for (int i = 0; i < 4; i += 2) {
            seed += 0x9E3779B97F4A7C15ull;
            uint64_t z = seed;
            z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
            z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
            z ^= z >> 31;
            s[i] = uint32_t(z);
            s[i + 1] = uint32_t(z >> 32);
        }
    }

    static uint32_t Rotl(uint32_t x, int k) { return (x << k) | (x >> (32 - k)); }

    uint32_t Next() {
        const uint32_t result = Rotl(s[1] * 5, 7) * 9;
        const uint32_t t = s[1] << 9;
        s[2] ^= s[0];
        s[3] ^= s[1];
        s[1] ^= s[2];
        s[0] ^= s[3];
        s[2] ^= t;
        s[3] = Rotl(s[3], 11);
        return result;
    }
};

// Seeded from the clock when first used, until the game reseeds it.
Generator& Shared() {
    static Generator generator = [] {
        Generator g;
        g.Seed(uint64_t(std::chrono::system_clock::now().time_since_epoch().count()));
        return g;
    }();
    return generator;
}

}  // namespace

void Random::InitState(int32_t seed) { Shared().Seed(uint64_t(int64_t(seed))); }

uint32_t Random::NextUInt() { return Shared().Next(); }

int32_t Random::Range(int32_t minInclusive, int32_t maxExclusive) {
    if (maxExclusive <= minInclusive) return minInclusive;
    const uint64_t span = uint64_t(int64_t(maxExclusive) - minInclusive);
    // Multiply-shift with rejection of the few values that would favour the low end.
    const uint64_t threshold = (uint64_t(1) << 32) % span;
    uint64_t product;
    do {
        product = uint64_t(NextUInt()) * span;
    } while ((product & 0xFFFF'FFFFu) < threshold);
    return int32_t(int64_t(minInclusive) + int64_t(product >> 32));
}

float Random::Value() {
    constexpr float top = float((1u << 24) - 1);
    return float(NextUInt() >> 8) / top;
}

float Random::Range(float minInclusive, float maxInclusive) {
    // Weighted form, so that 0 and 1 give the bounds exactly.
    const double v = Value();
    return float(double(minInclusive) * (1 - v) + double(maxInclusive) * v);
}

}  // namespace engine
