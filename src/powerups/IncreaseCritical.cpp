/*
 * Adds to the player's critical chance and critical damage bonuses for a run and subtracts the
 * same amounts at its end. Because it adds instead of setting a value, each SkillStart needs
 * exactly one SkillEnd. The amounts travel between the two in the last bonus fields.
 */
#include "powerups/IncreaseCritical.h"

#include "core/Const.h"
#include "core/GameController.h"
#include "ships/Player.h"

namespace game {

IncreaseCritical* IncreaseCritical::Instance = nullptr;

namespace {
Player* ThePlayer() { return GameController::Instance ? GameController::Instance->player : nullptr; }
}  // namespace

void IncreaseCritical::Awake() {
    valueCount = 2;
    PowerUp::Awake();
    Instance = this;
    increaseValue = "+5%, +25%";
}

void IncreaseCritical::OnDestroy() {
    if (Instance == this) Instance = nullptr;
}

void IncreaseCritical::Initialize() {
    baseCritChanceBonus = critChanceBonus = 0.3f;
    baseCritDamageBonus = critDamageBonus = 1;
    // At zero, an end without an earlier start takes nothing away.
    lastCritChanceBonus = lastCritDamageBonus = 0;
    baseCooldown = cooldown = Const::powerUpCooldownLong;
    baseDuration = duration = Const::powerUpDuration;
    requiredPlayerLevel = Const::requieredLevelIncreaseCritical;
    imageSprite = "TexturesPack/PowerUps/IncreaseCritical";
}

void IncreaseCritical::LevelUp(bool charge) {
    if (level != 0) {
        // Worked out from the base each time, so rounding does not build up. At level 2 the chance
        // becomes 0.3 + 0.1 = 0.4 and the damage 1 + 0.5 = 1.5.
        critChanceBonus = baseCritChanceBonus + 0.05f * static_cast<float>(level);
        critDamageBonus = baseCritDamageBonus + 0.25f * static_cast<float>(level);
    }
    PowerUp::LevelUp(charge);
}

void IncreaseCritical::SkillStart() {
    lastCritChanceBonus = critChanceBonus;
    lastCritDamageBonus = critDamageBonus;
    if (Player* p = ThePlayer()) {
        // Reads the present bonus and writes back the sum, which keeps what was there before the
        // run.
        p->BonusCritChance(p->BonusCritChance() + lastCritChanceBonus);
        p->BonusCritDamage(p->BonusCritDamage() + lastCritDamageBonus);
    }
}

void IncreaseCritical::SkillEnd() {
    if (Player* p = ThePlayer()) {
        p->BonusCritChance(p->BonusCritChance() - lastCritChanceBonus);
        p->BonusCritDamage(p->BonusCritDamage() - lastCritDamageBonus);
    }
}

void IncreaseCritical::RefreshDescription() {
    namePowerUp = "IncreaseCriticalName";
    description = "IncreaseCriticalDesc";
    // Fractions become percentages: a chance bonus of 0.35 is shown as 35.
    values[0] = Figure(static_cast<double>(critChanceBonus) * 100);
    values[1] = Figure(static_cast<double>(critDamageBonus) * 100);
}

}  // namespace game
