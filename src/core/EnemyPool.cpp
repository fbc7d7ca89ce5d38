#include "core/EnemyPool.h"

#include <stdexcept>

#include "common/TemplateList.h"
#include "core/Enemy.h"
#include "engine/NodeTemplate.h"

namespace game {

EnemyPool::EnemyPool() = default;

EnemyPool::~EnemyPool() {
    // The ships still there outlive the pool by a moment (a scene torn down deletes them in any order);
    // they are then deleted like any node.
    for (Enemy* e : _ships) {
        e->pool = nullptr;
        if (e->node) e->node->SetRecycler(nullptr);
    }
}

void EnemyPool::Forget(Enemy& ship) {
    ship.pool = nullptr;
    std::erase(_ships, &ship);
}

void EnemyPool::SetHolder(engine::Node* holder) {
    _holder = holder;
    if (_holder) _holder->SetActive(false);
}

EnemyPool::Kind& EnemyPool::KindOf(const std::string& path) {
    if (auto it = _kinds.find(path); it != _kinds.end()) return it->second;
    auto look = TemplateList::Load<engine::NodeTemplate>(path);
    if (!look) throw std::runtime_error("no template at this path");
    Kind& kind = _kinds[path];
    kind.path = path;
    kind.look = std::move(look);
    kind.waiting = std::make_unique<Pool<Enemy>>(2, [this, &kind]() -> IPoolable* { return Make(kind); });
    return kind;
}

Enemy* EnemyPool::Make(Kind& kind) {
    engine::Node* ship = kind.look->Instantiate(_holder);
    Enemy* e = Adopt(kind, *ship);
    if (!e) {
        engine::Node::Destroy(ship);
        throw std::runtime_error(kind.look->Source() + ": the template has no Enemy component");
    }
    return e;
}

Enemy* EnemyPool::Adopt(Kind& kind, engine::Node& ship) {
    Enemy* e = ship.GetComponent<Enemy>();
    if (!e) return nullptr;
    e->path = kind.path;
    e->pool = this;
    _ships.push_back(e);
    ship.SetRecycler(this);
    // Every ship of the kind may be waiting at once (a zone that comes round again, minutes into play):
    // the room is made now, beside the making of the ship, not at a push in play.
    kind.waiting->Reserve(kind.made + 1);
    if (kind.made++ == 0) {
        kind.position = ship.LocalPosition();
        kind.rotation = ship.LocalRotation();
        kind.scale = ship.LocalScale();
    }
    return e;
}

void EnemyPool::Prepare(const std::string& path, size_t count) {
    if (count == 0) return;
    Kind& kind = KindOf(path);
    engine::Node* ship = kind.look->Instantiate();
    // A template without an Enemy component is only warmed up; taking it fails later, as it always did.
    const bool enemy = Adopt(kind, *ship) != nullptr;
    ship->SetLocalPosition(glm::vec3(0, 0, 20));
    ship->SetLocalRotation(glm::quat(1, 0, 0, 0));
    engine::Node::Destroy(ship, 0.1f);
    while (enemy && kind.made < count) {
        Enemy* e = Make(kind);
        e->node->SetActive(false);
        kind.waiting->Push(e);
    }
}

Enemy* EnemyPool::Take(const std::string& path) {
    Enemy* e = KindOf(path).waiting->Pop();
    e->node->SetActive(true);

    return e;
}

void EnemyPool::Recycle(engine::Node& node) {
    Enemy* e = node.GetComponent<Enemy>();
    auto it = e ? _kinds.find(e->path) : _kinds.end();
    if (it == _kinds.end()) return;  // not one of ours: left inactive where it is
    Kind& kind = it->second;
    // As the template made it: the game moves, turns and sizes the ship every time it takes one.
    node.SetParent(_holder);
    node.SetLocalPosition(kind.position);
    node.SetLocalRotation(kind.rotation);
    node.SetLocalScale(kind.scale);
    kind.waiting->Push(e);
}

size_t EnemyPool::Waiting(std::string_view path) const {
    auto it = _kinds.find(path);
    return it == _kinds.end() ? 0 : it->second.waiting->Count();
}

size_t EnemyPool::Made(std::string_view path) const {
    auto it = _kinds.find(path);
    return it == _kinds.end() ? 0 : it->second.made;
}

}  // namespace game
