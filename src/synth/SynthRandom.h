#pragma once
// The synthesiser's own small random generator (splitmix64). Sounds must come out byte for byte the same
// on every run and every machine, so it does not share state with the game's generator and uses no
// library distributions.
#include <cstdint>
#include <string_view>

namespace game {

class SynthRandom {
public:
    explicit SynthRandom(uint64_t seed) : _state(seed) {}

    uint64_t Next();
    float Unit();     // [0, 1)
    float Bipolar();  // [-1, 1)
    int Below(int count);  // [0, count), 0 when count <= 1

    // Stable seeds from names and numbers, so each clip, layer and part gets its own stream.
    static uint64_t Hash(std::string_view text);
    static uint64_t Mix(uint64_t a, uint64_t b);

private:
    uint64_t _state;
};

}  // namespace game
