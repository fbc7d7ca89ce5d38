#pragma once
// A power-up's quick-use button on the HUD: hidden until the power-up can run, then its icon with a
// ring that fills while the effect runs and empties through the cooldown, the seconds left under it,
// and a glow that pulses while it runs. Redrawn on the game controller's 0.1 s refresh.
#include <string>
#include <vector>

#include "engine/Connection.h"
#include "engine/Widget.h"

namespace engine {
class WidgetButton;
class WidgetImage;
class WidgetText;
}  // namespace engine

namespace game {

class PowerUp;

class UIPowerUpButton {
public:
    // Binds to a slot with "useButton" (holding "image"), "coolDownSlider", "coolDownText" and "glow".
    // Throws std::runtime_error naming the source and the widget when one is missing.
    UIPowerUpButton(engine::Widget& slot, PowerUp* powerUp, const std::string& sourceName);
    ~UIPowerUpButton();
    UIPowerUpButton(const UIPowerUpButton&) = delete;
    UIPowerUpButton& operator=(const UIPowerUpButton&) = delete;

    // Follows the refresh list, dims the glow and shows the icon.
    void Start();
    void Refresh();
    void RefreshTimer();
    // The button: a user start.
    void Use();

    engine::WidgetImage* image = nullptr;
    engine::WidgetButton* useButton = nullptr;
    engine::WidgetImage* coolDownSlider = nullptr;
    engine::WidgetText* coolDownText = nullptr;
    engine::WidgetImage* glow = nullptr;
    // Added to the glow's colour at every refresh while the effect runs.
    engine::Color glowColor{0, 0, 0, 1};
    PowerUp* powerUp = nullptr;

    engine::Widget& Slot() const { return *_slot; }

private:
    engine::Widget* _slot;
    std::vector<engine::Connection> _connections;
};

}  // namespace game
