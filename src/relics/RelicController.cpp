/*
 * Owns the relics in two maps, available and bought, and moves each one across on purchase. The
 * market offer holds plain pointers into the available map, so it must be cleared or redrawn
 * whenever those relics are moved or replaced. Buy checks, moves, charges and redraws before it
 * announces the purchase; Load rebuilds both maps and replays the saved levels free of charge.
 */
#include "relics/RelicController.h"

#include <algorithm>
#include <cmath>

#include "core/GameController.h"
#include "engine/Random.h"
#include "relics/RelicKinds.h"

namespace game {

RelicController::RelicController() { Init(); }

void RelicController::Init() {
    relicsAvailable.clear();
    relicsBought.clear();
    for (int i = 0; i < RelicTypeCount; ++i) {
        const auto type = static_cast<RelicType>(i);
        relicsAvailable[type] = Create(type);
    }
}

std::unique_ptr<Relic> RelicController::Create(RelicType relicType) { return RelicKinds::Create(relicType); }

// Owning 0, 1, 2 or 3 relics gives 1, 2, 5 or 11: for 3, 3 * 1.5^3 = 10.125 is rounded up. The
// minimum of 1 matters only for the first relic, which would otherwise be free.
int32_t RelicController::NewRelicCost(int owned) {
    const float n = static_cast<float>(owned);
    const float price = n * std::pow(1.5f, n);
    return static_cast<int32_t>(std::ceil(std::max(1.0f, price)));
}

int32_t RelicController::GetNewRelicCost() const { return NewRelicCost(static_cast<int>(relicsBought.size())); }

Relic* RelicController::Available(RelicType type) const {
    auto it = relicsAvailable.find(type);
    return it == relicsAvailable.end() ? nullptr : it->second.get();
}

Relic* RelicController::Bought(RelicType type) const {
    auto it = relicsBought.find(type);
    return it == relicsBought.end() ? nullptr : it->second.get();
}

void RelicController::MoveRelic(Relic* relic) {
    auto it = relicsAvailable.find(relic->relicType);
    if (it == relicsAvailable.end() || it->second.get() != relic) return;
    // Only ownership moves; the relic stays at its address, so the caller's pointer is still good
    // for Buy below and for LevelUp in Load.
    relicsBought[relic->relicType] = std::move(it->second);
    relicsAvailable.erase(it);
    relic->Buy();
}

bool RelicController::Buy(Relic* relic) {
    if (!relic) return false;
    // Fixed before MoveRelic, which raises the owned count and with it the price.
    const int32_t price = GetNewRelicCost();
    GameController* gc = GameController::Instance;
    const double relicGold = gc ? gc->RelicGold() : 0;
    if (Available(relic->relicType) != relic || static_cast<double>(price) > relicGold) return false;
    MoveRelic(relic);
    if (relicsToBuy) std::erase(*relicsToBuy, relic);
    if (gc) gc->RelicGold(gc->RelicGold() - price);
    RandomizeRelicsToBuy();
    RelicBoughtAction.Invoke();
    return true;
}

const std::vector<Relic*>& RelicController::GetRelicsToBuy() {
    if (!relicsToBuy) {
        relicsToBuy.emplace();
        RandomizeRelicsToBuy();
    }
    return *relicsToBuy;
}

void RelicController::RefreshRelicsToBuy() {
    if (AvailableRefreshes() <= 0) return;
    AvailableRefreshes(AvailableRefreshes() - 1);
    RandomizeRelicsToBuy();
}

// Draws without replacement: each pick leaves its pool, so no relic is offered twice. With three
// available relics, all of priority 0, the first two slots use up the pool A quota and the third
// falls back to pool A.
void RelicController::RandomizeRelicsToBuy() {
    if (!relicsToBuy) relicsToBuy.emplace();
    relicsToBuy->clear();
    std::vector<Relic*> poolA, poolB;
    for (const auto& [type, relic] : relicsAvailable) (relic->priority == 0 ? poolA : poolB).push_back(relic.get());
    const int slots = std::min(OfferSize, static_cast<int>(relicsAvailable.size()));
    int takenFromA = 0;
    for (int slot = 0; slot < slots; ++slot) {
        std::vector<Relic*>* pool = nullptr;
        if (takenFromA < FromPoolA && !poolA.empty()) {
            pool = &poolA;
            ++takenFromA;
        } else {
            pool = &poolB;
        }
        // Once two plain relics are drawn only power-up relics follow; when those run out too, the offer
        // takes the plain ones that are left rather than leave a slot empty.
        if (pool->empty()) pool = &poolA;
        if (pool->empty()) break;
        const int at = engine::Random::Range(0, static_cast<int>(pool->size()));
        relicsToBuy->push_back((*pool)[static_cast<size_t>(at)]);
        pool->erase(pool->begin() + at);
    }
}

void RelicController::AvailableRefreshes(int32_t value) {
    _availableRefreshes = value;
    RefreshesChangeAction.Invoke(value);
}

std::vector<Relic*> RelicController::GetRelicsBought() const {
    std::vector<Relic*> bought;
    for (const auto& [type, relic] : relicsBought) bought.push_back(relic.get());
    return bought;
}

void RelicController::Restart() {
    for (const auto& [type, relic] : relicsBought) relic->Restart();
}

void RelicController::Load(const std::vector<SavedRelic>& relicsData, const std::vector<RelicType>& savedRelicsToBuy) {
    // The offer points at the relics about to be replaced: it goes with them.
    if (relicsToBuy) relicsToBuy->clear();
    Init();
    for (const SavedRelic& saved : relicsData) {
        Relic* relic = Available(saved.relicType);
        // Skips a type saved twice as well, because the first entry has already moved it out of
        // the available map.
        if (!relic) continue;
        MoveRelic(relic);
        // MoveRelic has applied level 1 through Buy, so only the rest is added; a saved level of 1
        // makes this call do nothing.
        relic->LevelUp(saved.level - 1, false);
    }
    if (!savedRelicsToBuy.empty()) {
        relicsToBuy.emplace();
        // Saved types that are now bought, unknown or repeated are dropped, so the offer can be
        // shorter than the saved list.
        for (RelicType type : savedRelicsToBuy)
            if (Relic* relic = Available(type);
                relic && std::find(relicsToBuy->begin(), relicsToBuy->end(), relic) == relicsToBuy->end())
                relicsToBuy->push_back(relic);
    } else if (relicsToBuy) {
        // Redraws only an offer that existed before; otherwise the first GetRelicsToBuy draws it.
        RandomizeRelicsToBuy();
    }
}

}  // namespace game
