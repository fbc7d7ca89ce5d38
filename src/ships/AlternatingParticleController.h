#pragma once
// A shot effect made of several child effects fired in turn (a ship with guns on both wings fires left,
// right, left, ...). Its hit timing is that of the first child.
#include <cstdint>
#include <vector>

#include "ships/ShotParticleController.h"

namespace game {

class AlternatingParticleController : public ShotParticleController {
public:
    // The child effects; each is created on its own.
    std::vector<ShotParticleController*> particles;
    int32_t i = 0;  // the child that fires next

    // The first child's emitter; hitTime is its start lifetime (no delay added).
    void Create() override;
    // Fires child i, then moves on to the next.
    void Shoot() override;
    // Stops every child.
    void Stop() override;
};

}  // namespace game
