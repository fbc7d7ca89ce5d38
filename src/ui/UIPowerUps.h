#pragma once
// Everything of the power-ups in the interface: the six quick-use buttons and the automatic finger's
// indicator on the HUD (their slots are in the HUD layout), and one row per power-up in the ship tab's
// list, built from "UI/PowerUpPanel", with the restart slot last. Made with the scene; Init starts them
// once the game is loaded, when the ship's own panel heads the list.
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace engine {
class Widget;
class WidgetScrollArea;
}  // namespace engine

namespace game {

class PowerUp;
class UIAutoFinger;
class UIPowerUp;
class UIPowerUpButton;
class UIRestartButton;

class UIPowerUps {
public:
    static constexpr std::string_view ButtonsName = "PowerUpButtons";
    static constexpr std::string_view AutoFingerName = "AutoFingerIndicator";
    // The kinds with a quick-use button, named like their slots.
    static constexpr std::string_view ButtonKinds[] = {"AutoShooter",  "IncreaseAlliesSpeed", "PlayerDamage",
                                                       "IncreaseGold", "AlliesDamage",        "IncreaseCritical"};

    // The content check: every slot, the indicator and the row layout have what the panels need.
    // Throws std::runtime_error naming the layout and the widget otherwise.
    static void CheckLayouts(const engine::Widget& hud, const std::string& hudSource);

    // Binds a HUD button to every power-up that has a slot named after its kind under ButtonsName, the
    // indicator to the automatic finger, and a row in the list to every power-up but the automatic
    // finger. Throws std::runtime_error naming the layout and the widget when a slot or a row's widget is
    // missing, or the row layout cannot be read.
    UIPowerUps(engine::Widget& hud, const std::string& hudSource, engine::WidgetScrollArea& list,
               const std::vector<PowerUp*>& powerUps);
    ~UIPowerUps();
    UIPowerUps(const UIPowerUps&) = delete;
    UIPowerUps& operator=(const UIPowerUps&) = delete;

    // Starts the buttons and rows and moves the rows below what the list holds already.
    void Init();

    const std::vector<std::unique_ptr<UIPowerUpButton>>& Buttons() const { return _buttons; }
    const std::vector<std::unique_ptr<UIPowerUp>>& Rows() const { return _rows; }
    UIRestartButton* RestartRow() const { return _restartRow.get(); }
    UIAutoFinger* AutoFingerIndicator() const { return _autoFinger.get(); }

private:
    engine::WidgetScrollArea* _list;
    std::vector<std::unique_ptr<UIPowerUpButton>> _buttons;
    std::vector<std::unique_ptr<UIPowerUp>> _rows;
    std::unique_ptr<UIRestartButton> _restartRow;
    std::unique_ptr<UIAutoFinger> _autoFinger;
    std::vector<engine::Widget*> _rowWidgets;  // in list order
};

}  // namespace game
