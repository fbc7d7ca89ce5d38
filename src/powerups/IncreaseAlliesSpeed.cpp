/*
 * Raises the allies' firing rate during a run and sets it back to 1 at the end. LevelUp changes
 * increaseSpeed, and SkillStart sends that value to the allies controller. Initialize does more
 * than set this object's fields: it also writes to the allies controller when there is one.
 */
#include "powerups/IncreaseAlliesSpeed.h"

#include "core/Const.h"
#include "core/GameController.h"

namespace game {

IncreaseAlliesSpeed* IncreaseAlliesSpeed::Instance = nullptr;

void IncreaseAlliesSpeed::Awake() {
    PowerUp::Awake();
    Instance = this;
    increaseValue = "+10%";
}

void IncreaseAlliesSpeed::OnDestroy() {
    if (Instance == this) Instance = nullptr;
}

void IncreaseAlliesSpeed::Initialize() {
    increaseSpeed = 2;
    baseCooldown = cooldown = Const::powerUpCooldownShort;
    baseDuration = duration = Const::powerUpDuration;
    requiredPlayerLevel = Const::requieredLevelIncreaseAlliesSpeed;
    imageSprite = "TexturesPack/PowerUps/IncreaseAlliesSpeed";
    // The allies' rate comes back to normal whenever this power-up starts afresh (creation and every
    // reset), also when a reset cut a run short.
    if (GameController* gc = GameController::Instance) gc->alliesController.AlliesSpeedMultiplier(1);
}

void IncreaseAlliesSpeed::LevelUp(bool charge) {
    // Builds on the current value, so it relies on Initialize having set 2: a call at level 0
    // leaves 2, and calls at levels 1 and 2 give about 2.1 and 2.2.
    if (level != 0) increaseSpeed += 0.1f;
    PowerUp::LevelUp(charge);
}

void IncreaseAlliesSpeed::SkillStart() {
    if (GameController* gc = GameController::Instance) gc->alliesController.AlliesSpeedMultiplier(increaseSpeed);
}

void IncreaseAlliesSpeed::SkillEnd() {
    if (GameController* gc = GameController::Instance) gc->alliesController.AlliesSpeedMultiplier(1);
}

void IncreaseAlliesSpeed::RefreshDescription() {
    namePowerUp = "AlliesSpeedName";
    description = "AlliesSpeedDesc";
    // Taking 1 away leaves the gain in percent: a speed of 2 gives 100.
    values[0] = Figure((static_cast<double>(increaseSpeed) - 1) * 100);
}

}  // namespace game
