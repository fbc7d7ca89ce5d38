/*
 * Sets up the three diamond shop items, mounts their entries in the list and handles their
 * purchase. Start subscribes to the game controller, builds the items, adds the entries and only
 * then fills in the texts, since those are written through the entries. Changes of level,
 * pre-relic gold or notation recompute an amount and set _textsDirty; RefreshTexts writes the
 * descriptions once the list is visible. Buy runs an item's action, which reads the amounts as
 * they stand at that moment.
 */
#include "shop/ShopController.h"

#include <string>

#include "common/NumberFormatter.h"
#include "core/Const.h"
#include "core/Enemy.h"
#include "core/GameController.h"
#include "engine/Widget.h"
#include "engine/WidgetLayout.h"
#include "engine/WidgetScrollArea.h"
#include "platform/NativeBridge.h"
#include "powerups/AutoFinger.h"
#include "ui/UIInfoController.h"
#include "ui/UIShop.h"

namespace game {

ShopController* ShopController::Instance = nullptr;

namespace {

constexpr float EntryGap = 12;

// The rich currency symbol with the amount inside its colour tag ("<color=...>$ 12</color>").
std::string RichAmount(std::string_view rich, std::string_view symbol, double amount) {
    // The symbol is searched for with its trailing space, so "$ " becomes "$ 12" in place and the
    // tags around it survive. If the symbol is not found, the text comes back without an amount.
    std::string text(rich);
    if (const size_t at = text.find(symbol); at != std::string::npos)
        text.replace(at, symbol.size(), std::string(symbol) + NumberFormatter::Format(amount));
    return text;
}

void Analytics(const std::string& screen) {
    if (NativeBridge::Instance) NativeBridge::Instance->EnviarPantalla(screen);
}

}  // namespace

// Defined here, not in the header, because the map of unique_ptr<UIShop> needs the complete UIShop
// type, which the header only declares.
ShopController::ShopController() = default;

ShopController::~ShopController() {
    _followed.clear();
    uiShopButtons.clear();
    // Cleared only if it still points here, so a controller that has since taken over in Awake
    // keeps its place. Running these steps in OnDestroy and again here is harmless.
    if (Instance == this) Instance = nullptr;
}

void ShopController::Awake() {
    Instance = this;
    uiShopButtons.clear();
}

void ShopController::OnDestroy() {
    _followed.clear();
    uiShopButtons.clear();
    if (Instance == this) Instance = nullptr;
}

void ShopController::Start() {
    gameController = GameController::Instance;
    if (gameController) {
        _followed.push_back(gameController->ChangeLevelAction.Subscribe(this, &ShopController::ChangeLevel));
        _followed.push_back(gameController->PreRelicGoldUpdateAction.Subscribe(this, &ShopController::PreRelicGoldUpdate));
        // Gives texts that were held back while the list was hidden another chance to be written,
        // as the flag stays set until then.
        _followed.push_back(gameController->RefreshTimerAction.Subscribe([this] { RefreshTexts(); }));
    }
    _items.clear();
    // Each item is allocated on its own, so the pointer handed to its entry stays good when the
    // vector grows.
    _items.push_back(std::make_unique<ShopItem>(
        ShopItemDiamond::gold, GoldCost, "DiamondGoldName", "DiamondGoldDescription",
        [this] {
            GameController* gc = GameController::Instance;
            if (!gc) return;
            // Reads goldAmount through this when the item is used, so the buyer gets the amount
            // for the current level, not the one at Start.
            gc->Gold(gc->Gold() + goldAmount);
            if (gc->uiInfoController) gc->uiInfoController->ShowGold(goldAmount, 2);
        },
        0, MessageType::DiamondGoldShow));
    _items.push_back(std::make_unique<ShopItem>(
        ShopItemDiamond::autofinger, AutofingerCost, "DiamondAutofingerName", "DiamondAutofingerDescription",
        [] {
            if (AutoFinger::Instance) AutoFinger::Instance->Use(true, AutofingerSeconds);
        },
        0, MessageType::DiamondAutofingerShow));
    // Pays what the pre-relic gold stands for; the run and its pre-relic gold stay as they are.
    _items.push_back(std::make_unique<ShopItem>(
        ShopItemDiamond::restart, RestartCost, "DiamondRestartName", "DiamondRestartDescription",
        [this] {
            GameController* gc = GameController::Instance;
            if (!gc) return;
            gc->RelicGold(gc->RelicGold() + relicGoldAmount);
            if (gc->uiInfoController) gc->uiInfoController->ShowRelics(relicGoldAmount);
            MessageSystem::SendMessage(MessageType::RelicsNotificationShow, nullptr, false);
        },
        0, MessageType::DiamondRelicShow));
    for (auto& item : _items) AddToUI(*item);
    // Written just once because the duration is a constant; the other two descriptions follow
    // changing amounts. Without a contentView there are no entries and this is skipped.
    if (UIShop* finger = Entry(ShopItemDiamond::autofinger))
        finger->descriptionText.SetValue(0, NumberFormatter::FormatTime(AutofingerSeconds, true, true));
    UpdateGoldAmount();
    PreRelicGoldUpdate(gameController ? gameController->PreRelicGold() : 0);
    // Forced, so that the first texts are in place even if the list is still hidden.
    RefreshTexts(true);
    _followed.push_back(MessageSystem::AttachListener(MessageType::NotationChange, MessageHandlerDelegate(this, &ShopController::RefreshNotation)));
}

void ShopController::AddToUI(ShopItem& item) {
    if (!contentView) return;
    std::unique_ptr<engine::Widget> panel = engine::WidgetLayout::Load(UIShop::LayoutPath);
    panel->SetName(std::string(ShopItemDiamondName(item.type)));
    // At position lastUIAdded: the shop's entries head the list, in the order they were added.
    engine::Widget* before = lastUIAdded < static_cast<int32_t>(contentView->ChildCount())
                                 ? contentView->Child(static_cast<size_t>(lastUIAdded))
                                 : nullptr;
    engine::Widget* mounted = contentView->InsertChild(std::move(panel), before);
    auto entry = std::make_unique<UIShop>(*mounted, std::string(UIShop::LayoutPath));
    entry->Init(&item, item.type != ShopItemDiamond::autofinger);
    uiShopButtons[item.type] = std::move(entry);
    ++lastUIAdded;
    if (emptyText) emptyText->visible = false;
    Relayout();
}

// Stacks the children from the top with a gap before, between and after them: two entries 100 high
// land at 12 and 124, and the content is 236 high. It uses contentView unchecked, so callers must
// have made sure of it, as AddToUI does.
void ShopController::Relayout() {
    float y = EntryGap;
    for (size_t i = 0; i < contentView->ChildCount(); ++i) {
        engine::Widget* w = contentView->Child(i);
        w->rect.y = y;
        y += w->rect.height + EntryGap;
    }
    contentView->contentSize = {contentView->rect.width, y};
    contentView->SetContentOffset(contentView->ContentOffset());
}

ShopItem* ShopController::Item(ShopItemDiamond type) const {
    for (const auto& item : _items)
        if (item->type == type) return item.get();
    return nullptr;
}

UIShop* ShopController::Entry(ShopItemDiamond type) const {
    auto it = uiShopButtons.find(type);
    return it == uiShopButtons.end() ? nullptr : it->second.get();
}

int ShopController::GetQty(ShopItemDiamond type) const {
    const ShopItem* item = Item(type);
    return item ? item->amount : 0;
}

// Stores the count as given, with no lower limit, and redraws the entry. AddQty goes through here
// so that a changed count also shows.
void ShopController::SetQty(ShopItemDiamond type, int qty) {
    ShopItem* item = Item(type);
    if (!item) return;
    item->amount = qty;
    if (UIShop* entry = Entry(type)) entry->Refresh();
}

void ShopController::AddQty(ShopItemDiamond type, int qty) {
    ShopItem* item = Item(type);
    if (!item) return;
    SetQty(type, item->amount + qty);
}

void ShopController::RefreshButtons() {
    const int diamonds = GameController::Instance ? GameController::Instance->Diamond() : 0;
    for (auto& [type, entry] : uiShopButtons) entry->RefreshDiamond(diamonds);
}

// The count is read before anything changes, as it decides how to pay and goes into the reported
// name. With no stored use, 250 diamonds and a cost of 100, 150 remain and the stored count is
// untouched; with 3 stored uses the diamonds are untouched and 2 uses remain.
ShopController::Spent ShopController::Buy(ShopItem& item) {
    GameController* gc = GameController::Instance;
    const std::string name(ShopItemDiamondName(item.type));
    const int had = item.amount;
    if (had <= 0) {
        if (!gc || gc->Diamond() < item.cost) return Spent::nothing;
        // The diamonds are taken before the item's action runs, so whatever the action triggers
        // sees the reduced balance.
        gc->Diamond(gc->Diamond() - item.cost);
        item.Use();
        Analytics("BuyItemDiamond_" + name + "_had_" + std::to_string(had));
        return Spent::diamonds;
    }
    item.Use();
    Analytics("BuyItem_" + name + "_had_" + std::to_string(had));
    AddQty(item.type, -1);
    return Spent::storedUse;
}

// Called by the game controller's action and once directly from Start, so the amount is right
// before the first change. A multiplier of 1.5 and 40 pre-relic gold offer 60 relic gold.
void ShopController::PreRelicGoldUpdate(double preRelicGold) {
    const double multiplier = gameController ? static_cast<double>(gameController->relicGoldFromPRGMultiplier) : 1.0;
    relicGoldAmount = multiplier * preRelicGold;
    _textsDirty = true;
    RefreshTexts();
    if (UIShop* entry = Entry(ShopItemDiamond::restart)) {
        // Set ahead of RefreshDiamond, so the entry is refreshed with the new condition: with no
        // pre-relic gold there would be nothing to pay out.
        entry->canBuyCondition = preRelicGold > 0;
        entry->RefreshDiamond(gameController ? gameController->Diamond() : 0);
    }
}

void ShopController::ChangeLevel() { UpdateGoldAmount(); }

void ShopController::UpdateGoldAmount() {
    const int level = gameController ? gameController->level : 1;
    const double multiplier = gameController ? static_cast<double>(gameController->goldMultiplier) : 1.0;
    // For example, 50 maximum HP, a share of 0.02 and a multiplier of 1.5 make 50 * 0.02 * 10000 *
    // 1.5 = 15000 gold. Without a game controller, level 1 and a multiplier of 1 stand in.
    goldAmount = Enemy::GetMaxHP(level) * static_cast<double>(Const::goldMaxPercent) * GoldEnemies * multiplier;
    _textsDirty = true;
    RefreshTexts();
}

void ShopController::RefreshTexts(bool force) {
    if (!_textsDirty || !contentView) return;
    // Leaves before the flag is cleared, so a change made while the list is hidden is not lost.
    // Several changes in that time cost one write, with the latest amounts.
    if (!force && !contentView->VisibleInHierarchy()) return;
    _textsDirty = false;
    if (UIShop* entry = Entry(ShopItemDiamond::gold)) entry->descriptionText.SetValue(0, RichAmount(Const::goldRich, "$ ", goldAmount));
    if (UIShop* entry = Entry(ShopItemDiamond::restart))
        entry->descriptionText.SetValue(0, RichAmount(Const::relicGoldRich, "& ", relicGoldAmount));
}

bool ShopController::RefreshNotation(BaseMessage*) {
    // The recalculation is used for its side effect: it sets _textsDirty, without which
    // RefreshTexts would return at once because no amount has changed.
    UpdateGoldAmount();  // both amounts are written again, in the new notation
    return false;
}

}  // namespace game
