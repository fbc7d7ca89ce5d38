#pragma once
// Stronger taps: while it runs the player's tap damage is multiplied by (damageMultiplier + 1), that is
// 2 at level 1 and half a step more for every further level.
#include "powerups/PowerUp.h"

namespace game {

class PlayerDamage : public PowerUp {
public:
    static PlayerDamage* Instance;

    void Awake() override;
    void OnDestroy() override;
    void SkillStart() override;
    void SkillEnd() override;
    void LevelUp(bool charge) override;
    void RefreshDescription() override;
    void Initialize() override;
    std::string_view KindName() const override { return "PlayerDamage"; }

    float baseDamageMultiplier = 1;
    float damageMultiplier = 1;
};

}  // namespace game
