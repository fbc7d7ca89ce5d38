/*
 * Pays out a daily reward whose type, quantity and day were settled beforehand. Currencies are
 * added to the game controller's balance and shown by the info controller if there is one, while
 * shop items go through StoreUse. Whatever the type, the collection is recorded last, after the
 * payment.
 */
#include "bonuses/DailyBonus.h"

#include "common/MessageSystem.h"
#include "core/GameController.h"
#include "shop/ShopController.h"
#include "ui/UIInfoController.h"

namespace game {

std::string_view DailyBonusTypeName(DailyBonusType type) {
    switch (type) {
        case DailyBonusType::gold: return "gold";
        case DailyBonusType::diamonds: return "diamonds";
        case DailyBonusType::relics: return "relics";
        case DailyBonusType::autofinger: return "autofinger";
        case DailyBonusType::restart: return "restart";
        case DailyBonusType::alotGold: return "alotGold";
    }
    // Reached only by a number cast to the enum that matches no enumerator; the name is then
    // empty.
    return {};
}

namespace {

// A stored use of a shop item, announced so that its entry shows the "new" mark.
void StoreUse(ShopItemDiamond item, MessageType announce) {
    if (ShopController::Instance) ShopController::Instance->AddQty(item, 1);
    MessageSystem::SendMessage(announce, nullptr, true);
}

}  // namespace

void DailyBonus::Grant() const {
    GameController* gc = GameController::Instance;
    // Without a game nothing is paid and the day is not recorded either.
    if (!gc) return;
    UIInfoController* info = gc->uiInfoController;
    switch (type) {
        case DailyBonusType::gold:
            gc->Gold(gc->Gold() + quantity);
            if (info) info->ShowGold(quantity, 2);
            break;
        case DailyBonusType::diamonds: {
            // The quantity is a double because gold and relics share the field; the cast would
            // drop a fraction, but whole counts such as 2, 5 or 20 pass unchanged.
            const int count = static_cast<int>(quantity);
            gc->Diamond(gc->Diamond() + count);
            if (info) info->ShowDiamond(count);
            break;
        }
        case DailyBonusType::relics:
            gc->RelicGold(gc->RelicGold() + quantity);
            MessageSystem::SendMessage(MessageType::RelicsNotificationShow, nullptr, false);  // queued
            if (info) info->ShowRelics(quantity);
            break;
        // The three stored items ignore quantity: StoreUse adds exactly one use.
        case DailyBonusType::autofinger: StoreUse(ShopItemDiamond::autofinger, MessageType::DiamondAutofingerShow); break;
        case DailyBonusType::restart: StoreUse(ShopItemDiamond::restart, MessageType::DiamondRelicShow); break;
        case DailyBonusType::alotGold: StoreUse(ShopItemDiamond::gold, MessageType::DiamondGoldShow); break;
    }
    // Records the day that was offered instead of working it out again, so a midnight passed while
    // the offer was open does not change the cycle day.
    gc->SaveDailyBonusDate(day);
}

}  // namespace game
