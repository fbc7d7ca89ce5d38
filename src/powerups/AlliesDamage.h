#pragma once
// Stronger allies: while it runs every ally's damage is multiplied by damageMultiplier (2 at level 1,
// half a step more for every further level).
#include "powerups/PowerUp.h"

namespace game {

class AlliesDamage : public PowerUp {
public:
    static AlliesDamage* Instance;

    void Awake() override;
    void OnDestroy() override;
    void SkillStart() override;
    void SkillEnd() override;
    void LevelUp(bool charge) override;
    void RefreshDescription() override;
    void Initialize() override;
    std::string_view KindName() const override { return "AlliesDamage"; }

    float baseDamageMultiplier = 2;
    float damageMultiplier = 2;

protected:
    // Nothing else puts the allies' factor back when a reset cuts a run short.
    void AbandonEffect() override;
};

}  // namespace game
