/*
 * Passes a shot to one child and a stop to all; the first child needs its emitter set before
 * Create runs here, otherwise hitTime becomes 0.
 */
#include "ships/AlternatingParticleController.h"

#include "engine/ParticleSystem.h"

namespace game {

void AlternatingParticleController::Create() {
    emitter = particles.empty() || !particles.front() ? nullptr : particles.front()->emitter;
    hitTime = emitter ? emitter->startLifetime : 0.0f;
}

void AlternatingParticleController::Shoot() {
    ++_shotsFired;
    if (particles.empty()) return;
    const int32_t count = static_cast<int32_t>(particles.size());
    // Restarts an index the list no longer covers; an empty slot still uses up its turn.
    if (i < 0 || i >= count) i = 0;
    if (ShotParticleController* child = particles[static_cast<size_t>(i)]) child->Shoot();
    i = (i + 1) % count;
}

void AlternatingParticleController::Stop() {
    for (ShotParticleController* child : particles)
        if (child) child->Stop();
}

}  // namespace game
