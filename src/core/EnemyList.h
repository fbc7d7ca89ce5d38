#pragma once
// One list of the enemy roster: resource paths of enemy ship templates ("Enemy/<group>/<model>"). List 0
// holds the extra-gold ships; every later list is a zone whose element 0 is the boss.
#include <string>
#include <vector>

#include "engine/Record.h"

namespace game {

struct EnemyList {
    std::vector<std::string> list;

    bool operator==(const EnemyList&) const = default;
};
SW_RECORD_DECLARE(EnemyList)

}  // namespace game
