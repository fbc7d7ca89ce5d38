/*
 * Derives a ship's paints and irregularities from its look. The constructor settles the colours,
 * the boss and gold flags and the nozzle length; the paint methods then shade those colours, with
 * plating and trim drawing on hashed noise. No state changes between calls, so equal arguments
 * give equal paint.
 */
#include "shipmesh/ShipMeshStyle.h"

#include <algorithm>
#include <glm/common.hpp>

namespace game {

namespace {

uint32_t Mix(uint32_t h) {
    h ^= h >> 16;
    h *= 0x7FEB352Du;
    h ^= h >> 15;
    h *= 0x846CA68Bu;
    h ^= h >> 16;
    return h;
}

}  // namespace

// The look is kept by reference, so it must outlive the style.
ShipStyle::ShipStyle(const ShipLook& look) : look(look) {
    primary = look.primary.ToVec3();
    secondary = look.secondary.ToVec3();
    glow = look.glow.ToVec3();
    // Bosses are more than twice the length of any ordinary ship; nothing else comes near 9 units.
    boss = look.size >= 9.0f;
    gold = look.shimmer;
    engineDepth = look.engines.count > 0 ? std::min(0.04f + 0.9f * look.engines.size, 0.2f) : 0.0f;
}

float ShipStyle::Noise(uint32_t salt, int a, int b) const {
    uint32_t h = Mix(look.seed ^ Mix(salt * 0x9E3779B1u + static_cast<uint32_t>(a) * 0x85EBCA77u +
                                     static_cast<uint32_t>(b) * 0xC2B2AE3Du));
    // The low 16 bits map 0 to -1 and 65535 to 1.
    return static_cast<float>(h & 0xFFFF) / 32767.5f - 1.0f;
}

ShipPaint ShipStyle::Plating(uint32_t salt, int a, int b) const {
    float v = Noise(salt, a, b);
    float amount = gold ? 0.14f : 0.03f + 0.09f * look.detail;
    glm::vec3 c = primary * (1.0f + amount * v);
    // Gold catches the light unevenly: some facets run pale, like polished metal.
    if (gold) c = glm::mix(c, glm::vec3(1.0f, 0.96f, 0.78f), std::max(0.0f, v) * 0.3f);
    return {c, 0};
}

ShipPaint ShipStyle::Trim(uint32_t salt, int a) const {
    // The salt offset keeps trim from repeating the noise of plating that uses the same salt.
    return {secondary * (1.0f + 0.05f * Noise(salt + 101, a)), 0};
}

ShipPaint ShipStyle::Dark() const { return {glm::mix(secondary, primary, 0.3f) * 0.3f, 0}; }

ShipPaint ShipStyle::Glow(float amount) const { return {glow, amount}; }

ShipPaint ShipStyle::Glass() const { return {glow * 0.45f + glm::vec3(0.03f), 0.4f}; }

}  // namespace game
