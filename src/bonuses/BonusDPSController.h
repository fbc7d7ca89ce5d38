#pragma once
// The DPS bonus: four hours of 20 % more damage for the player's ship and every ally, offered on the
// reward panel. Its start is kept on the device clock and saved, so it runs out by the clock while the
// game is closed; the HUD counts the time left down.
#include "engine/Connection.h"
#include "engine/DateTime.h"

namespace game {

class GameController;

class BonusDPSController {
public:
    static constexpr int DurationSeconds = 4 * 3600;

    // The controller whose factor, refresh tick and HUD it drives; the HUD shows the idle text.
    explicit BonusDPSController(GameController& gc);

    engine::DateTime LastActivation() const { return _lastActivation; }
    // Stores the start (a loaded game's) and brings the factor and the HUD in line.
    void LastActivation(engine::DateTime value);
    // Seconds left of the four hours on the device clock: negative once over, and for no start at all.
    int RemainingSeconds() const;
    // Opens the offer on the reward panel; a watched video (or yes, on the desktop) starts the bonus.
    void Activate();
    // Starts the four hours now (the offer's yes).
    void Start();
    // Applies or ends the factor by the time left, and redraws the HUD's timer.
    void Refresh();

    bool isActive = false;

private:
    GameController& _gc;
    engine::DateTime _lastActivation = engine::DateTime::MinValue();
    engine::Connection _tick;  // on the refresh list while active
};

}  // namespace game
