/*
 * Keeps a slot whose purchase only raises an event. The base Awake and Reset still run for it, and
 * the price override keeps the cost at 0 whenever they recalculate it.
 */
#include "powerups/Restart.h"

#include "core/Const.h"
#include "core/GameController.h"
#include "ships/Player.h"

namespace game {

Restart* Restart::Instance = nullptr;

void Restart::Awake() {
    Initialize();
    PowerUp::Awake();
    // The controller and its player must already exist here, or the slot does not follow level
    // purchases.
    if (GameController* gc = GameController::Instance; gc && gc->player)
        _playerLevelUp = gc->player->LevelUpAction.Subscribe(this, &Restart::Refresh);
    Instance = this;
}

void Restart::OnDestroy() {
    _playerLevelUp = {};
    if (Instance == this) Instance = nullptr;
}

void Restart::Initialize() {
    requiredPlayerLevel = Const::requieredLevelRestart;
    baseCooldown = cooldown = 0;
    baseDuration = duration = 0;
    imageSprite = "TexturesPack/PowerUps/Restart";
}

void Restart::RecalculateLevelUpCost() { levelUpCost = 0; }

void Restart::LevelUp(bool) { RestartRequested.Invoke(); }

void Restart::RefreshDescription() {
    namePowerUp = "RestartName";
    description = "RestartDesc";
}

}  // namespace game
