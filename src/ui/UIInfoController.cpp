#include "ui/UIInfoController.h"

namespace game {

namespace {
constexpr size_t RecentLimit = 64;
}

void UIInfoController::ShowDamage(double damage, bool isCritical) {
    Add(isCritical ? Kind::CriticalDamage : Kind::Damage, damage, 1.0f);
}

void UIInfoController::ShowGold(double gold, float scale) { Add(Kind::Gold, gold, scale); }

void UIInfoController::ShowPreRelicGold(double amount) { Add(Kind::PreRelicGold, amount, 1.0f); }

void UIInfoController::Add(Kind kind, double amount, float scale) {
    if (_recent.capacity() < RecentLimit) _recent.reserve(RecentLimit);
    if (_recent.size() == RecentLimit) _recent.erase(_recent.begin());
    _recent.push_back({kind, amount, scale});
    ++_shown;
}

}  // namespace game
