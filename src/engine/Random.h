#pragma once
// The one shared seedable pseudo-random generator of the game. Integer ranges exclude the upper bound,
// real ranges include both bounds. Same seed, same sequence, on every machine. Main thread only; until
// the first InitState it is seeded from the clock.
#include <cstdint>

namespace engine {

class Random {
public:
    static void InitState(int32_t seed);
    static int32_t Range(int32_t minInclusive, int32_t maxExclusive);  // min when max <= min
    static float Range(float minInclusive, float maxInclusive);
    static float Value();  // [0, 1], both included
    static uint32_t NextUInt();
};

}  // namespace engine
