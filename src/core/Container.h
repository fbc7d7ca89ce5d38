#pragma once
// One place where an enemy can stand. The game alternates between two: one holds the current enemy,
// the other the next one.
namespace engine {
class Node;
}

namespace game {

class Enemy;

struct Container {
    engine::Node* container = nullptr;
    Enemy* enemy = nullptr;
    int direction = 0;  // -1, 0 or +1: the sideways step of this place relative to the one before
};

}  // namespace game
