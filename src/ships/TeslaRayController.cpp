/*
 * Draws a short-lived electric arc as a polyline that takes a new random shape each frame. Shoot
 * sets the target, shapes the arc once so that it is right from the moment it shows, and starts
 * the clock; FrameUpdate then reshapes it until duration has passed and calls Stop. Create must
 * come first, as it finds the line and sizes the buffers that Reshape fills.
 */
#include "ships/TeslaRayController.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <glm/gtc/constants.hpp>

#include "engine/FrameLoop.h"
#include "engine/LineRenderer.h"
#include "engine/ParticleSystem.h"
#include "engine/Random.h"

namespace game {

TeslaRayController::TeslaRayController() : _frameHook(engine::FrameLoop::Instance().update.Subscribe<&TeslaRayController::FrameUpdate>(this)) {}

void TeslaRayController::Create() {
    if (!line && node) line = node->GetComponent<engine::LineRenderer>();
    if (line) line->visible = false;
    if (sparks) emitter = sparks->GetComponentInChildren<engine::ParticleSystem>();
    shooting = false;
    hitTime = duration * 0.5f;
    SizeArc();  // the arc's room now, not at the ship's first shot minutes into play
}

void TeslaRayController::SizeArc() {
    const int32_t count = std::max<int32_t>(vertices, 1);
    if (line) line->points.resize(static_cast<size_t>(count));
    if (_bows.size() == static_cast<size_t>(count)) return;
    const int32_t h = vertices / 2;
    _bows.resize(static_cast<size_t>(count));
    // The weight climbs to 1 at the middle point and falls again. With 10 vertices h is 5, so
    // points 1 and 9 get sin(18°), about 0.31, and point 5 gets sin(90°) = 1. A single vertex
    // makes h zero, but then the loop never runs and nothing is divided by it.
    for (int32_t k = 1; k < vertices; ++k)
        _bows[static_cast<size_t>(k)] = std::sin(static_cast<float>(h - std::abs(k - h)) * glm::half_pi<float>() / static_cast<float>(h));
}

void TeslaRayController::Reshape() {
    displacement = glm::vec3(engine::Random::Range(-randomCurve, randomCurve), engine::Random::Range(-randomCurve, randomCurve), 0.0f);
    if (!line) return;
    SizeArc();  // no allocation once the arc has had its size
    line->points[0] = glm::vec3(0.0f);
    // Dividing by vertices, not vertices - 1, ends the line short of the target: with 10 points
    // the last lies at 0.9 of the way, 46.8 of 52, before bow and jitter.
    for (int32_t k = 1; k < vertices; ++k) {
        const float bow = _bows[static_cast<size_t>(k)];
        const glm::vec3 jitter(engine::Random::Range(-randomTarget, randomTarget), engine::Random::Range(-randomTarget, randomTarget),
                               engine::Random::Range(-randomTarget, randomTarget));
        line->points[static_cast<size_t>(k)] =
            target * (static_cast<float>(k) / static_cast<float>(vertices)) + displacement * bow + jitter;
    }
}

void TeslaRayController::Shoot() {
    ++_shotsFired;
    target = glm::vec3(0, 0, 52);
    Reshape();
    elapsedTime = 0;
    shooting = true;
    if (line) line->visible = true;
    if (sparks) {
        sparks->SetLocalPosition(target);
        if (emitter) emitter->Play();
    }
}

void TeslaRayController::Stop() {
    if (line) line->visible = false;
    if (sparks) StopAndClear(sparks);
    shooting = false;
}

void TeslaRayController::FrameUpdate() {
    // Time stands still while the node is inactive, so an interrupted arc goes on with its
    // remaining time afterwards.
    if (!shooting || !node || !node->ActiveInHierarchy()) return;
    elapsedTime += engine::FrameLoop::Instance().DeltaTime();
    if (sparks) sparks->SetLocalPosition(target);
    Reshape();
    if (elapsedTime >= duration) Stop();
}

}  // namespace game
