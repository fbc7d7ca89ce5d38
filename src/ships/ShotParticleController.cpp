/*
 * Plays one particle emitter per shot and offers the recursive stop that derived effects can
 * share. Create must run before hitTime is read.
 */
#include "ships/ShotParticleController.h"

#include "engine/ParticleSystem.h"

namespace game {

void ShotParticleController::Create() {
    if (!emitter && node) emitter = node->GetComponent<engine::ParticleSystem>();
    // A start lifetime of 0.4 with a delay of 0.1 gives a hit after 0.5 seconds.
    hitTime = (emitter ? emitter->startLifetime : 0.0f) + delay;
    // Room for a full volley now, so that the first shot allocates nothing either.
    if (emitter) emitter->ReserveParticles(emitter->maxParticles);
}

void ShotParticleController::Shoot() {
    // Counted before the emitter test, so a shot without an emitter still counts.
    ++_shotsFired;
    if (!emitter) return;
    emitter->Emit(burstCount);
    emitter->Play();
}

void ShotParticleController::Stop() {
    if (!emitter) return;
    emitter->Stop();
    emitter->Clear();
    StopAndClear(emitter->node);
}

// Visits all components, since one node may carry several emitters, then descends into the
// children.
void ShotParticleController::StopAndClear(engine::Node* root) {
    if (!root) return;
    for (size_t i = 0; i < root->ComponentCount(); ++i) {
        if (auto* ps = dynamic_cast<engine::ParticleSystem*>(root->ComponentAt(i))) {
            ps->Stop();
            ps->Clear();
        }
    }
    for (size_t i = 0; i < root->ChildCount(); ++i) StopAndClear(root->Child(i));
}

}  // namespace game
