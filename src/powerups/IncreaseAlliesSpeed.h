#pragma once
// Faster allies: while it runs every ally fires increaseSpeed times as often (2 at level 1, a tenth more
// for every further level).
#include "powerups/PowerUp.h"

namespace game {

class IncreaseAlliesSpeed : public PowerUp {
public:
    static IncreaseAlliesSpeed* Instance;

    void Awake() override;
    void OnDestroy() override;
    void SkillStart() override;
    void SkillEnd() override;
    void LevelUp(bool charge) override;
    void RefreshDescription() override;
    void Initialize() override;
    std::string_view KindName() const override { return "IncreaseAlliesSpeed"; }

    float increaseSpeed = 2;
};

}  // namespace game
