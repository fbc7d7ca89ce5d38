#pragma once
// The drone: while it runs a drone beside the player's ship fires at the enemy shotsPerSecond times a
// second, each shot hitting for the player's tap damage times damageMultiplier (never critical). It
// fires only while there is an enemy to take damage; the run time goes on regardless.
#include <string>

#include "engine/Connection.h"
#include "engine/Task.h"
#include "powerups/PowerUp.h"

namespace game {

class GameController;
class ShotParticleController;
class SoundController;

class AutoShooter : public PowerUp {
public:
    static AutoShooter* Instance;

    void Awake() override;
    // Once every scene object exists: takes the game controller, the sound controller and the player's
    // shot sound.
    void Start();
    void OnDestroy() override;
    float SkillTick() override;
    void SkillStart() override;
    void SkillEnd() override;
    void LevelUp(bool charge) override;
    void RefreshDescription() override;
    void Initialize() override;
    std::string_view KindName() const override { return "AutoShooter"; }

    // Stops the drone's shot in flight (the enemy it aimed at is gone).
    void StopParticle();
    engine::Task ApplyDamage();

    int32_t shotsPerSecond = 10;
    double damageMultiplier = 1;
    engine::Node* drone = nullptr;
    ShotParticleController* shotParticle = nullptr;
    // Shots the drone has fired (the look of the drone and the tests follow it).
    uint64_t shotsFired = 0;

protected:
    // A reset cutting a run short sends the drone away too.
    void AbandonEffect() override;

private:
    GameController* _gameController = nullptr;
    SoundController* _soundController = nullptr;
    std::string _audioShot;
    engine::Connection _enemyDestroyed;
    engine::Connection _preBoss;
};

}  // namespace game
