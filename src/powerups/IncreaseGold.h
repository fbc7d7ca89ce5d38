#pragma once
// More gold: while it runs every kill pays goldMultiplier times its gold (2 at level 1, half a step more
// for every further level).
#include "powerups/PowerUp.h"

namespace game {

class IncreaseGold : public PowerUp {
public:
    static IncreaseGold* Instance;

    void Awake() override;
    void OnDestroy() override;
    void SkillStart() override;
    void SkillEnd() override;
    void LevelUp(bool charge) override;
    void RefreshDescription() override;
    void Initialize() override;
    std::string_view KindName() const override { return "IncreaseGold"; }

    float baseGoldMultiplier = 2;
    float goldMultiplier = 2;
};

}  // namespace game
