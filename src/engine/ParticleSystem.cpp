#include "engine/ParticleSystem.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstring>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#include <glm/geometric.hpp>
#include <glm/gtc/constants.hpp>
#include <glm/gtc/quaternion.hpp>

#include "engine/FrameLoop.h"
#include "engine/Random.h"

namespace engine {

namespace {
template <class T>
bool SameBits(const T& a, const T& b) {
    return std::memcmp(&a, &b, sizeof(T)) == 0;
}
}  // namespace

ParticleSystem::ParticleSystem() : _frameUpdate(FrameLoop::Instance().update.Subscribe<&ParticleSystem::FrameUpdate>(this)) {
    _asleep = true;  // nothing to do until it plays or emits
    _frameUpdate.SetPaused(true);
}

void ParticleSystem::FrameUpdate() {
    if (!_playing && _particles.empty()) {  // idle: Simulate would change nothing
        _asleep = true;
        _frameUpdate.SetPaused(true);
        return;
    }
    if (!simulateEachFrame || !node || !node->ActiveInHierarchy()) return;
    Simulate(FrameLoop::Instance().DeltaTime());
}

void ParticleSystem::Wake() {
    if (!_asleep) return;
    _asleep = false;
    _frameUpdate.SetPaused(false);
}

void ParticleSystem::Play() {
    // Room for the maximum now: an emitter set playing as it is built (a pooled pickup's glow) then
    // allocates nothing when it first shows, minutes into play.
    Reserve();
    Wake();
    _playing = true;
    _playTime = 0;
    _emitCredit = 0;
}

void ParticleSystem::Stop() { _playing = false; }

void ParticleSystem::Clear() {
    _particles.clear();
    _tracks.clear();
    ForgetDeaths();
    _turns.clear();
    _steered = false;
    _nextDeath = Never;
    _doomFrom = 0;
    _behind = false;
}

void ParticleSystem::Reserve() { ReserveParticles(maxParticles); }

void ParticleSystem::ReserveParticles(size_t count) {
    if (_turns.capacity() < TurnRoom(count)) _turns.reserve(TurnRoom(count));
    if (_particles.capacity() < count) _particles.reserve(count);
    if (_tracks.capacity() < count) _tracks.reserve(count);
}

void ParticleSystem::Emit(size_t count) {
    if (count > 0) Wake();
    Reserve();
    for (size_t i = 0; i < count && _particles.size() < maxParticles; ++i) EmitOne();
}

glm::vec3 ParticleSystem::RandomDirection() {
    // What depends only on the settings is worked out again only when they change (a burst of a
    // hundred particles asked for the same cosine and turn a hundred times).
    if (!_coneValid || !SameBits(_coneDirection, startDirection) || !SameBits(_coneSpread, spreadAngle)) {
        _coneDirection = startDirection;
        _coneSpread = spreadAngle;
        _coneAxis = glm::length(startDirection) > 1e-6f ? glm::normalize(startDirection) : glm::vec3(0, 0, 1);
        if (spreadAngle > 0) {
            _coneCosMax = std::cos(glm::radians(std::min(spreadAngle, 180.0f)));
            _coneTurn = glm::quat(glm::vec3(0, 0, 1), _coneAxis);
        }
        _coneValid = true;
    }
    if (spreadAngle <= 0) return _coneAxis;
    // Uniform over the spherical cap: cos of the polar angle uniform in [cos(spread), 1].
    const float cosTheta = Random::Range(_coneCosMax, 1.0f);
    const float sinTheta = std::sqrt(std::max(0.0f, 1 - cosTheta * cosTheta));
    const float phi = Random::Range(0.0f, glm::two_pi<float>());
    const glm::vec3 local(sinTheta * std::cos(phi), sinTheta * std::sin(phi), cosTheta);
    // Turn the cone's +Z axis onto the emitter's direction.
    return glm::normalize(_coneTurn * local);
}

void ParticleSystem::EmitOne() {
    Particle p;
    p.position = {Random::Range(-boxHalfExtents.x, boxHalfExtents.x), Random::Range(-boxHalfExtents.y, boxHalfExtents.y),
                  Random::Range(-boxHalfExtents.z, boxHalfExtents.z)};
    p.velocity = RandomDirection() * startSpeed;
    p.color = startColor;
    p.size = startSize;
    p.lifetime = p.startLifetime = startLifetime;
    _particles.push_back(p);
    // Its step of death waits for the next step: a burst's lifetimes are often rewritten at once.
    if (!_steered) _tracks.push_back({_step, Never, p.lifetime, static_cast<uint32_t>(_turns.size())});
}

const std::vector<Particle>& ParticleSystem::Particles() const {
    CatchUp();
    return _particles;
}

std::span<Particle> ParticleSystem::EditParticles() {
    if (_steered) return _particles;
    if (_behind) {
        // Steering what has been moving: this effect reads them every frame from now on.
        CatchUp();
        _steered = true;
        _tracks.clear();
        ForgetDeaths();
        _doomFrom = 0;
        _edited = false;
        return _particles;
    }
    _edited = true;  // changed as they are born (a burst given uneven lifetimes)
    return _particles;
}

void ParticleSystem::CatchUp() const {
    if (!_behind) return;
    _behind = false;
    const float dt = _stepLength;
    const Turn* turns = _turns.data();
    const uint32_t turnCount = static_cast<uint32_t>(_turns.size());
#if defined(__SSE2__)
    // The move in one register: the position and the velocity each loaded with the float after them
    // (the velocity's x, the colour's red), the three sums done as position + velocity * dt lane by
    // lane, which rounds as the one-at-a-time sums do, and the fourth lane written back unchanged.
    static_assert(offsetof(Particle, velocity) == offsetof(Particle, position) + 3 * sizeof(float));
    static_assert(offsetof(Particle, color) == offsetof(Particle, velocity) + 3 * sizeof(float));
    const __m128 step = _mm_set1_ps(dt);
    const __m128 xyz = _mm_castsi128_ps(_mm_set_epi32(0, -1, -1, -1));
#endif
    for (size_t i = 0; i < _particles.size(); ++i) {
        Track& t = _tracks[i];
        if (t.step == _step && t.turns == turnCount) {
            t.turns = 0;  // the log starts afresh below
            continue;
        }
        // The steps it missed, one at a time, as stepping every frame would have made them, each with
        // the velocity it had then.
        Particle& p = _particles[i];
        float lifetime = p.lifetime;
        uint32_t turn = t.turns;
#if defined(__SSE2__)
        __m128 at = _mm_loadu_ps(&p.position.x);
        const __m128 kept = _mm_andnot_ps(xyz, at);
        __m128 velocity = _mm_loadu_ps(&p.velocity.x);
        for (uint64_t k = t.step; k < _step; ++k) {
            for (; turn < turnCount && turns[turn].step <= k; ++turn) velocity = _mm_loadu_ps(&turns[turn].velocity.x);
            lifetime -= dt;
            at = _mm_add_ps(at, _mm_mul_ps(velocity, step));
        }
        _mm_storeu_ps(&p.position.x, _mm_or_ps(_mm_and_ps(xyz, at), kept));
#else
        for (uint64_t k = t.step; k < _step; ++k) {
            for (; turn < turnCount && turns[turn].step <= k; ++turn) p.velocity = turns[turn].velocity;
            lifetime -= dt;
            p.position += p.velocity * dt;
        }
#endif
        if (t.step != _step) p.lifetime = t.lifetime = lifetime;
        // The turns made since the last step (or since it was born) are its velocity now.
        if (turnCount > t.turns) p.velocity = turns[turnCount - 1].velocity;
        t.step = _step;
        t.turns = 0;
    }
    _turns.clear();
}

void ParticleSystem::SetVelocity(const glm::vec3& velocity) {
    if (_particles.empty()) return;
    if (_steered) {
        for (Particle& p : _particles) p.velocity = velocity;
        return;
    }
    if (_turns.size() == _turns.capacity()) CatchUp();  // full: never grown here
    _turns.push_back({_step, velocity});
    _behind = true;
}

void ParticleSystem::Doom(size_t i) {
    // The subtractions a step makes, counted until the lifetime runs out; a lifetime the step cannot
    // shorten (a step of 0, one far too short for it, or not a number) never runs out.
    Track& t = _tracks[i];
    const float dt = _stepLength;
    if (!SameBits(t.lifetime, _doomedLifetime) || !SameBits(dt, _doomedLength)) {
        _doomedLifetime = t.lifetime;
        _doomedLength = dt;
        float lifetime = t.lifetime;
        uint64_t steps = 0;
        for (;;) {
            const float next = lifetime - dt;
            ++steps;
            if (next <= 0) break;
            if (!(next < lifetime)) {
                steps = Never;
                break;
            }
            lifetime = next;
        }
        _doomedSteps = steps;
    }
    UncountDeath(t.death);
    t.death = _doomedSteps == Never ? Never : t.step + _doomedSteps;
    CountDeath(t.death);
    _nextDeath = std::min(_nextDeath, t.death);
}

void ParticleSystem::CountDeath(uint64_t death) {
    if (death == Never || !_dueCounted) return;
    uint16_t& due = _due[death % DueRing];
    if (death - _step >= DueRing || due == UINT16_MAX) {
        _dueCounted = false;  // until the emitter runs empty: the full walk finds them
        return;
    }
    ++due;
    ++_dueTotal;
}

void ParticleSystem::UncountDeath(uint64_t death) {
    if (death == Never || !_dueCounted) return;
    --_due[death % DueRing];
    --_dueTotal;
}

void ParticleSystem::ForgetDeaths() {
    if (_dueTotal > 0 || !_dueCounted) _due.fill(0);
    _dueTotal = 0;
    _dueCounted = true;
}

void ParticleSystem::RemoveDue(uint16_t n) {
    // As RemoveDead would, but done once the last of them is gone: the walk changes nothing after it.
    _due[_step % DueRing] = 0;
    _dueTotal -= n;
    size_t count = _particles.size();
    for (size_t i = 0; n > 0 && i < count;) {
        if (_tracks[i].death <= _step) {
            --count;
            _particles[i] = _particles[count];
            _tracks[i] = _tracks[count];
            --n;
            continue;
        }
        ++i;
    }
    _particles.resize(count);  // only ever shorter: no allocation
    _tracks.resize(count);
}

void ParticleSystem::Settle(bool all) {
    // Every particle here is up to date (edits and a new step length follow a catch-up), so each
    // track's step is the current one.
    if (all) {
        _nextDeath = Never;
        ForgetDeaths();
        for (size_t i = 0; i < _particles.size(); ++i) {
            _tracks[i].death = Never;
            _tracks[i].lifetime = _particles[i].lifetime;
            Doom(i);
        }
    } else {
        if (_edited) {
            for (size_t i = 0; i < std::min(_doomFrom, _particles.size()); ++i) {
                if (SameBits(_tracks[i].lifetime, _particles[i].lifetime)) continue;
                _tracks[i].lifetime = _particles[i].lifetime;
                Doom(i);
            }
        }
        for (size_t i = _doomFrom; i < _particles.size(); ++i) {
            _tracks[i].lifetime = _particles[i].lifetime;
            Doom(i);
        }
    }
    _doomFrom = _particles.size();
    _edited = false;
}

void ParticleSystem::RemoveDead() {
    // Swap-and-pop, in the order a walk that aged each particle would have removed them: the order
    // changes, but deterministically.
    uint64_t next = Never;
    size_t count = _particles.size();
    for (size_t i = 0; i < count;) {
        if (_tracks[i].death <= _step) {
            --count;
            _particles[i] = _particles[count];
            _tracks[i] = _tracks[count];
            continue;
        }
        next = std::min(next, _tracks[i].death);
        ++i;
    }
    _particles.resize(count);  // only ever shorter: no allocation
    _tracks.resize(count);
    _nextDeath = next;
    if (count == 0) ForgetDeaths();
}

void ParticleSystem::StepAll(float dt) {
    // Swap-and-pop removal, as RemoveDead does. The end is kept in a local and the vector shrunk once,
    // so the loop does not read the vector back after every store.
#if defined(__SSE2__)
    const __m128 step = _mm_set1_ps(dt);
    const __m128 xyz = _mm_castsi128_ps(_mm_set_epi32(0, -1, -1, -1));
#endif
    Particle* p = _particles.data();
    Particle* end = p + _particles.size();
    while (p != end) {
        p->lifetime -= dt;
        if (p->lifetime <= 0) {
            *p = *--end;
            continue;
        }
#if defined(__SSE2__)
        const __m128 at = _mm_loadu_ps(&p->position.x);
        const __m128 moved = _mm_add_ps(at, _mm_mul_ps(_mm_loadu_ps(&p->velocity.x), step));
        _mm_storeu_ps(&p->position.x, _mm_or_ps(_mm_and_ps(xyz, moved), _mm_andnot_ps(xyz, at)));
#else
        p->position += p->velocity * dt;
#endif
        ++p;
    }
    _particles.resize(static_cast<size_t>(end - _particles.data()));
    if (_particles.empty()) {  // the next volley is stepped lazily again
        _steered = false;
        _nextDeath = Never;
        _doomFrom = 0;
    }
}

void ParticleSystem::Simulate(float dt) {
    if (dt < 0) dt = 0;
    if (_steered) {
        StepAll(dt);
        _stepLength = dt;
        ++_step;
    } else if (!_particles.empty()) {
        const bool newLength = !SameBits(dt, _stepLength);
        if (newLength) {
            CatchUp();  // the steps missed so far were of the old length
            _stepLength = dt;
        }
        if (newLength || _edited || _doomFrom < _particles.size()) Settle(newLength);
        ++_step;
        _behind = true;
        if (_dueCounted) {
            if (const uint16_t n = _due[_step % DueRing]) RemoveDue(n);
        } else if (_nextDeath <= _step) {
            RemoveDead();
        }
    } else {
        _stepLength = dt;
        _edited = false;
        ++_step;
    }
    _doomFrom = std::min(_doomFrom, _particles.size());

    if (!_playing) return;
    if (emissionRate <= 0 && !looping) {
        // Nothing to emit (a burst emitter): only the play time runs out, as below. Once its burst has
        // played out there is nothing left to show, so its play ends there and then and the emitter
        // goes to sleep, rather than being woken every frame until the duration is over.
        _playTime += dt;
        if (_playTime >= duration || _particles.empty()) _playing = false;
        return;
    }
    float emitTime = dt;
    if (!looping) {
        emitTime = std::min(dt, std::max(0.0f, duration - _playTime));
        _playTime += dt;
        if (_playTime >= duration) _playing = false;
    }
    _emitCredit += std::max(0.0f, emissionRate) * emitTime;
    const float whole = std::floor(_emitCredit);
    _emitCredit -= whole;
    Emit(static_cast<size_t>(whole));
}

size_t ParticleSystem::GetParticles(std::span<Particle> buffer) const {
    CatchUp();
    const size_t n = std::min(buffer.size(), _particles.size());
    std::copy_n(_particles.begin(), n, buffer.begin());
    return n;
}

void ParticleSystem::SetParticles(std::span<const Particle> buffer, size_t count) {
    count = std::min({count, buffer.size(), maxParticles});
    if (count > 0) Wake();
    Reserve();
    _particles.assign(buffer.begin(), buffer.begin() + static_cast<std::ptrdiff_t>(count));
    _tracks.clear();
    ForgetDeaths();
    if (!_steered)
        for (const Particle& p : _particles) _tracks.push_back({_step, Never, p.lifetime, 0});
    _turns.clear();
    _nextDeath = Never;
    _doomFrom = 0;
    _edited = false;
    _behind = false;
}

}  // namespace engine
