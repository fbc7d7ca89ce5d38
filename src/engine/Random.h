#pragma once
// The one shared seedable pseudo-random generator of the game. Integer ranges exclude the upper bound,
// real ranges include both bounds. Same seed, same sequence, on every machine. Main thread only; until
// the first InitState it is seeded from the clock.
//
// The draws are inline: effects take several per particle and per arc point every frame, and a call
// into another file for each cost more than the draw itself.
#include <cstdint>

namespace engine {

class Random {
public:
    static void InitState(int32_t seed);
    static int32_t Range(int32_t minInclusive, int32_t maxExclusive);  // min when max <= min
    static float Range(float minInclusive, float maxInclusive);
    static float Value();  // [0, 1], both included
    static uint32_t NextUInt();

    // xoshiro128**: small, fast and statistically sound; seeded through splitmix64 so that nearby seeds
    // give unrelated sequences.
    struct Generator {
        uint32_t s[4];
        void Seed(uint64_t seed);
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

private:
    // A fixed seed until the program's start-up seeds it from the clock, so that a draw made even
    // before that never sees the all-zero state (which would give zeros for ever).
    static constinit inline Generator _shared{{0x9E3779B9u, 0x243F6A88u, 0xB7E15162u, 0x6A09E667u}};
    static const bool _seededFromClock;
};

inline uint32_t Random::NextUInt() { return _shared.Next(); }

inline int32_t Random::Range(int32_t minInclusive, int32_t maxExclusive) {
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

inline float Random::Value() {
    constexpr float top = float((1u << 24) - 1);
    return float(NextUInt() >> 8) / top;
}

inline float Random::Range(float minInclusive, float maxInclusive) {
    // Weighted form, so that 0 and 1 give the bounds exactly.
    const double v = Value();
    return float(double(minInclusive) * (1 - v) + double(maxInclusive) * v);
}

}  // namespace engine
