/*
 * Steers the live particles of an emitter, and of an optional follower, toward one shared world
 * position. Shoot chooses that position near the enemy container and then lets the base class
 * fire; LateUpdate bends the velocities each frame through Steer, which changes direction but not
 * speed. ParticleRotations reads the resulting velocities on request and turns them into angles.
 */
#include "ships/TestHomingParticle.h"

#include <algorithm>
#include <cmath>
#include <glm/geometric.hpp>
#include <glm/mat4x4.hpp>
#include <glm/trigonometric.hpp>
#include <span>

#include "core/GameController.h"
#include "engine/FrameLoop.h"
#include "engine/Random.h"

namespace game {

namespace {
constexpr float Tiny = 1e-6f;
}

TestHomingParticle::TestHomingParticle() : _frameHook(engine::FrameLoop::Instance().lateUpdate.Subscribe<&TestHomingParticle::LateUpdate>(this)) {}

void TestHomingParticle::Create() {
    ShotParticleController::Create();
    if (emitter) _rotations.reserve(emitter->maxParticles);
}

void TestHomingParticle::Shoot() {
    // The aim is chosen before the base class fires, while the count still tells whether the last
    // volley has gone. Without a container the previous target stays in use.
    if (emitter && emitter->ParticleCount() == 0) {
        engine::Node* container = GameController::Instance ? GameController::Instance->EnemyContainer() : nullptr;
        if (container)
            target = container->WorldPosition() +
                     glm::vec3(engine::Random::Range(-2.0f, 2.0f), engine::Random::Range(-2.0f, 2.0f), 0.0f);
    }
    ShotParticleController::Shoot();
}

float TestHomingParticle::Angle(const glm::vec3& a, const glm::vec3& b) {
    const float la = glm::length(a), lb = glm::length(b);
    if (la < Tiny || lb < Tiny) return 0;
    // Rounding can push the quotient just past 1 or -1, where acos would give NaN, hence the
    // clamp.
    return glm::degrees(std::acos(std::clamp(glm::dot(a, b) / (la * lb), -1.0f, 1.0f)));
}

namespace {
// Angle(forward, v) for the forward axis (0, 0, 1), whose length is exactly 1.
float AngleFromForward(const glm::vec3& v) {
    const float length = std::sqrt(glm::dot(v, v));
    if (length < Tiny) return 0;
    return glm::degrees(std::acos(std::clamp(v.z / length, -1.0f, 1.0f)));
}
}  // namespace

// The first angle is measured in the yz plane and the second in the xz plane. Both come out
// unsigned, so the signs of y and x are put back. The first is negated because a positive turn
// about x tips the forward axis down: (0, 1, 1) gives (-45, 0, 0).
glm::vec3 TestHomingParticle::RotationAlong(const glm::vec3& w) {
    const float signY = w.y < 0 ? -1.0f : 1.0f;
    const float signX = w.x < 0 ? -1.0f : 1.0f;
    return {-AngleFromForward(glm::vec3(0, w.y, w.z)) * signY, AngleFromForward(glm::vec3(w.x, 0, w.z)) * signX, 0};
}

const std::vector<glm::vec3>& TestHomingParticle::ParticleRotations() const {
    _rotations.clear();
    if (rotateTowardsTarget && emitter)
        for (const engine::Particle& p : emitter->Particles()) _rotations.push_back(RotationAlong(p.velocity));
    return _rotations;
}

void TestHomingParticle::Steer(engine::ParticleSystem& system) {
    const std::span<engine::Particle> particles = system.EditParticles();
    if (particles.empty()) return;  // between volleys
    glm::vec3 localTarget = target;
    if (system.node) localTarget = glm::vec3(system.node->WorldToLocalMatrix() * glm::vec4(target, 1.0f));
    const float dt = engine::FrameLoop::Instance().DeltaTime();
    for (size_t i = 0; i < particles.size(); ++i) {
        // Each length is taken once: v * (1 / length) is what glm::normalize computes.
        engine::Particle& p = particles[i];
        const glm::vec3 toTarget = localTarget - p.position;
        const float distance = std::sqrt(glm::dot(toTarget, toTarget));
        // A particle sitting on the target gets no pull, which avoids a division by zero and
        // leaves its course alone.
        const glm::vec3 d = distance > Tiny ? toTarget * (1.0f / distance) : glm::vec3(0.0f);
        const glm::vec3 v = p.velocity;
        const float speed = std::sqrt(glm::dot(v, v));
        // The pull is added and the old speed restored afterwards. A velocity of (0, 0, 10) with
        // the target along x, dt 0.02 and force 100 becomes (2, 0, 10), then about (1.96, 0,
        // 9.81), still of length 10.
        const glm::vec3 turned = v + d * dt * forceToTarget;
        const float turnedLength = std::sqrt(glm::dot(turned, turned));
        if (speed > Tiny && turnedLength > Tiny) p.velocity = turned * (1.0f / turnedLength) * speed;
    }
}

void TestHomingParticle::LateUpdate() {
    if (!node || !node->ActiveInHierarchy()) return;
    if (emitter) Steer(*emitter);
    if (followerParticleSystem) Steer(*followerParticleSystem);
}

}  // namespace game
