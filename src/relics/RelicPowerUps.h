#pragma once
// Where the cooldown and duration relics find the power-up they change: its current times (which the
// relics write) and its base times (a tenth of which is the relics' step).
#include <cstdint>

#include "relics/RelicKinds.h"

namespace game {

class RelicPowerUps {
public:
    struct Times {
        int32_t* cooldown = nullptr;  // seconds; null when the power-up does not exist
        int32_t* duration = nullptr;
        int32_t baseCooldown = 0;
        int32_t baseDuration = 0;
    };
    static Times Find(RelicKinds::PowerUp powerUp);
};

}  // namespace game
