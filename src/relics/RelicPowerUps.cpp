/*
 * Leads from a relic's power-up value to the live power-up object and hands out pointers into it,
 * so that relics can change its times in place.
 */
#include "relics/RelicPowerUps.h"

#include "powerups/AlliesDamage.h"
#include "powerups/AutoShooter.h"
#include "powerups/IncreaseAlliesSpeed.h"
#include "powerups/IncreaseCritical.h"
#include "powerups/IncreaseGold.h"
#include "powerups/PlayerDamage.h"

namespace game {

namespace {

PowerUp* Instance(RelicKinds::PowerUp powerUp) {
    switch (powerUp) {
        case RelicKinds::PowerUp::AutoShooter: return AutoShooter::Instance;
        case RelicKinds::PowerUp::AlliesDamage: return AlliesDamage::Instance;
        case RelicKinds::PowerUp::IncreaseAlliesSpeed: return IncreaseAlliesSpeed::Instance;
        case RelicKinds::PowerUp::IncreaseCritical: return IncreaseCritical::Instance;
        case RelicKinds::PowerUp::IncreaseGold: return IncreaseGold::Instance;
        case RelicKinds::PowerUp::PlayerDamage: return PlayerDamage::Instance;
    }
    return nullptr;
}

}  // namespace

RelicPowerUps::Times RelicPowerUps::Find(RelicKinds::PowerUp powerUp) {
    PowerUp* p = Instance(powerUp);
    // A missing power-up gives null pointers and zero base times, which callers must test before
    // writing.
    if (!p) return {};
    // The pointers aim into the power-up itself and are valid only while it exists, so use them at
    // once.
    return Times{&p->cooldown, &p->duration, p->baseCooldown, p->baseDuration};
}

}  // namespace game
