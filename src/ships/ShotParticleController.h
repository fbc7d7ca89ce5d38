#pragma once
// A ship's shot effect. Besides showing the shot it fixes the hit timing: hitTime is the delay between
// the ship firing and the damage reaching the enemy. The ships only fire it, stop it and read hitTime.
// This base plays one particle emitter; the variants drive several effects in turn or at once, draw
// rays, or steer their particles toward the enemy.
#include <cstddef>
#include <cstdint>

#include "engine/Node.h"

namespace engine {
class ParticleSystem;
}

namespace game {

class ShotParticleController : public engine::Component {
public:
    float hitTime = 0;
    float delay = 0;  // added to the emitter's particle lifetime by the base creation step
    // The emitter this effect plays; found on the same node at creation when not set.
    engine::ParticleSystem* emitter = nullptr;
    // Particles let out at once per shot (our emitters have no bursts of their own).
    size_t burstCount = 1;

    // The creation step: hitTime from the emitter's start lifetime plus delay.
    virtual void Create();
    // Fires the shot.
    virtual void Shoot();
    // Stops the shot at once: the emitter and any emitters below it stop and lose their particles.
    virtual void Stop();

    uint64_t ShotsFired() const { return _shotsFired; }

protected:
    // Stops and clears every emitter on the node and below it.
    static void StopAndClear(engine::Node* root);

    uint64_t _shotsFired = 0;
};

}  // namespace game
