#pragma once
// The automatic finger: while it runs, the user's next tap starts the player's ship firing on its own 30
// times a second. It is never bought; the shop grants it by the hour and the timed bonus for a few
// seconds. A granted hour (a user run) is timed on the trusted network clock, so it keeps counting while
// the game is paused or closed; a timed-bonus run is timed like any power-up's and pauses with the game.
#include "engine/DateTime.h"
#include "powerups/PowerUp.h"

namespace game {

class AutoFinger : public PowerUp {
public:
    static AutoFinger* Instance;

    void Awake() override;
    void OnDestroy() override;
    // A user run of customDuration seconds (the shop's grant; needs the network time), or a free run
    // that lengthens one already going.
    void Use(bool userExecute, int customDuration) override;
    engine::Task Using() override;
    float ElapsedTime() override;
    void SkillStart() override;
    void SkillEnd() override;
    void LevelUp(bool charge) override;
    void RefreshDescription() override;
    void Initialize() override;
    std::string_view KindName() const override { return "AutoFinger"; }

    // The saved user run: what is left of it when the network time says it has not ended yet is
    // started again.
    void Load(engine::DateTime savedLastUse, int32_t lastDuration);

    bool active = false;
    bool userExecuted = false;

private:
    engine::Task UserRun();
};

}  // namespace game
