#pragma once
// A homing shot: its particles turn toward a point on the current enemy every frame while keeping their
// speed, so a volley curves in from wherever it was fired. A new aim point is taken only when the
// previous volley has gone, so a volley in flight never changes course. An optional follower emitter (a
// trail) is steered the same way.
//
// Particles live in their emitter's local space; target is a world position and is brought into each
// emitter's space for steering. With rotateTowardsTarget ParticleRotations() gives the particles' Euler
// angles (degrees), one per live particle of the emitter in its current order; they are worked out from
// the velocities when asked for, not every frame for every particle, as nothing but a reader needs them.
#include <glm/vec3.hpp>
#include <vector>

#include "engine/ParticleSystem.h"
#include "engine/Connection.h"
#include "ships/ShotParticleController.h"

namespace game {

class TestHomingParticle : public ShotParticleController {
public:
    bool rotateTowardsTarget = false;
    float forceToTarget = 100;  // how fast the direction turns
    engine::ParticleSystem* followerParticleSystem = nullptr;
    glm::vec3 target{0.0f};  // world position

    TestHomingParticle();

    // The base creation step, then room for the rotations.
    void Create() override;
    // Aims anew when no particle of the last volley is left, then plays the emitter.
    void Shoot() override;

    // Empty without rotateTowardsTarget. The reference stays valid until the next call.
    const std::vector<glm::vec3>& ParticleRotations() const;

    // The Euler angles (degrees) that turn the forward axis (0, 0, 1) along the velocity w.
    static glm::vec3 RotationAlong(const glm::vec3& w);
    // Unsigned angle in degrees between two vectors; 0 when either is (nearly) zero.
    static float Angle(const glm::vec3& a, const glm::vec3& b);

private:
    // Runs after the frame's ordinary updates, once the emitters have moved their particles.
    void LateUpdate();
    // Turns the emitter's live particles in place, towards the target brought into its space.
    void Steer(engine::ParticleSystem& system);

    mutable std::vector<glm::vec3> _rotations;  // room for the emitter's maximum, made at Create
    engine::Connection _frameHook;
};

}  // namespace game
