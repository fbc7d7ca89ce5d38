#pragma once
// A small seeded generator for the placement of ship detail. Ship meshes must not depend on (or
// disturb) the game's shared generator: the same look always gives the same mesh.
#include <cstdint>

namespace game {

class ShipRandom {
public:
    explicit ShipRandom(uint64_t seed);
    uint32_t Next();
    float Range(float min, float max);       // both ends included
    int Range(int min, int maxExclusive);

private:
    uint64_t _state;
};

}  // namespace game
