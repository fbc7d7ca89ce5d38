#pragma once
// A particle emitter as plain data: while playing it emits particles at a rate into a box around its
// node and moves them along their velocities until their lifetime runs out; the front end draws the live
// particles. Positions and velocities are in the node's local space, so an emitter carried by the camera
// rig travels with it. Effects may read and rewrite the live particles (the warp streaks the stars that
// way) through a buffer of their own; nothing allocates per frame once the emitter has reached its
// maximum count. Randomness comes from the shared engine::Random, so a seeded run repeats exactly.
//
// The emitter simulates itself once per frame in the frame loop's update (game time) while its node is
// active; set simulateEachFrame to false to drive Simulate yourself. An emitter with nothing live and
// nothing to emit sleeps: its frame hook is paused until Play, Emit or SetParticles gives it work, so
// idle emitters (shots between volleys, pooled explosions, the warp's stars) cost next to nothing.
#include <cstddef>
#include <glm/gtc/quaternion.hpp>
#include <glm/vec3.hpp>
#include <span>
#include <vector>

#include "engine/Connection.h"
#include "engine/Node.h"
#include "engine/Widget.h"

namespace engine {

struct Particle {
    glm::vec3 position{0.0f};
    glm::vec3 velocity{0.0f};
    Color color;
    float size = 1;
    float lifetime = 0;       // seconds left
    float startLifetime = 0;  // seconds it was born with (age = startLifetime - lifetime)
};

class ParticleSystem : public Component {
public:
    ParticleSystem();

    // Emission settings.
    size_t maxParticles = 1000;
    float emissionRate = 10;     // particles per second while playing
    float duration = 5;          // seconds of emission per Play when not looping
    bool looping = true;
    float startLifetime = 1;     // seconds
    float startSpeed = 5;        // units per second
    float startSize = 1;
    Color startColor;
    glm::vec3 startDirection{0, 0, 1};  // local direction of travel at birth
    float spreadAngle = 0;              // degrees: directions spread evenly inside this cone around it
    glm::vec3 boxHalfExtents{0.0f};     // particles are born anywhere in this box around the node
    bool simulateEachFrame = true;

    // Starts emitting (from the beginning of the duration); live particles are kept.
    void Play();
    // Stops emitting; live particles play out.
    void Stop();
    bool IsPlaying() const { return _playing; }
    // Removes every live particle.
    void Clear();
    // Emits count particles at once (up to the maximum), playing or not.
    void Emit(size_t count);

    // Ages and moves the live particles by dt seconds, drops the expired ones, then emits what the rate
    // asks for while playing.
    void Simulate(float dt);

    size_t ParticleCount() const { return _particles.size(); }
    const std::vector<Particle>& Particles() const { return _particles; }
    // The live particles to change in place (an effect steering them), with no copy; the count changes
    // only through Emit, Simulate, Clear and SetParticles.
    std::span<Particle> EditParticles() { return _particles; }
    // Makes room for count particles up front, so that a later, bigger burst allocates nothing.
    void ReserveParticles(size_t count);
    // Copies the live particles into buffer; returns how many were copied (at most buffer.size()).
    size_t GetParticles(std::span<Particle> buffer) const;
    // Replaces the live particles with the first count entries of buffer (at most maxParticles).
    // Particles with no lifetime left are gone at the next Simulate.
    void SetParticles(std::span<const Particle> buffer, size_t count);

private:
    void FrameUpdate();
    void Wake();
    void Reserve();
    void EmitOne();
    glm::vec3 RandomDirection();

    std::vector<Particle> _particles;
    bool _playing = false;
    float _playTime = 0;
    float _emitCredit = 0;  // fractional particles carried to the next step
    bool _asleep = false;   // the frame hook is paused
    // The emission cone as last worked out, and the settings it was worked out for.
    bool _coneValid = false;
    glm::vec3 _coneDirection{0.0f};
    float _coneSpread = 0;
    glm::vec3 _coneAxis{0, 0, 1};
    float _coneCosMax = 1;
    glm::quat _coneTurn{1, 0, 0, 0};
    Connection _frameUpdate;
};

}  // namespace engine
