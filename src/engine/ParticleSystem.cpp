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

void ParticleSystem::Clear() { _particles.clear(); }

void ParticleSystem::Reserve() {
    if (_particles.capacity() < maxParticles) _particles.reserve(maxParticles);
}

void ParticleSystem::ReserveParticles(size_t count) {
    if (_particles.capacity() < count) _particles.reserve(count);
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
}

void ParticleSystem::Simulate(float dt) {
    if (dt < 0) dt = 0;
    // Swap-and-pop removal: order changes, but deterministically. The end is kept in a local and the
    // vector shrunk once, so the loop does not read the vector back after every store; it walks by
    // pointer, sparing the multiplication by the particle's size at each step. (Nothing here grows the
    // vector: Emit and Play make the room.)
#if defined(__SSE2__)
    // The move in one register: the position and the velocity each loaded with the float after them
    // (the velocity's x, the colour's red), the three sums done as position + velocity * dt lane by
    // lane, which rounds as the one-at-a-time sums do, and the fourth lane written back unchanged.
    static_assert(offsetof(Particle, velocity) == offsetof(Particle, position) + 3 * sizeof(float));
    static_assert(offsetof(Particle, color) == offsetof(Particle, velocity) + 3 * sizeof(float));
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
    _particles.resize(static_cast<size_t>(end - _particles.data()));  // only ever shorter: no allocation

    if (!_playing) return;
    if (emissionRate <= 0 && !looping) {
        // Nothing to emit (a burst emitter): only the play time runs out, as below.
        _playTime += dt;
        if (_playTime >= duration) _playing = false;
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
    const size_t n = std::min(buffer.size(), _particles.size());
    std::copy_n(_particles.begin(), n, buffer.begin());
    return n;
}

void ParticleSystem::SetParticles(std::span<const Particle> buffer, size_t count) {
    count = std::min({count, buffer.size(), maxParticles});
    if (count > 0) Wake();
    Reserve();
    _particles.assign(buffer.begin(), buffer.begin() + static_cast<std::ptrdiff_t>(count));
}

}  // namespace engine
