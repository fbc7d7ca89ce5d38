/*
 * Fires the drone's shots for as long as its run lasts. SkillTick launches a shot, starts
 * ApplyDamage to deal the damage once the shot has flown, and returns the wait until the next
 * tick. SkillStart shows the drone and ties StopParticle to two events through the connection
 * members, which SkillEnd empties again. Start has to come before a run for its shots to be heard,
 * as it fetches the sound.
 */
#include "powerups/AutoShooter.h"

#include "core/Const.h"
#include "core/Enemy.h"
#include "engine/ParticleSystem.h"
#include "core/GameController.h"
#include "presentation/SoundController.h"
#include "ships/Player.h"
#include "ships/ShotParticleController.h"

namespace game {

AutoShooter* AutoShooter::Instance = nullptr;

void AutoShooter::Awake() {
    // RefreshDescription fills two values, the shot rate and the damage.
    valueCount = 2;
    PowerUp::Awake();
    Instance = this;
    increaseValue = "+20%";
}

void AutoShooter::Start() {
    _gameController = GameController::Instance;
    _soundController = SoundController::Instance;
    if (_gameController && _gameController->player) _audioShot = _gameController->player->audioShot;
}

void AutoShooter::OnDestroy() {
    _enemyDestroyed = {};
    _preBoss = {};
    if (Instance == this) Instance = nullptr;
}

void AutoShooter::Initialize() {
    shotsPerSecond = 10;
    damageMultiplier = 1;
    baseCooldown = cooldown = Const::powerUpCooldownShort;
    baseDuration = duration = Const::powerUpDuration;
    requiredPlayerLevel = Const::requieredLevelAutoShooter;
    imageSprite = "TexturesPack/PowerUps/AutoShooter";
}

void AutoShooter::LevelUp(bool charge) {
    // Adds to the current value instead of working it out from the level: a call at level 0 leaves
    // 1, and the next two give 1.2 and 1.4. Initialize has to put it back to 1 before levels are
    // counted afresh.
    if (level != 0) damageMultiplier += 0.2;
    PowerUp::LevelUp(charge);
}

float AutoShooter::SkillTick() {
    // Falls back to the shared instance when Start found no controller or has not run.
    GameController* gc = _gameController ? _gameController : GameController::Instance;
    if (gc && gc->enemy() && gc->damageEnabled) {
        if (shotParticle) shotParticle->Shoot();
        ++shotsFired;
        if (_soundController && !_audioShot.empty()) _soundController->PlaySound(_audioShot, 0.7f);
        if (node) node->StartTask(ApplyDamage());
    }
    // Ten shots a second give a wait of 0.1 seconds. It is returned without a target too, so the
    // ticking goes on; shotsPerSecond must stay above 0.
    return 1.0f / static_cast<float>(shotsPerSecond);
}

engine::Task AutoShooter::ApplyDamage() {
    co_await engine::WaitForSeconds{shotParticle ? shotParticle->hitTime : 0.0f};
    // Looked up again after the wait, since the controller or the player may have gone meanwhile.
    // The damage is therefore the player's at the moment of impact, not of firing.
    GameController* gc = GameController::Instance;
    if (!gc || !gc->player) co_return;
    const double damage = gc->player->damage * damageMultiplier;
    gc->Shoot(damage, true, false);
    gc->player->damageAcumulated += damage;
}

void AutoShooter::StopParticle() {
    if (shotParticle) shotParticle->Stop();
}

void AutoShooter::SkillStart() {
    if (drone) {
        drone->SetActive(true);
        if (auto* body = drone->GetComponent<engine::ParticleSystem>()) body->Play();
    }
    _enemyDestroyed = Enemy::OnDestroy.Subscribe(this, &AutoShooter::StopParticle);
    if (GameController* gc = GameController::Instance) _preBoss = gc->PreBossStageAction.Subscribe(this, &AutoShooter::StopParticle);
}

void AutoShooter::SkillEnd() {
    _enemyDestroyed = {};
    _preBoss = {};
    // The drone leaves with the run: we have no exit animation to wait for, so it goes at once.
    if (drone) {
        if (auto* body = drone->GetComponent<engine::ParticleSystem>()) body->Stop();
        drone->SetActive(false);
    }
}

void AutoShooter::AbandonEffect() {
    // SkillEnd alone does not stop a shot in flight, so a run cut short does it here.
    StopParticle();
    SkillEnd();
}

void AutoShooter::RefreshDescription() {
    namePowerUp = "AutoshooterName";
    description = "AutoshooterDesc";
    values[0] = std::to_string(shotsPerSecond);
    // The whole share of the tap damage, not the gain: 1.2 gives 120.
    values[1] = Figure(damageMultiplier * 100);
}

}  // namespace game
