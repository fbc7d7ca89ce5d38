#pragma once
// The enemy ships of every roster template, kept for reuse so that a run allocates nothing per kill. A
// ship leaves as before, through Node::Destroy (a kill, a lost boss fight, a reset), and at the end of
// the frame it comes back here instead of being deleted: deactivated, under the pool's holder node, its
// place left empty, its figures reset. Taking a ship hands out a waiting one of that template, else a
// new one. The roster's load makes ShipsPerTemplate ships of every template, as many as can be needed
// at once, so that no ship is made during a run.
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "common/Pool.h"
#include "engine/Node.h"

namespace engine {
class NodeTemplate;
}

namespace game {

class Enemy;

class EnemyPool : public engine::NodeRecycler {
public:
    // A dying ship (until the end of its frame), the current one and the next one can all be of one
    // template: the treasure ships come from a list of four.
    static constexpr size_t ShipsPerTemplate = 3;

    EnemyPool();
    ~EnemyPool() override;
    EnemyPool(const EnemyPool&) = delete;
    EnemyPool& operator=(const EnemyPool&) = delete;

    // The holder keeps the waiting ships (it is made inactive); null until SetHolder.
    void SetHolder(engine::Node* holder);

    // Makes ships of the template ahead of need, until it has count. The first is shown where the
    // roster warms up its models (local position (0, 0, 20) under the scene root) for 0.1 s of game
    // time, then waits here; the others wait here at once. Throws std::runtime_error when the template
    // is missing.
    void Prepare(const std::string& path, size_t count = ShipsPerTemplate);
    // A ship of the template, active, its figures not yet set (Enemy::Init), under the holder until
    // the caller moves it. Throws std::runtime_error when the template is missing or has no Enemy
    // component.
    Enemy* Take(const std::string& path);

    // Ships waiting for the template, and ships made for it in all.
    size_t Waiting(std::string_view path) const;
    size_t Made(std::string_view path) const;

    void Recycle(engine::Node& node) override;
    // A ship of the pool is being deleted after all (its scene is torn down): no longer ours.
    void Forget(Enemy& ship);

private:
    struct Kind {
        std::string path;
        std::shared_ptr<engine::NodeTemplate> look;
        std::unique_ptr<Pool<Enemy>> waiting;
        size_t made = 0;
        // The template's own transform of the ship, given back to a ship that returns.
        glm::vec3 position{0.0f};
        glm::quat rotation{1.0f, 0.0f, 0.0f, 0.0f};
        glm::vec3 scale{1.0f};
    };
    Kind& KindOf(const std::string& path);
    Enemy* Make(Kind& kind);
    // Makes the ship one of the kind's (null when it has no Enemy component).
    Enemy* Adopt(Kind& kind, engine::Node& ship);

    engine::Node* _holder = nullptr;
    std::map<std::string, Kind, std::less<>> _kinds;
    // Every ship made, wherever it is: a pool that goes first tells them, so that none comes back to it.
    std::vector<Enemy*> _ships;
};

}  // namespace game
