/*
 * Shows the relic controller's current offer in a fixed set of slots and passes purchases and
 * refreshes on to the game. Show subscribes to the controllers and draws everything once; after
 * that a purchase redraws the slots through RefreshButtons, while gold and refresh changes update
 * their own texts. Close ends those subscriptions and empties the slots, so relic pointers are
 * held only while the window is open. RefreshButtons closes the window itself when the offer is
 * empty.
 */
#include "ui/UIRelicShop.h"

#include "common/MessageSystem.h"
#include "common/NumberFormatter.h"
#include "core/Const.h"
#include "core/GameController.h"
#include "engine/WidgetButton.h"
#include "engine/WidgetImage.h"
#include "engine/WidgetText.h"
#include "relics/Relic.h"
#include "relics/RelicController.h"

namespace game {

using namespace engine;

UIRelicShop* UIRelicShop::Instance = nullptr;

// ---- A slot -------------------------------------------------------------------------------------

UIRelicBuy::UIRelicBuy(Widget& slot, const std::string& source) : _slot(&slot) {
    nameText = UIShip::Label(Window::Require<WidgetText>(slot, "nameText", WidgetKind::Text, source));
    descriptionText = UIShip::Label(Window::Require<WidgetText>(slot, "descriptionText", WidgetKind::Text, source));
    image = Window::Require<WidgetImage>(slot, "image", WidgetKind::Image, source);
    relicGoldText = Window::Require<WidgetText>(slot, "relicGoldText", WidgetKind::Text, source);
    buyRelicButton = Window::Require<WidgetButton>(slot, "buyRelicButton", WidgetKind::Button, source);
    _click = buyRelicButton->onClick.Subscribe(this, &UIRelicBuy::Buy);
}

// Called again for the same slot whenever the offer is redrawn, so it must cope with a slot that
// is already in use. The relic must not be null.
void UIRelicBuy::Init(Relic* r) {
    relic = r;
    buyRelicButton->enabled = true;
    nameText.Word(relic->name);
    descriptionText.Word(relic->description);
    descriptionText.SetValue(0, relic->valueString);
    image->sprite = relic->Image();
    GameController* gc = GameController::Instance;
    RefreshRelicGold(gc ? gc->RelicGold() : 0);
    // Subscribes only if the slot is not following yet; otherwise each redraw would add work for
    // every gold change.
    if (gc && !_relicGold.Connected()) _relicGold = gc->RelicGoldUpdateAction.Subscribe(this, &UIRelicBuy::RefreshRelicGold);
}

// Without a relic, Buy and RefreshRelicGold do nothing.
void UIRelicBuy::Clear() {
    relic = nullptr;
    _relicGold = {};
}

// The amount passed in is ignored: the text is the price of a new relic, asked from the
// controller, not the gold held.
void UIRelicBuy::RefreshRelicGold(double) {
    GameController* gc = GameController::Instance;
    if (!relic || !gc || !gc->relicController) return;
    relicGoldText->SetText(std::string(Const::relicGold) + NumberFormatter::Format(gc->relicController->GetNewRelicCost()));
}

void UIRelicBuy::Buy() {
    // Whether the gold suffices is not checked here; the slot is redrawn when the controller
    // reports a purchase.
    if (GameController* gc = GameController::Instance; gc && relic) gc->BuyRelic(relic);
}

// ---- The window ---------------------------------------------------------------------------------

UIRelicShop::UIRelicShop(Widget& root, const std::string& source) : Window(root) {
    relicGoldText = Require<WidgetText>(root, "relicGoldText", WidgetKind::Text, source);
    refreshButton = Require<WidgetButton>(root, "refreshButton", WidgetKind::Button, source);
    refreshesAvailableText =
        UIShip::Label(Require<WidgetText>(root, "refreshesAvailableText", WidgetKind::Text, source), "AvailableRefresh");
    imagenNew = Require<Widget>(root, "imagenNew", WidgetKind::Panel, source);
    // The layout must name its slots Slot0 to Slot3. They stay hidden until RefreshButtons has an
    // offer for them.
    for (int i = 0; i < SlotCount; ++i) {
        auto* slot = Require<Widget>(root, "Slot" + std::to_string(i), WidgetKind::Panel, source);
        UIRelics[static_cast<size_t>(i)] = std::make_unique<UIRelicBuy>(*slot, source);
        slot->visible = false;
    }
    auto* close = Require<WidgetButton>(root, "closeButton", WidgetKind::Button, source);
    _buttons.push_back(close->onClick.Subscribe([this] { Close(); }));
    _buttons.push_back(refreshButton->onClick.Subscribe(this, &UIRelicShop::RefreshRelicsToBuy));
    Instance = this;
}

UIRelicShop::~UIRelicShop() {
    // Leaves Instance alone if a newer window has replaced this one.
    if (Instance == this) Instance = nullptr;
}

void UIRelicShop::Show() {
    GameController* gc = GameController::Instance;
    // Without a relic controller the window does not open at all.
    if (!gc || !gc->relicController) return;
    Window::Show();
    // Show may be called while the window is open; clearing first keeps one subscription per
    // event.
    _followed.clear();
    _followed.push_back(gc->RelicGoldUpdateAction.Subscribe(this, &UIRelicShop::RefreshRelicGold));
    _followed.push_back(gc->relicController->RefreshesChangeAction.Subscribe(this, &UIRelicShop::RefreshChange));
    _followed.push_back(gc->relicController->RelicBoughtAction.Subscribe(this, &UIRelicShop::RefreshButtons));
    RefreshRelicGold(gc->RelicGold());
    RefreshChange(gc->relicController->AvailableRefreshes());
    // With nothing to offer, this closes the window again before Show returns. The two steps below
    // still run.
    RefreshButtons();
    MessageSystem::SendMessage(MessageType::RelicsNotificationHide, nullptr, true);
    imagenNew->visible = false;
}

void UIRelicShop::Close() {
    Window::Close();
    _followed.clear();
    // The slots let go of their relics: a load replaces every relic object.
    for (auto& slot : UIRelics) slot->Clear();
}

void UIRelicShop::RefreshRelicGold(double relicGold) {
    relicGoldText->SetText(std::string(Const::relicGold) + NumberFormatter::Format(relicGold));
}

void UIRelicShop::RefreshChange(int refreshes) {
    refreshesAvailableText.PostText(" " + std::to_string(refreshes));
    refreshButton->enabled = refreshes > 0;
}

void UIRelicShop::RefreshButtons() {
    GameController* gc = GameController::Instance;
    if (!gc || !gc->relicController) return;
    const std::vector<Relic*>& offer = gc->relicController->GetRelicsToBuy();
    if (offer.empty()) {
        // Close has already made the slots forget their relics; they are hidden here as well, so
        // none is left on view with an old relic.
        Close();
        for (auto& slot : UIRelics) slot->Slot().visible = false;
        return;
    }
    // The offer fills the slots from the first. With two relics, slots 0 and 1 are shown and slots
    // 2 and 3 are hidden and cleared; relics past the last slot are not shown.
    for (size_t i = 0; i < UIRelics.size(); ++i) {
        UIRelicBuy& slot = *UIRelics[i];
        if (i < offer.size()) {
            slot.Slot().visible = true;
            slot.Init(offer[i]);
        } else {
            slot.Slot().visible = false;
            slot.Clear();
        }
    }
}

void UIRelicShop::RefreshRelicsToBuy() {
    GameController* gc = GameController::Instance;
    // Checks the count itself, besides the button being disabled at zero, so a direct call cannot
    // ask for a refresh that is not there.
    if (!gc || !gc->relicController || gc->relicController->AvailableRefreshes() <= 0) return;
    gc->relicController->RefreshRelicsToBuy();
    // The followed events cover gold, the refresh count and purchases. The new offer is therefore
    // drawn here.
    RefreshButtons();
}

}  // namespace game
