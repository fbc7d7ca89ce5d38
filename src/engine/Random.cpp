#include "engine/Random.h"

#include <chrono>

namespace engine {

void Random::Generator::Seed(uint64_t seed) {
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

// Seeded from the clock at start-up, until the game reseeds it.
const bool Random::_seededFromClock =
    (_shared.Seed(uint64_t(std::chrono::system_clock::now().time_since_epoch().count())), true);

void Random::InitState(int32_t seed) { _shared.Seed(uint64_t(int64_t(seed))); }

}  // namespace engine
