#pragma once
// The relics of the game: one object per kind, either still available or bought, and the small market
// that offers at most four of the available ones. A new relic costs what the number already owned
// says; after every purchase, and for every refresh the player spends, the offer is drawn again, at
// most two of it from the plain kinds (pool 0) and the rest from the power-up kinds (pool 1). The
// refreshes are earned one per restart.
//
// The state the save keeps is the bought relics with their levels, the kinds on offer in order and the
// refresh count; Load replays the bought relics free, so their effects are applied once more on top of
// a reset run.
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <vector>

#include "engine/Event.h"
#include "relics/Relic.h"

namespace game {

class RelicController {
public:
    static constexpr int OfferSize = 4;
    // How many of an offer come from pool 0 before pool 1 takes over.
    static constexpr int FromPoolA = 2;

    // One bought relic as a save keeps it.
    struct SavedRelic {
        RelicType relicType = RelicType::tapDamage;
        int32_t level = 1;
    };

    // Every kind available, no offer yet, no refresh. The power-ups must exist (see RelicKinds).
    RelicController();

    std::map<RelicType, std::unique_ptr<Relic>> relicsAvailable;
    std::map<RelicType, std::unique_ptr<Relic>> relicsBought;
    // The offer: relics of relicsAvailable, distinct, in the order drawn; none until first needed.
    std::optional<std::vector<Relic*>> relicsToBuy;
    engine::Event<int> RefreshesChangeAction;
    engine::Event<> RelicBoughtAction;

    // All 22 kinds made afresh and available; the offer and the refreshes stay.
    void Init();
    static std::unique_ptr<Relic> Create(RelicType relicType);
    // ceil(max(1, n × 1.5^n)) for n relics owned, in single precision.
    int32_t GetNewRelicCost() const;
    static int32_t NewRelicCost(int owned);
    // Into the bought relics, out of the available ones, then the relic's own Buy (one level of effect).
    void MoveRelic(Relic* relic);
    // Buys an offered relic for the price of a new one: false, changing nothing, when its kind is
    // already bought or the relic gold falls short. A purchase draws a new offer and spends no refresh.
    bool Buy(Relic* relic);
    // The offer, drawn first when there is none yet.
    const std::vector<Relic*>& GetRelicsToBuy();
    // Spends one refresh on a new offer; nothing without a refresh.
    void RefreshRelicsToBuy();
    void RandomizeRelicsToBuy();
    int32_t AvailableRefreshes() const { return _availableRefreshes; }
    void AvailableRefreshes(int32_t value);
    std::vector<Relic*> GetRelicsBought() const;
    // After a restart has reset the run: every bought relic applies its whole effect again.
    void Restart();
    // Rebuilds the relics from a save: all made afresh, the saved ones bought again at their levels
    // free of charge, and the saved offer (when it names any kind) in its order.
    void Load(const std::vector<SavedRelic>& relicsData, const std::vector<RelicType>& savedRelicsToBuy);

    Relic* Available(RelicType type) const;
    Relic* Bought(RelicType type) const;

private:
    int32_t _availableRefreshes = 0;
};

}  // namespace game
