#pragma once
// A look's colours and seeded irregularities, shared by every part of a ship mesh, so that plating,
// trim and glow are painted the same way on every hull.
#include <cstdint>
#include <glm/vec3.hpp>

#include "shipmesh/ShipLook.h"
#include "shipmesh/ShipMeshBuilder.h"

namespace game {

struct ShipStyle {
    explicit ShipStyle(const ShipLook& look);

    const ShipLook& look;
    glm::vec3 primary, secondary, glow;
    bool boss = false;      // big, many-part ships get heavier armour and more detail
    bool gold = false;      // the shimmering extra-gold ships: brighter, jewel-like facets
    float engineDepth = 0;  // length of the engine nozzles behind the hull

    // A repeatable value in [-1, 1] for a part of the ship; callers pass mirror-invariant keys.
    float Noise(uint32_t salt, int a, int b = 0) const;
    ShipPaint Plating(uint32_t salt, int a, int b) const;  // primary with panel-to-panel variation
    ShipPaint Trim(uint32_t salt = 0, int a = 0) const;   // secondary
    ShipPaint Dark() const;                               // recesses, nozzle shells
    ShipPaint Glow(float amount = 1) const;
    ShipPaint Glass() const;
};

}  // namespace game
