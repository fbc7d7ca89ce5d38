#pragma once
// Better critical hits: while it runs the player's critical chance and critical damage gain
// critChanceBonus and critDamageBonus. The bonuses added at the start are remembered, so a level bought
// during the run does not change what its end takes away.
#include "powerups/PowerUp.h"

namespace game {

class IncreaseCritical : public PowerUp {
public:
    static IncreaseCritical* Instance;

    void Awake() override;
    void OnDestroy() override;
    void SkillStart() override;
    void SkillEnd() override;
    void LevelUp(bool charge) override;
    void RefreshDescription() override;
    void Initialize() override;
    std::string_view KindName() const override { return "IncreaseCritical"; }

    float baseCritChanceBonus = 0.3f;
    float critChanceBonus = 0.3f;
    float baseCritDamageBonus = 1;
    float critDamageBonus = 1;
    float lastCritChanceBonus = 0;
    float lastCritDamageBonus = 0;
};

}  // namespace game
