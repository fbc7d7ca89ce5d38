#include "relics/RelicPowerUps.h"

namespace game {

RelicPowerUps::Times RelicPowerUps::Find(RelicKinds::PowerUp) { return {}; }

}  // namespace game
