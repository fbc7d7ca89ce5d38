/*
 * Draws a shot as a two-point line whose far end moves while it shows. Shoot picks the end point
 * and sets the shooting flag; FrameUpdate, subscribed in the constructor, then moves the end until
 * duration has passed and calls Stop. While the flag is false, frames change nothing.
 */
#include "ships/LaserRayController.h"

#include <glm/mat4x4.hpp>
#include <glm/matrix.hpp>

#include "core/GameController.h"
#include "engine/FrameLoop.h"
#include "engine/LineRenderer.h"
#include "engine/ParticleSystem.h"
#include "engine/Random.h"

namespace game {

LaserRayController::LaserRayController() : _frameHook(engine::FrameLoop::Instance().update.Subscribe(this, &LaserRayController::FrameUpdate)) {}

void LaserRayController::Create() {
    if (!line && node) line = node->GetComponent<engine::LineRenderer>();
    if (line) {
        line->points.resize(2);  // the first point (the muzzle) is left as the scene set it
        line->visible = false;
    }
    if (sparks) emitter = sparks->GetComponentInChildren<engine::ParticleSystem>();
    shooting = false;
    // With the default duration of 0.3 the hit lands after 0.15 seconds; a duration changed later
    // needs Create again.
    hitTime = duration * 0.5f;
}

void LaserRayController::Shoot() {
    ++_shotsFired;
    // The straight-ahead aim stays in force when there is no controller, enemy container or node.
    target = glm::vec3(0, 0, 50);
    engine::Node* container = GameController::Instance ? GameController::Instance->EnemyContainer() : nullptr;
    if (setTarget && container && node) {
        // The ray's points live in this node's space, and the ship turns towards its enemy, so the aim
        // point is the enemy's place brought into that space.
        const glm::vec3 local = glm::vec3(glm::inverse(node->WorldMatrix()) * glm::vec4(container->WorldPosition(), 1.0f));
        target = local + glm::vec3(engine::Random::Range(-randomTarget, randomTarget),
                                   engine::Random::Range(-randomTarget, randomTarget), 0.0f);
    }
    drift = glm::vec3(engine::Random::Range(-randomDrift, randomDrift), engine::Random::Range(-randomDrift, randomDrift), 0.0f);
    elapsedTime = 0;
    shooting = true;
    if (line) {
        if (line->points.size() < 2) line->points.resize(2);
        line->points[1] = target;
        line->visible = true;
    }
    if (sparks) {
        sparks->localPosition = target;
        if (emitter) emitter->Play();
    }
}

void LaserRayController::Stop() {
    if (line) line->visible = false;
    if (sparks) StopAndClear(sparks);
    shooting = false;
}

void LaserRayController::SetRayAlpha(float alpha) {
    if (!line) return;
    line->startColor = engine::Color{1, 1, 1, alpha};
    line->endColor = engine::Color{1, 1, 1, alpha};
}

void LaserRayController::FrameUpdate() {
    // An inactive node pauses the ray: elapsedTime stands still, and the rest of the shot plays
    // once the node is active again.
    if (!shooting || !node || !node->ActiveInHierarchy()) return;
    const float dt = engine::FrameLoop::Instance().DeltaTime();
    elapsedTime += dt;
    // At a drift of 1 and a duration of 0.3, the end moves about 0.3 units along that axis.
    target += drift * dt;  // the impact point wanders over the hull
    if (sparks) sparks->localPosition = target;
    if (line && line->points.size() >= 2) line->points[1] = target;
    // Alternates between full and three-quarter opacity from one frame to the next.
    SetRayAlpha(flicker ? 1.0f : 0.75f);
    flicker = !flicker;
    if (elapsedTime >= duration) Stop();
}

}  // namespace game
