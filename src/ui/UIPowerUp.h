#pragma once
// One power-up's row in the ship tab: its name, level, description with its figures, icon, and the
// buy / level-up button with the price (or, below the required ship level, the level it unlocks at) and
// what one more level adds. It carries the "new" marker whenever a purchase becomes possible, until a
// purchase or a restart.
#include <string>
#include <string_view>
#include <vector>

#include "engine/Connection.h"
#include "ui/UIShip.h"

namespace engine {
class Widget;
class WidgetButton;
class WidgetImage;
class WidgetText;
}  // namespace engine

namespace game {

class BaseMessage;
class PowerUp;

class UIPowerUp {
public:
    static constexpr std::string_view LayoutPath = "UI/PowerUpPanel";

    // Binds to a row built from "UI/PowerUpPanel" (named in errors as sourceName). Throws
    // std::runtime_error naming the source and the widget when one is missing or of the wrong type.
    UIPowerUp(engine::Widget& panel, PowerUp* powerUp, const std::string& sourceName);
    ~UIPowerUp();
    UIPowerUp(const UIPowerUp&) = delete;
    UIPowerUp& operator=(const UIPowerUp&) = delete;

    // Follows the power-up, the game controller's gold and the bus; shows the current figures.
    void Start();
    // The button: one level, paid with gold.
    void LevelUp();
    void Refresh();
    void RefreshGold(double gold);
    bool Restart(BaseMessage* message);
    bool RefreshMessage(BaseMessage* message);

    UIShip::Label nameText, levelText, descriptionText, unlockLevelText, buttonText;
    engine::WidgetText* goldText = nullptr;
    engine::WidgetText* increaseLevelUpText = nullptr;
    engine::WidgetImage* image = nullptr;
    engine::WidgetImage* background = nullptr;
    engine::Widget* imageNew = nullptr;
    engine::WidgetButton* levelUpButton = nullptr;
    PowerUp* powerUp = nullptr;

    engine::Widget& Panel() const { return *_panel; }

private:
    int PlayerLevel() const;
    engine::Widget* _panel;
    // Last, so they end first: the button, then what Start follows.
    std::vector<engine::Connection> _buttons;
    std::vector<engine::Connection> _followed;
};

}  // namespace game
