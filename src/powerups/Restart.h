#pragma once
// The restart slot: not a timed ability but a power-up place in the panel list, unlocked at ship level
// 200. Its "level up" costs nothing and changes nothing: it asks for the restart window.
#include "engine/Connection.h"
#include "engine/Event.h"
#include "powerups/PowerUp.h"

namespace game {

class Restart : public PowerUp {
public:
    static Restart* Instance;

    // Also follows the player's level purchases, so that the slot's panel unlocks as the ship levels.
    void Awake() override;
    void OnDestroy() override;
    // Invokes RestartRequested; level, state and gold stay as they are.
    void LevelUp(bool charge) override;
    void RefreshDescription() override;
    void RecalculateLevelUpCost() override;
    void Initialize() override;
    std::string_view KindName() const override { return "Restart"; }

    // The restart was asked for (the slot's button): whoever owns the restart window opens it.
    engine::Event<> RestartRequested;

private:
    engine::Connection _playerLevelUp;
};

}  // namespace game
