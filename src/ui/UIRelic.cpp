/*
 * Draws one relic's panel and turns presses on it into level purchases. Start subscribes to the
 * timer, the relic gold, the relic and the notation, and each of these leads back to a redraw or
 * to the check that hides the extra buttons. lastClick and showingExtendedButtons link the paths:
 * purchases and holds renew lastClick, Refresh and RefreshTimer bring the extra buttons out, and
 * RefreshTimer takes them away once lastClick is too old.
 */
#include "ui/UIRelic.h"

#include <algorithm>
#include <limits>

#include "common/MessageSystem.h"
#include "common/NumberFormatter.h"
#include "core/Const.h"
#include "core/CustomDateTime.h"
#include "core/GameController.h"
#include "engine/WidgetButton.h"
#include "engine/WidgetImage.h"
#include "engine/WidgetText.h"
#include "relics/Relic.h"
#include "ui/Window.h"

namespace game {

using namespace engine;

namespace {

// Signed: positive when the first time is the later one. Measured from DateTime::MinValue the
// result is huge, so a panel without any purchase yet never counts as quickly clicked.
double Milliseconds(const DateTime& later, const DateTime& earlier) { return (later - earlier).TotalMilliseconds(); }

// Counts as zero gold while there is no game controller.
double HeldRelicGold() { return GameController::Instance ? GameController::Instance->RelicGold() : 0; }

std::string Price(double amount) { return std::string(Const::relicGold) + NumberFormatter::Format(amount); }

}  // namespace

// Every widget is looked up before anything is subscribed. With a null relic the panel can still
// be bound, because the methods that use the relic return early without one.
UIRelic::UIRelic(Widget& panel, Relic* relic, const std::string& source) : relic(relic), _panel(&panel) {
    nameText = UIShip::Label(Window::Require<WidgetText>(panel, "nameText", WidgetKind::Text, source));
    levelText = UIShip::Label(Window::Require<WidgetText>(panel, "levelText", WidgetKind::Text, source), "Level");
    descriptionText = UIShip::Label(Window::Require<WidgetText>(panel, "descriptionText", WidgetKind::Text, source));
    levelUpButtonText = UIShip::Label(Window::Require<WidgetText>(panel, "levelUpButtonText", WidgetKind::Text, source), "LevelUp");
    levelUpTextButtonMax = Window::Require<WidgetText>(panel, "levelUpTextButtonMax", WidgetKind::Text, source);
    image = Window::Require<WidgetImage>(panel, "image", WidgetKind::Image, source);
    levelUpButton = Window::Require<WidgetButton>(panel, "levelUpButton", WidgetKind::Button, source);
    relicGoldText = Window::Require<WidgetText>(panel, "relicGoldText", WidgetKind::Text, source);
    addLevelUpText = Window::Require<WidgetText>(panel, "addLevelUpText", WidgetKind::Text, source);
    levelUpButton10 = Window::Require<WidgetButton>(panel, "levelUpButton10", WidgetKind::Button, source);
    relicGoldText10 = Window::Require<WidgetText>(panel, "relicGoldText10", WidgetKind::Text, source);
    addLevelUpText10 = Window::Require<WidgetText>(panel, "addLevelUpText10", WidgetKind::Text, source);
    levelUpButton100 = Window::Require<WidgetButton>(panel, "levelUpButton100", WidgetKind::Button, source);
    relicGoldText100 = Window::Require<WidgetText>(panel, "relicGoldText100", WidgetKind::Text, source);
    addLevelUpText100 = Window::Require<WidgetText>(panel, "addLevelUpText100", WidgetKind::Text, source);
    levelUpButtonMax = Window::Require<WidgetButton>(panel, "levelUpButtonMax", WidgetKind::Button, source);
    relicGoldTextMax = Window::Require<WidgetText>(panel, "relicGoldTextMax", WidgetKind::Text, source);
    addLevelUpTextMax = Window::Require<WidgetText>(panel, "addLevelUpTextMax", WidgetKind::Text, source);

    _buttons.push_back(levelUpButton->onPress.Subscribe(this, &UIRelic::PointerDown));
    _buttons.push_back(levelUpButton->onRelease.Subscribe(this, &UIRelic::PointerUp));
    _buttons.push_back(levelUpButton->onClick.Subscribe(this, &UIRelic::Click));
    _buttons.push_back(levelUpButton10->onClick.Subscribe([this] { LevelUp(10); }));
    _buttons.push_back(levelUpButton100->onClick.Subscribe([this] { LevelUp(100); }));
    _buttons.push_back(levelUpButtonMax->onClick.Subscribe(this, &UIRelic::LevelUpMax));
    HideExtendedLevelUpButtons();
}

UIRelic::~UIRelic() = default;

void UIRelic::Start() {
    showingExtendedButtons = false;
    // Together with the flag above, this keeps the first Refresh from bringing out the extra
    // buttons.
    lastClick = DateTime::MinValue();
    // Drops earlier subscriptions, so a second Start does not make each event arrive twice.
    _followed.clear();
    if (GameController* gc = GameController::Instance) {
        _followed.push_back(gc->RefreshTimerAction.Subscribe(this, &UIRelic::RefreshTimer));
        _followed.push_back(gc->RelicGoldUpdateAction.Subscribe(this, &UIRelic::RefreshRelicGold));
    }
    if (relic) _followed.push_back(relic->RefreshUI.Subscribe(this, &UIRelic::Refresh));
    // Prices are formatted text, so a change of notation needs a full redraw.
    _followed.push_back(MessageSystem::AttachListener(MessageType::NotationChange, MessageHandlerDelegate(this, &UIRelic::RefreshMessage)));
    Refresh();
    RefreshRelicGold(HeldRelicGold());
}

void UIRelic::Refresh() {
    if (!relic) return;
    // A maxLevel of 0 means no limit. With a limit of 25, level 24 can still be raised and level
    // 25 is maxed. It is set first because the texts and the button below depend on it.
    maxLevel = relic->maxLevel != 0 && relic->level >= relic->maxLevel;
    nameText.Word(relic->name);
    levelText.PostText(" " + std::to_string(relic->level));
    levelUpButtonText.Word(maxLevel ? "LevelMax" : "LevelUp");
    descriptionText.Word(relic->description);
    descriptionText.SetValue(0, relic->valueString);
    relicGoldText->visible = !maxLevel;
    relicGoldText->SetText(Price(relic->cost));
    addLevelUpText->visible = !maxLevel;
    addLevelUpText->SetText("+ " + relic->IncreaseValueString(1));
    image->sprite = relic->Image();
    // True in two cases: the last purchase was under half a second ago, or the buttons are already
    // out and need new prices and amounts for the changed level.
    if (Milliseconds(CustomDateTime::NowLocal(), lastClick) < quickMilliseconds || showingExtendedButtons) ShowExtendedLevelUpButtons();
    levelUpButton->enabled = relic->cost <= HeldRelicGold() && !maxLevel;
}

void UIRelic::RefreshRelicGold(double relicGold) {
    if (!relic) return;
    // Relic gold changes far more than the relic does, so only what depends on gold is redone
    // here, not the names and texts.
    levelUpButton->enabled = relic->cost <= relicGold && !maxLevel;
    if (showingExtendedButtons) ShowExtendedLevelUpButtons();
}

void UIRelic::PointerDown() {
    timeDown = CustomDateTime::NowLocal();
    isDown = true;
}

void UIRelic::PointerUp() { isDown = false; }

void UIRelic::Click() {
    isDown = false;
    // A press of 500 ms or more is a hold, which RefreshTimer answers with the extra buttons, and
    // buys nothing. A press of 200 ms buys one level.
    if (Milliseconds(CustomDateTime::NowLocal(), timeDown) < quickMilliseconds) LevelUp(1);
}

void UIRelic::LevelUp(int amount) {
    if (!relic) return;
    relic->LevelUp(amount, true);
    // Set after the purchase: a Refresh raised during LevelUp then still measures from the
    // previous purchase, so a single click does not look like a quick one. Two clicks 300 ms apart
    // do.
    lastClick = CustomDateTime::NowLocal();
}

void UIRelic::LevelUpMax() {
    if (!relic) return;
    // Buys the amount worked out by the last ShowExtendedLevelUpButtons, which is the number
    // written on the button.
    relic->LevelUp(maxLevelUp, true);
    lastClick = CustomDateTime::NowLocal();
}

// Also serves as the redraw while the buttons are out: each call decides anew which of them can be
// offered, from the gold held and the levels left.
void UIRelic::ShowExtendedLevelUpButtons() {
    if (!relic) return;
    showingExtendedButtons = true;
    // An unlimited relic gets the largest int, so the comparisons below need no special case.
    const int remaining = relic->maxLevel != 0 ? relic->maxLevel - relic->level : std::numeric_limits<int32_t>::max();
    const double gold = HeldRelicGold();
    const double price10 = relic->SumLevelCost(10);
    if (remaining >= 10 && price10 <= gold) {
        relicGoldText10->SetText(Price(price10));
        addLevelUpText10->SetText("+ " + relic->IncreaseValueString(10));
        levelUpButton10->visible = true;
        // x100 is looked at only when x10 can be offered; when x10 goes, both go.
        const double price100 = relic->SumLevelCost(100);
        if (remaining >= 100 && price100 <= gold) {
            relicGoldText100->SetText(Price(price100));
            addLevelUpText100->SetText("+ " + relic->IncreaseValueString(100));
            levelUpButton100->visible = true;
        } else {
            levelUpButton100->visible = false;
        }
    } else {
        levelUpButton10->visible = false;
        levelUpButton100->visible = false;
    }
    // The smaller of the levels left and the levels the gold can pay for. A relic at level 43 of
    // 50 with gold for 12 levels gives 7, so x10 stays hidden and the maximum button reads ×7.
    maxLevelUp = std::min(remaining, relic->MaxLevelUp(gold));
    const double priceMax = relic->SumLevelCost(maxLevelUp);
    // Hidden below 4 levels, and at exactly 10 or 100, where it would repeat one of the fixed
    // buttons.
    if (maxLevelUp >= 4 && maxLevelUp != 10 && maxLevelUp != 100 && priceMax <= gold) {
        relicGoldTextMax->SetText(Price(priceMax));
        addLevelUpTextMax->SetText("+ " + relic->IncreaseValueString(maxLevelUp));
        levelUpTextButtonMax->SetText("×" + std::to_string(maxLevelUp));
        levelUpButtonMax->visible = true;
    } else {
        levelUpButtonMax->visible = false;
    }
}

void UIRelic::HideExtendedLevelUpButtons() {
    levelUpButton10->visible = false;
    levelUpButton100->visible = false;
    levelUpButtonMax->visible = false;
    showingExtendedButtons = false;
}

void UIRelic::RefreshTimer() {
    const DateTime now = CustomDateTime::NowLocal();
    if (isDown && Milliseconds(now, timeDown) >= quickMilliseconds) {
        // Renewed on every tick of the hold, so the two seconds start only when the button is let
        // go. Held for three seconds, the extra buttons stay for about five seconds after the
        // press began.
        lastClick = now;
        if (!showingExtendedButtons) ShowExtendedLevelUpButtons();
        showingExtendedButtons = true;
    }
    if (Milliseconds(now, lastClick) > extendedMilliseconds) HideExtendedLevelUpButtons();
}

bool UIRelic::RefreshMessage(BaseMessage*) {
    Refresh();
    return false;
}

}  // namespace game
