/*
 * Sets off particle bursts and a sound where an enemy ship dies. The kill event brings no ship
 * with it, so the handler searches for one with no hit points left. It may run before or after the
 * game controller's own handler, which moves on to the next place, so Watch records in the late
 * update where the ship stands relative to that place. Subscribe arms the kill handler; the watch
 * is set up at construction and Unsubscribe leaves it running.
 */
#include "presentation/ExplosionController.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "core/Enemy.h"
#include "core/GameController.h"
#include "engine/FrameLoop.h"
#include "engine/ParticleSystem.h"
#include "engine/Random.h"
#include "presentation/SoundController.h"

namespace game {

namespace {
constexpr const char* ExplosionName = "Explosion";
constexpr const char* BossExplosionName = "BossExplosion";
}  // namespace

ExplosionController::ExplosionController()
    : _watch(engine::FrameLoop::Instance().lateUpdate.Subscribe(this, &ExplosionController::Watch)) {}

void ExplosionController::Watch() {
    // Cleared first, so an early return leaves no ship to match and the handler falls back to the
    // ship's own position.
    _watched = nullptr;
    GameController* gc = GameController::Instance;
    if (!gc || gc->enemyContainers.size() < 2) return;
    const Enemy* e = gc->enemy();
    const int next = gc->enemyContainerNext;
    if (!e || !e->node || next < 0 || next >= static_cast<int>(gc->enemyContainers.size())) return;
    const engine::Node* place = gc->enemyContainers[static_cast<size_t>(next)].container;
    if (!place) return;
    _watched = e;
    _watchedNext = next;
    // An offset survives a shift of the world: a ship at z 100 and the next place at 300 give
    // -200; after a shift by -100 the place is at 200 and the sum is 0, the ship's old spot.
    _offset = e->node->WorldPosition() - place->WorldPosition();
}

void ExplosionController::Subscribe() {
    if (_enemyDestroyed.Connected()) return;
    _enemyDestroyed = Enemy::OnDestroy.Subscribe(this, &ExplosionController::HandleEnemyDestroyed);
    Watch();  // a kill may come before the first frame
}

void ExplosionController::Unsubscribe() { _enemyDestroyed.Disconnect(); }

Enemy* ExplosionController::FindDyingEnemy() {
    GameController* gc = GameController::Instance;
    if (!gc) return nullptr;
    // Before the game controller's kill handler the dying ship is still the current enemy; after it the
    // controller has moved on, but the ship stays in its place until the end of the frame.
    if (Enemy* current = gc->enemy())
        if (current->hitPoints <= 0 && current->node && !current->node->IsDestroyRequested()) return current;
    for (const Container& place : gc->enemyContainers) {
        if (!place.container) continue;
        for (size_t i = 0; i < place.container->ChildCount(); ++i) {
            engine::Node* child = place.container->Child(i);
            if (child->IsDestroyRequested()) continue;
            if (Enemy* e = child->GetComponent<Enemy>())
                if (e->hitPoints <= 0) return e;
        }
    }
    return nullptr;
}

void ExplosionController::HandleEnemyDestroyed() {
    Enemy* e = FindDyingEnemy();
    if (!e) return;
    GameController* gc = GameController::Instance;
    // All three must hold: the controller has left this ship, the offset was taken from this very
    // ship, and the place now current is the one it was measured against. Otherwise the ship's own
    // position is used.
    if (gc && gc->enemy() != e && e == _watched && gc->enemyContainerIndex == _watchedNext) {
        // The controller has moved on to the place that was next: it was only shifted with the world,
        // never moved ahead, so the ship's old spot is found from it.
        const engine::Node* place = gc->enemyContainers[static_cast<size_t>(_watchedNext)].container;
        ExplodeWithSound(place->WorldPosition() + _offset, e->isBoss);
        return;
    }
    OnEnemyDestroyed(*e);
}

void ExplosionController::OnEnemyDestroyed(const Enemy& enemy) {
    ExplodeWithSound(enemy.node ? enemy.node->WorldPosition() : glm::vec3(0.0f), enemy.isBoss);
}

void ExplosionController::ExplodeWithSound(const glm::vec3& worldPosition, bool boss) {
    Explode(worldPosition, boss);
    if (SoundController* s = SoundController::Instance) s->PlaySound(boss ? bossSound : sound);
}

// AddBurst stretches a boss's lifetimes by the same bossDuration and its random factor only
// shortens them, so no particle is given a longer life than this.
float ExplosionController::Lifetime(bool boss) const {
    const float longest = std::max({flash.lifetime, sparks.lifetime, debris.lifetime});
    return boss ? longest * bossDuration : longest;
}

void ExplosionController::AddBurst(engine::Node* parent, const char* name, const Burst& burst, bool boss, float spreadAngle) {
    engine::Node* part = parent->CreateChild(name);
    auto* ps = part->AddComponent<engine::ParticleSystem>();
    const float count = static_cast<float>(burst.count) * (boss ? bossCount : 1.0f);
    ps->maxParticles = static_cast<size_t>(std::lround(count));
    // No continuous emission and no loop: the single Emit below supplies the whole burst.
    ps->emissionRate = 0;
    ps->looping = false;
    ps->startLifetime = burst.lifetime * (boss ? bossDuration : 1.0f);
    ps->startSpeed = burst.speed * (boss ? bossScale : 1.0f);
    ps->startSize = burst.size * (boss ? bossScale : 1.0f);
    ps->startColor = burst.color;
    ps->spreadAngle = spreadAngle;
    ps->Emit(ps->maxParticles);
    // Uneven speeds and lifetimes, so the burst is a cloud rather than one expanding shell.
    std::vector<engine::Particle> particles = ps->Particles();
    for (engine::Particle& p : particles) {
        // A speed of 10 becomes 3.5 to 10, and a lifetime of 1 becomes 0.6 to 1, written to both
        // lifetime fields so that they stay equal at the start.
        p.velocity *= engine::Random::Range(0.35f, 1.0f);
        p.lifetime = p.startLifetime = p.startLifetime * engine::Random::Range(0.6f, 1.0f);
    }
    // The vector is a copy, so the changes count only once it is handed back.
    ps->SetParticles(particles, particles.size());
}

engine::Node* ExplosionController::Explode(const glm::vec3& worldPosition, bool boss) {
    engine::Node* root = engine::Node::Create(boss ? BossExplosionName : ExplosionName, node);
    root->SetWorldPosition(worldPosition);
    AddBurst(root, "Flash", flash, boss, 0);
    AddBurst(root, "Sparks", sparks, boss, 180);
    AddBurst(root, "Debris", debris, boss, 180);
    engine::Node::Destroy(root, Lifetime(boss));
    // The node is due for removal after Lifetime(boss) seconds, so a caller must not keep the
    // pointer longer.
    return root;
}

size_t ExplosionController::ActiveCount() const {
    engine::Node* parent = node ? node : engine::Scene::Current().Root();
    size_t count = 0;
    for (size_t i = 0; i < parent->ChildCount(); ++i) {
        const engine::Node* child = parent->Child(i);
        if (!child->IsDestroyRequested() && (child->Name() == ExplosionName || child->Name() == BossExplosionName)) ++count;
    }
    return count;
}

}  // namespace game
