#pragma once
// The restart slot's row in the ship tab, built from the power-up row's layout without its level, price
// and gain: locked until the ship reaches level 200, then its button asks for the restart window. In a
// game never restarted it carries the "new" marker from that moment until the first restart.
#include <string>
#include <vector>

#include "engine/Connection.h"
#include "ui/UIShip.h"

namespace engine {
class Widget;
class WidgetButton;
class WidgetImage;
}  // namespace engine

namespace game {

class BaseMessage;
class Restart;

class UIRestartButton {
public:
    // Throws std::runtime_error naming the source and the widget when one is missing.
    UIRestartButton(engine::Widget& panel, game::Restart* powerUp, const std::string& sourceName);
    ~UIRestartButton();
    UIRestartButton(const UIRestartButton&) = delete;
    UIRestartButton& operator=(const UIRestartButton&) = delete;

    void Start();
    // The button: the restart power-up's level-up, which asks for the restart window (its
    // RestartRequested list).
    void LevelUp();
    void Refresh();
    bool Restart(BaseMessage* message);

    UIShip::Label nameText, descriptionText, unlockLevelText, buttonText;
    engine::WidgetImage* image = nullptr;
    engine::WidgetImage* background = nullptr;
    engine::Widget* imageNew = nullptr;
    engine::WidgetButton* levelUpButton = nullptr;
    game::Restart* powerUp = nullptr;

    engine::Widget& Panel() const { return *_panel; }

private:
    engine::Widget* _panel;
    std::vector<engine::Connection> _buttons;
    std::vector<engine::Connection> _followed;
    engine::Connection _restartMessage;  // only while the marker waits for the first restart
};

}  // namespace game
