#pragma once
// Blows up destroyed enemies: a burst of particles where the ship was (a flash, fast sparks and slower
// debris; bigger and longer for a boss) and the explosion sound. Each explosion is a node under this
// controller's node, with an emitter per part, and removes itself once its last particle has gone. The
// front end draws the emitters like any other.
//
// Two ways in: Subscribe() follows the class-wide Enemy::OnDestroy list and finds the dying ship itself;
// or the scene calls OnEnemyDestroyed(enemy) directly. Subscribed before the game controller's kill
// handler, the ship is still the current enemy and stands where it died. Subscribed after it, the
// controller has already moved on, shifted the world and sent the dead ship's place ahead; the position
// is then rebuilt from where the ship stood relative to the next place, noted every frame.
#include <cstddef>
#include <glm/vec3.hpp>
#include <string>

#include "engine/Connection.h"
#include "engine/Node.h"
#include "engine/Widget.h"

namespace game {

class Enemy;

class ExplosionController : public engine::Component {
public:
    // One part of an explosion: how many particles, how long they live, how fast they fly out, how big
    // they are and their colour.
    struct Burst {
        size_t count;
        float lifetime;
        float speed;
        float size;
        engine::Color color;
    };

    Burst flash{1, 0.18f, 0.0f, 9.0f, {1.0f, 0.95f, 0.8f, 1.0f}};
    Burst sparks{48, 0.7f, 16.0f, 0.35f, {1.0f, 0.75f, 0.25f, 1.0f}};
    Burst debris{14, 1.3f, 5.0f, 0.9f, {0.45f, 0.4f, 0.36f, 1.0f}};
    // A boss explosion: particles times bossCount, speed and size times bossScale, lifetime times
    // bossDuration.
    float bossCount = 2.0f;
    float bossScale = 2.5f;
    float bossDuration = 1.5f;
    std::string sound = "explosion";
    std::string bossSound = "bossExplosion";

    ExplosionController();

    // Follows Enemy::OnDestroy until Unsubscribe or until this controller is destroyed; once is enough.
    void Subscribe();
    void Unsubscribe();

    // Explodes the enemy where it stands (a boss bigger) and plays its sound.
    void OnEnemyDestroyed(const Enemy& enemy);
    // The explosion itself, at a world position; returns its node (removed once it has played out).
    engine::Node* Explode(const glm::vec3& worldPosition, bool boss);

    // Explosions still playing.
    size_t ActiveCount() const;
    // How long an explosion lasts, in game seconds.
    float Lifetime(bool boss) const;

private:
    void HandleEnemyDestroyed();
    // Notes where the current enemy stands relative to the next place (for a handler that runs late).
    void Watch();
    // The ship whose hit points just ran out and whose removal is not yet under way.
    static Enemy* FindDyingEnemy();
    void ExplodeWithSound(const glm::vec3& worldPosition, bool boss);
    void AddBurst(engine::Node* parent, const char* name, const Burst& burst, bool boss, float spreadAngle);

    const Enemy* _watched = nullptr;
    int _watchedNext = -1;       // the place that was next when the ship was noted
    glm::vec3 _offset{0.0f};     // the ship's world position minus that place's
    engine::Connection _watch;
    engine::Connection _enemyDestroyed;
};

}  // namespace game
