#pragma once
// The diamond shop: a lump of gold sized to the current level, an hour of the automatic finger, and
// the relic gold the run's pre-relic gold stands for, each bought with diamonds or used from stored
// uses (which the daily bonus hands out and which go first). It keeps the two amounts on offer up to
// date with the level, the pre-relic gold and the notation, and owns the entries in the diamonds tab.
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/Connection.h"
#include "engine/Node.h"
#include "shop/ShopItem.h"

namespace engine {
class Widget;
class WidgetScrollArea;
}  // namespace engine

namespace game {

class BaseMessage;
class GameController;
class UIShop;

class ShopController : public engine::Component {
public:
    static ShopController* Instance;
    static constexpr int32_t GoldCost = 100;
    static constexpr int32_t AutofingerCost = 200;
    static constexpr int32_t RestartCost = 300;
    static constexpr int AutofingerSeconds = 3600;
    // The gold item pays what this many ordinary enemies of the level pay at most.
    static constexpr double GoldEnemies = 10000;

    // What a purchase took.
    enum class Spent { nothing, storedUse, diamonds };

    ShopController();
    ~ShopController() override;

    // Creation: Instance. Start (the scene's objects exist): the items, their entries in contentView
    // (when set) and what the amounts follow.
    void Awake();
    void Start();
    void OnDestroy() override;

    engine::WidgetScrollArea* contentView = nullptr;  // the diamonds tab's list
    engine::Widget* emptyText = nullptr;              // the tab's "nothing to buy" line, hidden once entries exist
    GameController* gameController = nullptr;
    double goldAmount = 0;
    double relicGoldAmount = 0;
    std::map<ShopItemDiamond, std::unique_ptr<UIShop>> uiShopButtons;
    int32_t lastUIAdded = 0;

    void AddToUI(ShopItem& item);
    // Null before Start.
    ShopItem* Item(ShopItemDiamond type) const;
    UIShop* Entry(ShopItemDiamond type) const;
    int GetQty(ShopItemDiamond type) const;
    void SetQty(ShopItemDiamond type, int qty);
    void AddQty(ShopItemDiamond type, int qty);
    // Every entry's lock again (the automatic finger starting or ending).
    void RefreshButtons();
    // A stored use first, else the price in diamonds; nothing without either.
    Spent Buy(ShopItem& item);
    void PreRelicGoldUpdate(double preRelicGold);
    void ChangeLevel();
    void UpdateGoldAmount();
    bool RefreshNotation(BaseMessage* message);
    // Writes the amounts into the entries' descriptions when they changed since, and only while the
    // diamonds tab shows them (or always, with force): the level changes at every warp, and a hidden
    // page is not worth a string a warp.
    void RefreshTexts(bool force = false);

private:
    void Relayout();
    bool _textsDirty = true;
    std::vector<std::unique_ptr<ShopItem>> _items;  // gold, automatic finger, relic gold
    // Last, so they end first: the game controller's lists and the bus.
    std::vector<engine::Connection> _followed;
};

}  // namespace game
