#pragma once
// A permanent upgrade bought with relic gold. It is bought once, at level 1, and then gains levels;
// its effect survives restarts. The base class holds what every kind shares: the level, the price of
// the next levels (a formula of the level and three cost figures of the kind) and the order in which a
// purchase charges, levels and refreshes. Each kind applies its effect to one figure of the run
// (RelicKinds.h): incrementally as levels are bought, and in full again after a restart has reset the
// run, so the effects never pile up over restarts.
#include <cstdint>
#include <string>

#include "engine/Event.h"
#include "relics/RelicType.h"

namespace game {

class Relic {
public:
    virtual ~Relic() = default;
    Relic(const Relic&) = delete;
    Relic& operator=(const Relic&) = delete;

    // Where the pictures are found: the prefix, then the kind's enumerator name.
    static constexpr std::string_view ImagePrefix = "TexturesPack/Relics/";

    std::string name;         // word of the display name (set by RefreshDescription)
    std::string description;  // word of the description, with one value slot for valueString
    std::string valueString;  // the current effect as text: "30" for +30 %
    RelicType relicType = RelicType::tapDamage;
    double cost = 1;          // price of the next single level; SumLevelCost(1) from the purchase on
    int32_t level = 1;
    float value = 0;          // effect per level
    int32_t maxLevel = 0;     // 0: no limit
    int32_t priority = 0;     // the market pool: 0 or 1
    // After every level change; the relic's level-up panel follows it.
    engine::Event<> RefreshUI;

    // Buys `amount` levels (lowered to what the limit leaves), charging relic gold when `charge` is set
    // (the caller has compared the price with the relic gold; the loader replays levels free), then
    // applies their effect.
    virtual void LevelUp(int amount, bool charge);
    // The purchase of the relic itself: the price of its next level, and one level of effect.
    virtual void Buy();
    virtual void RefreshDescription();
    // The effect that `levels` more levels add, as the level-up buttons show it ("10%").
    virtual std::string IncreaseValueString(int levels) const;
    // After a restart has reset the run: the whole effect of the current level, once.
    virtual void Restart();

    // The picture's sprite path ("TexturesPack/Relics/tapDamage").
    std::string Image() const;
    // RefreshDescription, then the panel.
    void Refresh();
    // The price of the next `levels` levels together; 0 for none.
    double SumLevelCost(int levels) const;
    // How many consecutive next levels relicGold pays for (0 when not even one, -1 for a negative
    // amount), ignoring the limit; never more than MaxLevelsCounted, so an absurd amount cannot stall
    // the game.
    int MaxLevelUp(double relicGold) const;
    static constexpr int MaxLevelsCounted = 100000;

    float X() const { return x; }
    float Y() const { return y; }
    float Z() const { return z; }

protected:
    explicit Relic(RelicType type);
    // The kind's effect of `levels` levels on its target (negative never happens).
    virtual void Apply(int levels) = 0;
    // The rounded percentage of value × levels, the common text of the kinds.
    std::string PercentString(int levels) const;

    float x = 0.5f;
    float y = 1.5f;
    float z = 0;

private:
    double LevelPrice(int offset) const;
};

}  // namespace game
