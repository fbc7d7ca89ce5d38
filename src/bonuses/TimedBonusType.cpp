/*
 * Maps each reward kind to its name with a switch that has no default, so other values drop out to
 * the final return. The views point at string literals and stay valid for the whole run.
 */
#include "bonuses/TimedBonusType.h"

namespace game {

std::string_view TimedBonusTypeName(TimedBonusType type) {
    switch (type) {
        case TimedBonusType::Gold: return "Gold";
        case TimedBonusType::AutoShooter: return "AutoShooter";
        case TimedBonusType::AlliesDamage: return "AlliesDamage";
        case TimedBonusType::AlliesSpeed: return "AlliesSpeed";
        case TimedBonusType::Critical: return "Critical";
        case TimedBonusType::PlayerDamage: return "PlayerDamage";
        case TimedBonusType::IncreaseGold: return "IncreaseGold";
        case TimedBonusType::Autofinger: return "Autofinger";
        case TimedBonusType::Diamond: return "Diamond";
        case TimedBonusType::dpsExtra: return "dpsExtra";
    }
    // Reached by a number cast from outside 0 to 9.
    return {};
}

}  // namespace game
