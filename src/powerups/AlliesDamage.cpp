/*
 * Multiplies the allies' damage during a run and puts the factor back to 1 afterwards. LevelUp
 * works out the factor, SkillStart hands it to the allies controller, and SkillEnd and
 * AbandonEffect both undo it.
 */
#include "powerups/AlliesDamage.h"

#include "core/Const.h"
#include "core/GameController.h"

namespace game {

AlliesDamage* AlliesDamage::Instance = nullptr;

void AlliesDamage::Awake() {
    PowerUp::Awake();
    Instance = this;
    increaseValue = "+50%";
}

void AlliesDamage::OnDestroy() {
    if (Instance == this) Instance = nullptr;
}

void AlliesDamage::Initialize() {
    baseDamageMultiplier = 2;
    damageMultiplier = 2;
    baseCooldown = cooldown = Const::powerUpCooldownLong;
    baseDuration = duration = Const::powerUpDuration;
    requiredPlayerLevel = Const::requieredLevelAlliesDamage;
    imageSprite = "TexturesPack/PowerUps/AlliesDamage";
}

void AlliesDamage::LevelUp(bool charge) {
    // Uses the level held before the base call: at 0 the factor stays 2, at 1 it becomes 2.5, at 3
    // it becomes 3.5.
    if (level != 0) damageMultiplier = baseDamageMultiplier + 0.5f * static_cast<float>(level);
    PowerUp::LevelUp(charge);
}

void AlliesDamage::SkillStart() {
    if (GameController* gc = GameController::Instance) gc->alliesController.DamagePowerUpMultiplier(damageMultiplier);
}

void AlliesDamage::SkillEnd() {
    if (GameController* gc = GameController::Instance) gc->alliesController.DamagePowerUpMultiplier(1);
}

void AlliesDamage::AbandonEffect() { SkillEnd(); }

void AlliesDamage::RefreshDescription() {
    namePowerUp = "AlliesDamageName";
    description = "AlliesDamageDesc";
    // The gain over normal damage in percent: a factor of 2.5 gives 150.
    values[0] = Figure((static_cast<double>(damageMultiplier) - 1) * 100);
}

}  // namespace game
