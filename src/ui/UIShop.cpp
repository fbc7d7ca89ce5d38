/*
 * Drives one shop entry: it fills the widgets from the item, decides whether the button may be
 * pressed, and hands a click to ShopController. Init ties the entry to an item and follows the
 * events that can change the lock, namely the diamonds, the arrival of network time and messages
 * about that item. Diamond and time events end in RefreshDiamond, which takes its answer from
 * CanPress. The visibility of imageNew doubles as state, set by OnItemReceived and cleared by Buy.
 */
#include "ui/UIShop.h"

#include "common/MessageSystem.h"
#include "core/Const.h"
#include "core/CustomDateTime.h"
#include "core/GameController.h"
#include "engine/WidgetButton.h"
#include "engine/WidgetImage.h"
#include "engine/WidgetText.h"
#include "powerups/AutoFinger.h"
#include "shop/ShopItem.h"
#include "ui/Window.h"

namespace game {

using namespace engine;

namespace {

// Without a game controller the count is 0, so an item with a positive cost and no stored uses
// stays locked.
int HeldDiamonds() { return GameController::Instance ? GameController::Instance->Diamond() : 0; }

}  // namespace

UIShop::UIShop(Widget& panel, const std::string& source) : _panel(&panel) {
    nameText = UIShip::Label(Window::Require<WidgetText>(panel, "nameText", WidgetKind::Text, source));
    descriptionText = UIShip::Label(Window::Require<WidgetText>(panel, "descriptionText", WidgetKind::Text, source));
    buttonText = UIShip::Label(Window::Require<WidgetText>(panel, "buttonText", WidgetKind::Text, source), "Buy");
    amountText = UIShip::Label(Window::Require<WidgetText>(panel, "amountText", WidgetKind::Text, source), "Uses");
    image = Window::Require<WidgetImage>(panel, "image", WidgetKind::Image, source);
    levelUpButton = Window::Require<WidgetButton>(panel, "levelUpButton", WidgetKind::Button, source);
    imageNew = Window::Require<Widget>(panel, "imageNew", WidgetKind::Panel, source);
    diamondText = Window::Require<WidgetText>(panel, "diamondText", WidgetKind::Text, source);
    // The mark must start hidden: OnItemReceived sends DiamondsShow only on the change from hidden
    // to shown.
    imageNew->visible = false;
    _buttons.push_back(levelUpButton->onClick.Subscribe(this, &UIShop::Click));
}

UIShop::~UIShop() = default;

// May be called again for another item. The item is kept as a bare pointer, so it must outlive its
// use here.
void UIShop::Init(ShopItem* shopItem, bool buyOffline) {
    item = shopItem;
    canBuyOffline = buyOffline;
    // The old subscriptions go first, otherwise a second Init would leave the previous item's
    // messages still marking this entry.
    _followed.clear();
    Refresh();
    // An item that needs network time unlocks as soon as it arrives.
    if (!canBuyOffline && !CustomDateTime::IsAvailable())
        _followed.push_back(CustomDateTime::OnGetTime.Subscribe([this] { RefreshDiamond(HeldDiamonds()); }));
    if (GameController* gc = GameController::Instance)
        _followed.push_back(gc->DiamondUpdateAction.Subscribe(this, &UIShop::RefreshDiamond));
    if (item) _followed.push_back(MessageSystem::AttachListener(item->messageType, MessageHandlerDelegate(this, &UIShop::OnItemReceived)));
}

// Stored uses take precedence over the price. With amount 3 the button says "Use" and " 3" goes to
// the uses label; with amount 0 and cost 50 it says "Buy" and " 50" follows the diamond sign. The
// lock is worked out last, since it depends on the amount too.
void UIShop::Refresh() {
    if (!item) return;
    if (item->amount != 0) {
        buttonText.Word("Use");
        diamondText->visible = false;
        std::string uses = " ";
        uses += std::to_string(item->amount);
        amountText.PostText(uses);
        amountText.Text()->visible = true;
    } else {
        buttonText.Word("Buy");
        diamondText->SetText(std::string(Const::diamond) + " " + std::to_string(item->cost));
        diamondText->visible = true;
        amountText.Text()->visible = false;
    }
    nameText.Word(item->name);
    descriptionText.Word(item->description);
    image->sprite = item->Image();
    RefreshDiamond(HeldDiamonds());
}

bool UIShop::CanPress(int diamonds) const {
    if (!item) return false;
    // While it runs: its start and end ask the shop to look again, between which `active` holds.
    const bool fingerRuns = item->type == ShopItemDiamond::autofinger && AutoFinger::Instance && AutoFinger::Instance->active;
    // A stored use stands in for the price: at cost 50, 49 diamonds fail with amount 0 but pass
    // with amount 1. The other conditions apply to stored uses as well.
    return (diamonds >= item->cost || item->amount > 0) && (canBuyOffline || CustomDateTime::IsAvailable()) && canBuyCondition &&
           !fingerRuns;
}

// Repeats CanPress's tests one by one and gives the first that fails, so a missing price hides
// later reasons. The last line is reached by elimination: a condition added to CanPress needs its
// own line here, or it will be reported as the finger running.
std::string UIShop::LockReason(int diamonds) const {
    if (CanPress(diamonds)) return {};
    if (!item) return "no item";
    if (diamonds < item->cost && item->amount <= 0)
        return "not enough diamonds: " + std::to_string(item->cost) + " needed, " + std::to_string(diamonds) + " held";
    if (!canBuyOffline && !CustomDateTime::IsAvailable()) return "it needs network time, which is not known yet";
    if (!canBuyCondition) return "there is no pre-relic gold to turn into relic gold";
    return "the automatic finger is running";
}

void UIShop::RefreshDiamond(int diamonds) { levelUpButton->enabled = CanPress(diamonds); }

ShopController::Spent UIShop::Buy() {
    if (!item || !ShopController::Instance) return ShopController::Spent::nothing;
    const ShopController::Spent spent = ShopController::Instance->Buy(*item);
    // The mark is cleared whatever the purchase returned, and DiamondsHide goes out only if the
    // mark was shown, so each hide answers one earlier show.
    if (imageNew->visible) {
        imageNew->visible = false;
        MessageSystem::SendMessage(MessageType::DiamondsHide, nullptr, false);
    }
    return spent;
}

void UIShop::Click() {
    Buy();
    // A purchase can change the item's amount as well as the diamonds, so the lock is worked out
    // again here instead of waiting for a diamond event.
    RefreshDiamond(HeldDiamonds());
}

// Further messages while the mark is up send nothing: three in a row before a click give one
// DiamondsShow.
bool UIShop::OnItemReceived(BaseMessage*) {
    // One mark per entry, so the tab's count says how many entries hold something new.
    if (!imageNew->visible) {
        imageNew->visible = true;
        MessageSystem::SendMessage(MessageType::DiamondsShow, nullptr, false);
    }
    return false;
}

}  // namespace game
