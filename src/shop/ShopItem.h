#pragma once
// One item of the diamond shop: its price, its texts, the stored uses held (handed out by the daily
// bonus and used before any diamond is spent) and what using it does.
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "common/MessageSystem.h"

namespace game {

// The enumerator names also name the pictures ("TexturesPack/ShopItems/<name>") and the analytics events.
enum class ShopItemDiamond : int32_t { restart = 0, gold = 1, autofinger = 2 };
std::string_view ShopItemDiamondName(ShopItemDiamond type);
std::optional<ShopItemDiamond> ParseShopItemDiamond(std::string_view name);

class ShopItem {
public:
    static constexpr std::string_view ImagePrefix = "TexturesPack/ShopItems/";

    ShopItem(ShopItemDiamond type, int32_t cost, std::string name, std::string description, std::function<void()> onUse,
             int32_t amount, MessageType messageType);

    std::string name, description;  // words of the language table; the description has one value slot
    ShopItemDiamond type;
    MessageType messageType;  // announces a stored use received
    int32_t cost;             // diamonds
    int32_t amount;           // stored uses held

    std::string Image() const;
    // Runs what the item does, if anything.
    void Use();

private:
    std::function<void()> _onUse;
};

}  // namespace game
