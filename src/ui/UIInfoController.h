#pragma once
// Floating combat text: damage numbers, gold and pre-relic gold rising from the enemy. The game logic
// hands each amount here; the window animates them.
#include <cstdint>
#include <string>
#include <vector>

#include "engine/Node.h"

namespace game {

class UIInfoController : public engine::Component {
public:
    enum class Kind { Damage, CriticalDamage, Gold, PreRelicGold, RelicGold, Diamond };
    struct Shown {
        Kind kind;
        double amount;
        float scale;
    };

    void ShowDamage(double damage, bool isCritical);
    void ShowGold(double gold, float scale);
    void ShowPreRelicGold(double amount);

    // The most recent texts, newest last (bounded), for the front end and the console.
    const std::vector<Shown>& Recent() const { return _recent; }
    uint64_t ShownCount() const { return _shown; }

private:
    void Add(Kind kind, double amount, float scale);
    std::vector<Shown> _recent;
    uint64_t _shown = 0;
};

}  // namespace game
