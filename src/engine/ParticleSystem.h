#pragma once
// A particle emitter as plain data: while playing it emits particles at a rate into a box around its
// node and moves them along their velocities until their lifetime runs out; the front end draws the live
// particles. Positions and velocities are in the node's local space, so an emitter carried by the camera
// rig travels with it. Effects may read and rewrite the live particles (the warp streaks the stars that
// way) through a buffer of their own; nothing allocates per frame once the emitter has reached its
// maximum count. Randomness comes from the shared engine::Random, so a seeded run repeats exactly.
//
// The emitter simulates itself once per frame in the frame loop's update (game time) while its node is
// active; set simulateEachFrame to false to drive Simulate yourself. A step only ages the particles:
// each one's step of death is worked out when it is born (by the same float subtractions the step
// would make, so the count stays exact), and its position is brought up to date only when someone reads
// the particles, by repeating the moves it missed one by one, so what is read is bit for bit what
// stepping every frame gives. Headless, where nothing draws, most particles die never having moved.
// An emitter whose live particles an effect steers (EditParticles on particles that had moved since)
// is read every frame anyway: it steps them all at once, as plainly as that, until it runs empty. An emitter with nothing live and
// nothing to emit sleeps: its frame hook is paused until Play, Emit or SetParticles gives it work, so
// idle emitters (shots between volleys, pooled explosions, the warp's stars) cost next to nothing.
#include <array>
#include <cstddef>
#include <cstdint>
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

    // Starts emitting (from the beginning of the duration); live particles are kept. An emitter with
    // nothing to emit (no rate, not looping) plays until its duration is over or its particles are
    // all gone, whichever comes first.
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
    // Brought up to date first (see above).
    const std::vector<Particle>& Particles() const;
    // The live particles to change in place (an effect steering them), with no copy; the count changes
    // only through Emit, Simulate, Clear and SetParticles. Make the change before the next Simulate: a
    // changed lifetime is taken up there.
    std::span<Particle> EditParticles();
    // Sets the velocity of every live particle (the warp speeding its stars up), without bringing them
    // up to date first: the moves they missed are made with the velocities each was made with.
    void SetVelocity(const glm::vec3& velocity);
    // Makes room for count particles up front, so that a later, bigger burst allocates nothing.
    void ReserveParticles(size_t count);
    // Copies the live particles into buffer; returns how many were copied (at most buffer.size()).
    size_t GetParticles(std::span<Particle> buffer) const;
    // Replaces the live particles with the first count entries of buffer (at most maxParticles).
    // Particles with no lifetime left are gone at the next Simulate.
    void SetParticles(std::span<const Particle> buffer, size_t count);

private:
    // What the lazy step keeps beside each particle (in a vector of its own, so that a step that only
    // looks for deaths walks 24 bytes per particle rather than the particle itself).
    struct Track {
        uint64_t step = 0;   // the step the particle's position and lifetime are up to date with
        uint64_t death = 0;  // the step whose ageing takes its lifetime to 0 or below
        float lifetime = 0;  // its lifetime as last brought up to date, to tell an edited one
        uint32_t turns = 0;  // the first entry of the velocity log made after it was up to date
    };
    // A SetVelocity not yet handed to the particles: from the step after `step` on, every particle live
    // when it was made travels at `velocity`.
    struct Turn {
        uint64_t step = 0;
        glm::vec3 velocity{0.0f};
        float unused = 0;  // read with the velocity as a fourth lane
    };
    // Room in the log, made with the particles' (then the particles are brought up to date): a big
    // emitter gets a longer log, since bringing hundreds of particles up to date is what it saves.
    static size_t TurnRoom(size_t particles) { return particles >= 256 ? 512 : 32; }
    static constexpr uint64_t Never = UINT64_MAX;

    void FrameUpdate();
    // Brings every particle up to the current step.
    void CatchUp() const;
    // Works out the step of death of particle i, which is up to date, from its lifetime and the step length.
    void Doom(size_t i);
    // Gives the particles born since the last step their steps of death, and takes up lifetimes changed
    // through EditParticles (all of them when the step length changes).
    void Settle(bool all);
    void RemoveDead();
    // Removes the n particles that die at this step, stopping at the last of them.
    void RemoveDue(uint16_t n);
    // The count of deaths by step (see _due): one more or one fewer at a step, or none at all.
    void CountDeath(uint64_t death);
    void UncountDeath(uint64_t death);
    void ForgetDeaths();
    // The plain step of a steered emitter: age, drop the expired, move.
    void StepAll(float dt);
    void Wake();
    void Reserve();
    void EmitOne();
    glm::vec3 RandomDirection();

    mutable std::vector<Particle> _particles;
    mutable std::vector<Track> _tracks;  // one per particle, in the same order
    mutable std::vector<Turn> _turns;    // the velocity log, with room made up front (TurnRoom)
    uint64_t _step = 0;                  // steps simulated so far
    float _stepLength = 0;               // the length of the steps the particles are behind by
    uint64_t _nextDeath = Never;         // no live particle dies before this step
    // How many live particles die at each of the coming steps, by step modulo the ring's length, while
    // every death is that close (_dueCounted): a step with none walks nothing, and one with some stops
    // at the last of them. The oldest particles, the first to die, sit at the front.
    static constexpr uint64_t DueRing = 256;
    std::array<uint16_t, DueRing> _due{};
    uint32_t _dueTotal = 0;
    bool _dueCounted = true;
    size_t _doomFrom = 0;                // particles from here on have no step of death yet
    mutable bool _behind = false;        // some particle is behind the current step
    bool _steered = false;               // stepped every frame, with no tracks (see above)
    // The last lifetime whose steps to death were counted, and the count: a volley's particles are
    // all born with the same lifetime.
    float _doomedLifetime = 0;
    float _doomedLength = 0;
    uint64_t _doomedSteps = 0;
    bool _edited = false;                // EditParticles was called since the last step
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
