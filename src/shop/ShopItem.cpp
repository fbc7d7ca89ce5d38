/*
 * Maps shop item kinds to their names and back, builds picture paths from those names, and runs an
 * item's callback on use.
 */
#include "shop/ShopItem.h"

namespace game {

std::string_view ShopItemDiamondName(ShopItemDiamond type) {
    switch (type) {
        case ShopItemDiamond::restart: return "restart";
        case ShopItemDiamond::gold: return "gold";
        case ShopItemDiamond::autofinger: return "autofinger";
    }
    return {};
}

// Compares against ShopItemDiamondName, so the match is exact and case-sensitive; a new enumerator
// has to join this list as well as the switch.
std::optional<ShopItemDiamond> ParseShopItemDiamond(std::string_view name) {
    for (ShopItemDiamond type : {ShopItemDiamond::restart, ShopItemDiamond::gold, ShopItemDiamond::autofinger})
        if (ShopItemDiamondName(type) == name) return type;
    return std::nullopt;
}

ShopItem::ShopItem(ShopItemDiamond type, int32_t cost, std::string name, std::string description, std::function<void()> onUse,
                   int32_t amount, MessageType messageType)
    : name(std::move(name)),
      description(std::move(description)),
      type(type),
      messageType(messageType),
      cost(cost),
      amount(amount),
      _onUse(std::move(onUse)) {}

std::string ShopItem::Image() const { return std::string(ImagePrefix) + std::string(ShopItemDiamondName(type)); }

void ShopItem::Use() {
    // Calling an empty std::function throws std::bad_function_call, so an item without an action
    // does nothing.
    if (_onUse) _onUse();
}

}  // namespace game
