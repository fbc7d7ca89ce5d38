#include "presentation/ExplosionController.h"

#include <algorithm>
#include <cmath>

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
// Explosions built when the controller subscribes: kills come no faster than the next enemy arrives,
// so about two play at once, with a boss's longer one three.
constexpr size_t PreparedExplosions = 4;
}  // namespace

ExplosionController::ExplosionController()
    : _watch(engine::FrameLoop::Instance().lateUpdate.Subscribe(this, &ExplosionController::Watch)),
      _blasts(static_cast<int>(PreparedExplosions), [this]() -> IPoolable* { return Build(); }) {}

void ExplosionController::Watch() {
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
    _offset = e->node->WorldPosition() - place->WorldPosition();
}

void ExplosionController::Subscribe() {
    if (_enemyDestroyed.Connected()) return;
    Prepare(PreparedExplosions);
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

float ExplosionController::Lifetime(bool boss) const {
    const float longest = std::max({flash.lifetime, sparks.lifetime, debris.lifetime});
    return boss ? longest * bossDuration : longest;
}

ExplosionController::Blast* ExplosionController::Build() {
    engine::Node* root = engine::Node::Create(ExplosionName, node);
    auto* blast = root->AddComponent<Blast>();
    const auto part = [&](const char* name, const Burst& burst) {
        auto* ps = root->CreateChild(name)->AddComponent<engine::ParticleSystem>();
        ps->emissionRate = 0;
        ps->looping = false;
        // Room for a boss's burst, the biggest this part makes.
        ps->ReserveParticles(static_cast<size_t>(std::lround(static_cast<float>(burst.count) * std::max(1.0f, bossCount))));
        return ps;
    };
    blast->flash = part("Flash", flash);
    blast->sparks = part("Sparks", sparks);
    blast->debris = part("Debris", debris);
    root->SetRecycler(this);
    root->SetActive(false);
    ++_built;
    return blast;
}

void ExplosionController::Prepare(size_t count) {
    while (_built < count) _blasts.Push(Build());
}

void ExplosionController::Blast::Reset() {
    for (engine::ParticleSystem* ps : {flash, sparks, debris}) ps->Clear();
}

void ExplosionController::Recycle(engine::Node& root) {
    if (Blast* blast = root.GetComponent<Blast>()) _blasts.Push(blast);
}

void ExplosionController::Burn(engine::ParticleSystem& ps, const Burst& burst, bool boss, float spreadAngle) const {
    const float count = static_cast<float>(burst.count) * (boss ? bossCount : 1.0f);
    ps.maxParticles = static_cast<size_t>(std::lround(count));
    ps.startLifetime = burst.lifetime * (boss ? bossDuration : 1.0f);
    ps.startSpeed = burst.speed * (boss ? bossScale : 1.0f);
    ps.startSize = burst.size * (boss ? bossScale : 1.0f);
    ps.startColor = burst.color;
    ps.spreadAngle = spreadAngle;
    ps.Clear();
    ps.Emit(ps.maxParticles);
    // Uneven speeds and lifetimes, so the burst is a cloud rather than one expanding shell.
    for (engine::Particle& p : ps.EditParticles()) {
        p.velocity *= engine::Random::Range(0.35f, 1.0f);
        p.lifetime = p.startLifetime = p.startLifetime * engine::Random::Range(0.6f, 1.0f);
    }
}

engine::Node* ExplosionController::Explode(const glm::vec3& worldPosition, bool boss) {
    Blast* blast = _blasts.Pop();
    engine::Node* root = blast->node;
    const char* name = boss ? BossExplosionName : ExplosionName;
    if (root->Name() != name) root->SetName(name);
    // Drawn after the explosions before it, as a new one would be.
    root->SetAsLastSibling();
    root->SetActive(true);
    root->SetWorldPosition(worldPosition);
    Burn(*blast->flash, flash, boss, 0);
    Burn(*blast->sparks, sparks, boss, 180);
    Burn(*blast->debris, debris, boss, 180);
    engine::Node::Destroy(root, Lifetime(boss));
    return root;
}

size_t ExplosionController::ActiveCount() const {
    engine::Node* parent = node ? node : engine::Scene::Current().Root();
    size_t count = 0;
    for (size_t i = 0; i < parent->ChildCount(); ++i) {
        const engine::Node* child = parent->Child(i);
        if (child->ActiveSelf() && !child->IsDestroyRequested() &&
            (child->Name() == ExplosionName || child->Name() == BossExplosionName))
            ++count;
    }
    return count;
}

}  // namespace game
