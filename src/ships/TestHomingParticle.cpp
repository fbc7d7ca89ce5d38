#include "ships/TestHomingParticle.h"

#include <algorithm>
#include <cmath>
#include <glm/geometric.hpp>
#include <glm/mat4x4.hpp>
#include <glm/matrix.hpp>
#include <glm/trigonometric.hpp>
#include <span>

#include "core/GameController.h"
#include "engine/FrameLoop.h"
#include "engine/Random.h"

namespace game {

namespace {
constexpr float Tiny = 1e-6f;
}

TestHomingParticle::TestHomingParticle() : _frameHook(engine::FrameLoop::Instance().lateUpdate.Subscribe(this, &TestHomingParticle::LateUpdate)) {}

void TestHomingParticle::Create() {
    ShotParticleController::Create();
    if (emitter) {
        _particles.resize(emitter->maxParticles);
        _rotations.reserve(emitter->maxParticles);
    }
    if (followerParticleSystem) _followerParticles.resize(followerParticleSystem->maxParticles);
}

void TestHomingParticle::Shoot() {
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
    return glm::degrees(std::acos(std::clamp(glm::dot(a, b) / (la * lb), -1.0f, 1.0f)));
}

glm::vec3 TestHomingParticle::RotationAlong(const glm::vec3& w) {
    const glm::vec3 forward(0, 0, 1);
    const float signY = w.y < 0 ? -1.0f : 1.0f;
    const float signX = w.x < 0 ? -1.0f : 1.0f;
    return {-Angle(forward, glm::vec3(0, w.y, w.z)) * signY, Angle(forward, glm::vec3(w.x, 0, w.z)) * signX, 0};
}

void TestHomingParticle::Steer(engine::ParticleSystem& system, std::vector<engine::Particle>& buffer, bool rotate) {
    if (buffer.size() < system.maxParticles) buffer.resize(system.maxParticles);  // only if the scene grew it
    const size_t count = system.GetParticles(std::span<engine::Particle>(buffer));
    glm::vec3 localTarget = target;
    if (system.node) localTarget = glm::vec3(glm::inverse(system.node->WorldMatrix()) * glm::vec4(target, 1.0f));
    const float dt = engine::FrameLoop::Instance().DeltaTime();
    if (rotate) _rotations.resize(count);
    for (size_t i = 0; i < count; ++i) {
        engine::Particle& p = buffer[i];
        const glm::vec3 toTarget = localTarget - p.position;
        const glm::vec3 d = glm::length(toTarget) > Tiny ? glm::normalize(toTarget) : glm::vec3(0.0f);
        const glm::vec3 v = p.velocity;
        const float speed = glm::length(v);
        const glm::vec3 turned = v + d * dt * forceToTarget;
        if (speed > Tiny && glm::length(turned) > Tiny) p.velocity = glm::normalize(turned) * speed;
        if (rotate) _rotations[i] = RotationAlong(p.velocity);
    }
    system.SetParticles(std::span<const engine::Particle>(buffer), count);
}

void TestHomingParticle::LateUpdate() {
    if (!node || !node->ActiveInHierarchy()) return;
    if (emitter) Steer(*emitter, _particles, rotateTowardsTarget);
    if (followerParticleSystem) Steer(*followerParticleSystem, _followerParticles, false);
}

}  // namespace game
