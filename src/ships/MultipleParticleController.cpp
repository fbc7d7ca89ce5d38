/*
 * Passes a shot to all children; creation, timing and stopping are inherited.
 */
#include "ships/MultipleParticleController.h"

namespace game {

void MultipleParticleController::Shoot() {
    ++_shotsFired;
    for (ShotParticleController* child : particles)
        if (child) child->Shoot();
}

}  // namespace game
