/*
 * Turns a seed into a repeatable stream by stepping one 64-bit state, from which both ranges are
 * drawn.
 */
#include "shipmesh/ShipMeshRandom.h"

namespace game {

ShipRandom::ShipRandom(uint64_t seed) : _state(seed * 0x9E3779B97F4A7C15ull + 0x632BE59BD9B4E019ull) {}

uint32_t ShipRandom::Next() {
    // splitmix64: tiny, fast and well mixed, enough for placing plates and vents.
    uint64_t z = (_state += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return static_cast<uint32_t>((z ^ (z >> 31)) >> 16);
}

float ShipRandom::Range(float min, float max) {
    // The low 24 bits fit a float exactly, so the fraction runs from 0 to exactly 1.
    return min + (max - min) * (static_cast<float>(Next() & 0xFFFFFF) / static_cast<float>(0xFFFFFF));
}

int ShipRandom::Range(int min, int maxExclusive) {
    // An empty range leaves the state untouched.
    if (maxExclusive <= min) return min;
    return min + static_cast<int>(Next() % static_cast<uint32_t>(maxExclusive - min));
}

}  // namespace game
