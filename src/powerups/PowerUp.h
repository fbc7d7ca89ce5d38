#pragma once
// Base of the timed active abilities. A power-up is bought and levelled with gold once the player's ship
// has its required level, then started from its HUD button: it runs for `duration` seconds and cannot be
// started again until `cooldown` seconds after that start. The timed bonus can also run one for a while,
// bought or not. This class holds the level and its price, the times, the state machine and its two
// tasks; each kind supplies the effect and registers itself in its own class-wide Instance.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "core/SaveData.h"
#include "engine/DateTime.h"
#include "engine/Event.h"
#include "engine/Node.h"
#include "engine/Stopwatch.h"
#include "engine/Task.h"

namespace game {

class GameController;

class PowerUp : public engine::Component {
public:
    enum class StateName : int32_t { Unavailable = 0, Ready = 1, Using = 2, CoolDown = 3 };
    static std::string_view StateText(StateName state);

    // The creation step, run once the game controller and the player's ship exist.
    virtual void Awake();
    // A start: by the user (userExecute; a run of `duration` from now, timing the cooldown too) or a free
    // run of customDuration seconds (the timed bonus), which lengthens a run already going.
    virtual void Use(bool userExecute, int customDuration);
    // The effect task: started on the game controller's node, so it outlives a hidden button.
    virtual engine::Task Using();
    // How long the effect task waits between checks; called before every wait.
    virtual float SkillTick();
    virtual void SkillStart();
    virtual void SkillEnd();
    // Sets the name and description words and the figures for the description's slots.
    virtual void RefreshDescription() = 0;
    // The saved level (replayed as free purchases) and last user start (SavePowerUp, with the save).
    virtual void Load(const SavePowerUp& savePowerUp);
    // One more level; with charge the price is taken from the gold (the caller compared it first).
    virtual void LevelUp(bool charge);
    virtual void RecalculateLevelUpCost();
    // Seconds of the current run while Using, else seconds since the last user start.
    virtual float ElapsedTime();
    // The kind's start values: effect figures, cooldown, duration, required level.
    virtual void Initialize() = 0;
    // The class name, which the console and the icons use.
    virtual std::string_view KindName() const = 0;

    // Milliseconds of cooldown left (negative once it has passed).
    int64_t RemainingCooldown() const;
    void Refresh();
    engine::Task CoolDown();
    // Back to the start values, stopping both tasks without the effect's end step (a restart or a load).
    void Reset(bool restarting);
    // The application went to the background (true) or came back: the running time of an effect stops
    // meanwhile, a cooldown runs on.
    void OnApplicationPause(bool paused);
    bool CoolDownRunning() const { return _coolDownTask.IsRunning(); }
    bool UsingRunning() const { return _usingTask.IsRunning(); }

    // The power-ups a game reset puts back to their start, in the order it does so (the automatic
    // finger is not among them: a running one carries on through a restart). Those not created are
    // skipped.
    static std::vector<PowerUp*> ResettablePowerUps();
    static void ResetAll(bool restarting);

    StateName state = StateName::Unavailable;
    std::string namePowerUp;
    int32_t level = 0;
    int32_t requiredPlayerLevel = 0;
    std::string description;
    std::vector<std::string> values;
    int32_t valueCount = 1;
    std::string increaseValue;
    double levelUpCost = 0;
    int32_t baseCooldown = 0;
    int32_t cooldown = 0;
    int32_t baseDuration = 0;
    int32_t duration = 0;
    int32_t currentDuration = 0;
    std::string imageSprite;
    engine::DateTime lastUse = engine::DateTime::MinValue();
    engine::Stopwatch stopwatch;
    engine::Event<> RefreshUI;

protected:
    // A figure of the description: rounded, no decimals.
    static std::string Figure(double value);
    // A reset stopped a running effect: kinds whose effect nothing else clears undo it here.
    virtual void AbandonEffect() {}
    // The node the effect task runs on: the game controller's, else this power-up's own.
    engine::Node* EffectHost() const;
    void StartCoolDown();

    engine::TaskHandle _coolDownTask;
    engine::TaskHandle _usingTask;
};

}  // namespace game
