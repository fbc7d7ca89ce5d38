#include "ships/ShotParticleController.h"

#include "engine/ParticleSystem.h"

namespace game {

void ShotParticleController::Create() {
    if (emitter) startLifetime = emitter->startLifetime;
    hitTime = startLifetime + delay;
}

void ShotParticleController::Shoot() {
    ++_shotsFired;
    if (emitter) {
        emitter->Emit(1);
        emitter->Play();
    }
}

void ShotParticleController::Stop() {
    if (emitter) {
        emitter->Stop();
        emitter->Clear();
    }
}

}  // namespace game
