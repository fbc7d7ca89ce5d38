/*
 * Turns the level into a tap damage factor, hands it to the player's ship when a run starts and
 * puts the ship back to 1 when the run ends.
 */
#include "powerups/PlayerDamage.h"

#include "core/Const.h"
#include "core/GameController.h"
#include "ships/Player.h"

namespace game {

PlayerDamage* PlayerDamage::Instance = nullptr;

namespace {
Player* ThePlayer() { return GameController::Instance ? GameController::Instance->player : nullptr; }
}  // namespace

void PlayerDamage::Awake() {
    PowerUp::Awake();
    Instance = this;
    increaseValue = "+50%";
}

void PlayerDamage::OnDestroy() {
    if (Instance == this) Instance = nullptr;
}

void PlayerDamage::Initialize() {
    baseDamageMultiplier = 1;
    damageMultiplier = 1;
    baseCooldown = cooldown = Const::powerUpCooldownMedium;
    baseDuration = duration = Const::powerUpDuration;
    requiredPlayerLevel = Const::requieredLevelPlayerDamage;
    imageSprite = "TexturesPack/PowerUps/PlayerDamage";
}

void PlayerDamage::LevelUp(bool charge) {
    // Must run before the base call, which raises level: the old level counts the half steps.
    // Buying level 2 sees level 1 and stores 1.5, so SkillStart passes 2.5; buying level 1 keeps 1
    // and passes 2.
    if (level != 0) damageMultiplier = baseDamageMultiplier + 0.5f * static_cast<float>(level);
    PowerUp::LevelUp(charge);
}

void PlayerDamage::SkillStart() {
    if (Player* p = ThePlayer()) p->DamagePowerUpMultiplier(damageMultiplier + 1);
}

void PlayerDamage::SkillEnd() {
    if (Player* p = ThePlayer()) p->DamagePowerUpMultiplier(1);
}

void PlayerDamage::RefreshDescription() {
    namePowerUp = "PlayerDamageName";
    description = "PlayerDamageDesc";
    values[0] = Figure(static_cast<double>(damageMultiplier) * 100);
}

}  // namespace game
