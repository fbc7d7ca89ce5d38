/*
 * Implements the shared pricing, levelling and refresh steps of relics. Every price comes from
 * LevelPrice, which reads the current level, so sums and the stored cost are valid only for that
 * level. Kinds supply Apply, which LevelUp, Buy and Restart call with the levels to add.
 */
#include "relics/Relic.h"

#include <cmath>

#include "core/GameController.h"

namespace game {

Relic::Relic(RelicType type) : relicType(type) {}

double Relic::LevelPrice(int offset) const {
    // The level is taken in single precision, as the prices were first tuned; the power in double.
    const float base = static_cast<float>(offset) + (static_cast<float>(level) + z);
    return std::ceil(static_cast<double>(x) * std::pow(static_cast<double>(base), static_cast<double>(y)));
}

double Relic::SumLevelCost(int levels) const {
    double sum = 0;
    for (int i = 0; i < levels; ++i) sum += LevelPrice(i);
    return sum;
}

// Counts until the gold goes negative; the purchase that overdraws is the one not counted. With
// the default figures at level 1 the prices are 1, 2, 3, so 3 gold leaves 2, 0, -3 and returns 2.
int Relic::MaxLevelUp(double relicGold) const {
    int n = -1;
    double rest = relicGold;
    while (rest >= 0 && n < MaxLevelsCounted) {
        ++n;
        rest -= LevelPrice(n);
    }
    return n;
}

void Relic::LevelUp(int amount, bool charge) {
    if (maxLevel != 0 && level + amount > maxLevel) amount = maxLevel - level;
    if (amount <= 0) return;
    // Taken before the level rises, since afterwards the same call would price later levels.
    const double price = SumLevelCost(amount);
    level += amount;
    cost = SumLevelCost(1);
    if (charge && GameController::Instance) GameController::Instance->RelicGold(GameController::Instance->RelicGold() - price);
    Refresh();
    Apply(amount);
    RefreshDescription();
}

void Relic::Buy() {
    cost = SumLevelCost(1);
    Apply(1);
}

void Relic::RefreshDescription() {}

void Relic::Restart() { Apply(level); }

std::string Relic::PercentString(int levels) const {
    const float percent = value * static_cast<float>(levels) * 100.0f;
    return std::to_string(std::lround(percent));
}

std::string Relic::IncreaseValueString(int levels) const { return PercentString(levels) + "%"; }

std::string Relic::Image() const { return std::string(ImagePrefix) + std::string(RelicTypeName(relicType)); }

void Relic::Refresh() {
    RefreshDescription();
    RefreshUI.Invoke();
}

}  // namespace game
