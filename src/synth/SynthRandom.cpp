/*
 * Steps a 64-bit counter and scrambles it, then narrows the result to floats and small integers,
 * using unsigned arithmetic whose overflow wraps by definition.
 */
#include "synth/SynthRandom.h"

namespace game {

uint64_t SynthRandom::Next() {
    uint64_t z = (_state += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
}

// A float holds 24 bits exactly, so the largest result stays below 1 instead of rounding up to it.
float SynthRandom::Unit() { return static_cast<float>(Next() >> 40) * (1.0f / 16777216.0f); }

float SynthRandom::Bipolar() { return Unit() * 2.0f - 1.0f; }

int SynthRandom::Below(int count) {
    if (count <= 1) return 0;
    return static_cast<int>((Next() >> 33) % static_cast<uint64_t>(count));
}

uint64_t SynthRandom::Hash(std::string_view text) {
    uint64_t hash = 0xCBF29CE484222325ull;
    for (unsigned char c : text) hash = (hash ^ c) * 0x100000001B3ull;
    return hash;
}

uint64_t SynthRandom::Mix(uint64_t a, uint64_t b) {
    SynthRandom random(a ^ (b * 0x9E3779B97F4A7C15ull + 0x632BE59BD9B4E019ull));
    return random.Next();
}

}  // namespace game
