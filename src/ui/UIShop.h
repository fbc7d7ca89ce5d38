#pragma once
// One entry of the diamond shop in the diamonds tab: the item's picture, name and description with the
// amount on offer, the price or the stored uses held, the "new" mark of a use just received, and the
// button that buys or uses it. The button is locked without the diamonds or a stored use, without
// network time for the automatic finger, while the automatic finger runs, and while the item's own
// condition (pre-relic gold to convert) does not hold.
#include <string>
#include <string_view>
#include <vector>

#include "engine/Connection.h"
#include "shop/ShopController.h"
#include "ui/UIShip.h"

namespace engine {
class Widget;
class WidgetButton;
class WidgetImage;
class WidgetText;
}  // namespace engine

namespace game {

class BaseMessage;
class ShopItem;

class UIShop {
public:
    static constexpr std::string_view LayoutPath = "UI/ShopItem";

    // Binds to an entry built from "UI/ShopItem"; throws naming the source and the widget when one is
    // missing. The button clicks through Click.
    UIShop(engine::Widget& panel, const std::string& sourceName);
    ~UIShop();
    UIShop(const UIShop&) = delete;
    UIShop& operator=(const UIShop&) = delete;

    UIShip::Label nameText, descriptionText, buttonText, amountText;
    engine::WidgetImage* image = nullptr;
    engine::WidgetButton* levelUpButton = nullptr;
    engine::Widget* imageNew = nullptr;
    engine::WidgetText* diamondText = nullptr;
    bool canBuyCondition = true;
    ShopItem* item = nullptr;
    bool canBuyOffline = true;

    engine::Widget& Panel() const { return *_panel; }

    void Init(ShopItem* item, bool canBuyOffline);
    void Refresh();
    void RefreshDiamond(int diamonds);
    // Whether the button can be pressed with these diamonds (cheap: it runs at every change of them),
    // and why not in words, empty when it can.
    bool CanPress(int diamonds) const;
    std::string LockReason(int diamonds) const;
    ShopController::Spent Buy();
    void Click();
    bool OnItemReceived(BaseMessage* message);

private:
    engine::Widget* _panel;
    // Last, so they end first: the button, the game controller's diamonds, the clock and the bus.
    std::vector<engine::Connection> _buttons;
    std::vector<engine::Connection> _followed;
};

}  // namespace game
