#pragma once
// A ship's shot effect. Besides showing the shot it fixes the hit timing: hitTime is the delay between
// the ship firing and the damage reaching the enemy. The ships only fire it, stop it and read hitTime.
#include <cstdint>

#include "engine/Node.h"

namespace engine {
class ParticleSystem;
}

namespace game {

class ShotParticleController : public engine::Component {
public:
    float hitTime = 0;
    float delay = 0;
    engine::ParticleSystem* emitter = nullptr;
    // Start lifetime of the emitter's particles when there is no emitter to read it from.
    float startLifetime = 0.3f;

    // The creation step: hitTime from the emitter's start lifetime plus delay.
    virtual void Create();
    virtual void Shoot();
    virtual void Stop();

    uint64_t ShotsFired() const { return _shotsFired; }

protected:
    uint64_t _shotsFired = 0;
};

}  // namespace game
