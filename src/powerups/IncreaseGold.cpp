/*
 * Raises the gold multiplier during a run. SkillStart writes goldMultiplier into the game
 * controller's powerUpGoldMultiplier, and SkillEnd sets that field to 1 whatever it held before.
 * Without a controller both do nothing.
 */
#include "powerups/IncreaseGold.h"

#include "core/Const.h"
#include "core/GameController.h"

namespace game {

IncreaseGold* IncreaseGold::Instance = nullptr;

void IncreaseGold::Awake() {
    PowerUp::Awake();
    Instance = this;
    increaseValue = "+50%";
}

void IncreaseGold::OnDestroy() {
    if (Instance == this) Instance = nullptr;
}

void IncreaseGold::Initialize() {
    baseGoldMultiplier = 2;
    goldMultiplier = 2;
    baseCooldown = cooldown = Const::powerUpCooldownMedium;
    baseDuration = duration = Const::powerUpDuration;
    requiredPlayerLevel = Const::requieredLevelIncreaseGold;
    imageSprite = "TexturesPack/PowerUps/IncreaseGold";
}

void IncreaseGold::LevelUp(bool charge) {
    // Counts from the level before the base call: 0 keeps 2, 1 gives 2.5 and 4 gives 4.
    if (level != 0) goldMultiplier = baseGoldMultiplier + 0.5f * static_cast<float>(level);
    PowerUp::LevelUp(charge);
}

void IncreaseGold::SkillStart() {
    if (GameController* gc = GameController::Instance) gc->powerUpGoldMultiplier = goldMultiplier;
}

void IncreaseGold::SkillEnd() {
    if (GameController* gc = GameController::Instance) gc->powerUpGoldMultiplier = 1;
}

void IncreaseGold::RefreshDescription() {
    namePowerUp = "IncreaseGoldName";
    description = "IncreaseGoldDesc";
    // Only the gain is shown: a multiplier of 2.5 gives 150.
    values[0] = Figure((static_cast<double>(goldMultiplier) - 1) * 100);
}

}  // namespace game
