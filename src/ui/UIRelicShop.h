#pragma once
// The relic market (a window) and its slots. Each slot shows one offered relic with the price of a
// new relic (the same in every slot: the price depends only on how many relics are owned) and a buy
// button that is never locked: a purchase the relic gold does not cover is simply refused. The refresh
// button spends one of the refreshes earned by restarts on a new offer. The window follows the relic
// controller only while it is open, and closes itself once no relic is left to offer.
#include <array>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/Connection.h"
#include "ui/UIShip.h"
#include "ui/Window.h"

namespace engine {
class WidgetButton;
class WidgetImage;
class WidgetText;
}  // namespace engine

namespace game {

class Relic;

class UIRelicBuy {
public:
    UIRelicBuy(engine::Widget& slot, const std::string& sourceName);
    UIShip::Label nameText, descriptionText;
    engine::WidgetImage* image = nullptr;
    engine::WidgetText* relicGoldText = nullptr;
    engine::WidgetButton* buyRelicButton = nullptr;
    Relic* relic = nullptr;

    engine::Widget& Slot() const { return *_slot; }
    // Shows the relic in the slot and follows the relic gold.
    void Init(Relic* relic);
    // Forgets the relic (the slot is hidden, or the relics are rebuilt).
    void Clear();
    void RefreshRelicGold(double relicGold);
    void Buy();

private:
    engine::Widget* _slot;
    engine::Connection _click;
    engine::Connection _relicGold;
};

class UIRelicShop : public Window {
public:
    static constexpr std::string_view LayoutPath = "UI/RelicShop";
    static constexpr int SlotCount = 4;
    static UIRelicShop* Instance;

    UIRelicShop(engine::Widget& root, const std::string& sourceName);
    ~UIRelicShop() override;

    engine::WidgetText* relicGoldText = nullptr;
    engine::WidgetButton* refreshButton = nullptr;
    UIShip::Label refreshesAvailableText;
    engine::Widget* imagenNew = nullptr;
    std::array<std::unique_ptr<UIRelicBuy>, SlotCount> UIRelics;

    void Show() override;
    void Close() override;
    void RefreshRelicGold(double relicGold);
    void RefreshChange(int refreshes);
    void RefreshButtons();
    // The refresh button.
    void RefreshRelicsToBuy();

private:
    std::vector<engine::Connection> _buttons;
    std::vector<engine::Connection> _followed;
};

}  // namespace game
