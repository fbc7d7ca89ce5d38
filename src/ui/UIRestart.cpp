/*
 * Works out what a restart would pay and hands that figure to the game once the player confirms.
 * Show takes one Offer from Current, copies it into the four amount fields and writes the texts
 * from them. DoRestart later pays totalRelicGold without computing it again, so Show has to run
 * first: the amounts start at zero and return to zero after a payment. Compute works on plain
 * numbers alone, so it can be called with no game running.
 */
#include "ui/UIRestart.h"

#include <cmath>

#include "common/NumberFormatter.h"
#include "core/Const.h"
#include "core/CustomDateTime.h"
#include "core/GameController.h"
#include "engine/WidgetButton.h"
#include "engine/WidgetText.h"
#include "ships/Player.h"
#include "ui/UIPrompt.h"

namespace game {

using namespace engine;

UIRestart* UIRestart::Instance = nullptr;

namespace {

// A rich currency prefix ("<color=...>& </color>") with the amount put after its symbol.
std::string WithAmount(std::string_view rich, std::string_view symbol, double amount) {
    std::string text(rich);
    const size_t at = text.find(symbol);
    // Only the first occurrence of the symbol is replaced, by itself plus the formatted amount, so
    // the number lands inside the colour tags. If the symbol is not found, the text comes back
    // unchanged and shows no amount.
    if (at != std::string::npos) text.replace(at, symbol.size(), std::string(symbol) + NumberFormatter::Format(amount));
    return text;
}

}  // namespace

UIRestart::UIRestart(Widget& root, const std::string& source) : Window(root) {
    relicGoldFromBosses = Require<WidgetText>(root, "relicGoldFromBosses", WidgetKind::Text, source);
    relicGoldFromStage = Require<WidgetText>(root, "relicGoldFromStage", WidgetKind::Text, source);
    relicGoldFromLevels = Require<WidgetText>(root, "relicGoldFromLevels", WidgetKind::Text, source);
    relicGoldTotal = Require<WidgetText>(root, "relicGoldTotal", WidgetKind::Text, source);
    restartPrompt = UIShip::Label(Require<WidgetText>(root, "restartPrompt", WidgetKind::Text, source), "RestartPrompt");
    preRelicGoldFromBoss =
        UIShip::Label(Require<WidgetText>(root, "preRelicGoldFromBoss", WidgetKind::Text, source), "PreRelicGoldFromBoss");
    restartButton = Require<WidgetButton>(root, "restartButton", WidgetKind::Button, source);
    closeButton = Require<WidgetButton>(root, "closeButton", WidgetKind::Button, source);
    _buttons.push_back(restartButton->onClick.Subscribe(this, &UIRestart::Restart));
    _buttons.push_back(closeButton->onClick.Subscribe([this] { Close(); }));
    Instance = this;
}

UIRestart::~UIRestart() {
    // Clears the pointer only if it still refers to this window, so destroying an older window
    // after a newer one was built leaves the newer one reachable.
    if (Instance == this) Instance = nullptr;
}

UIRestart::Offer UIRestart::Compute(double preRelicGold, float relicGoldFromPRGMultiplier, int stageRelicGold,
                                    float relicGoldStageMultiplier, int shipLevels) {
    Offer offer;
    offer.boss = preRelicGold * static_cast<double>(relicGoldFromPRGMultiplier);
    // The stage's share is multiplied in single precision, then cut to a whole number.
    offer.stage = std::trunc(static_cast<float>(stageRelicGold) * relicGoldStageMultiplier);
    // Integer division, done before the result becomes a double: 199 levels give 0, 399 give 1 and
    // 400 give 2.
    offer.levels = shipLevels / levelsPerRelicGold;
    // For example, 10 pre-relic gold at 0.5 gives 5, a stage share of 7 at 1.5 gives 10.5 cut to
    // 10, and 450 levels give 2, so the total is 17. The boss share is the one part that keeps its
    // fraction.
    offer.total = offer.levels + (offer.boss + offer.stage);
    return offer;
}

UIRestart::Offer UIRestart::Current() {
    const GameController* gc = GameController::Instance;
    if (!gc) return {};
    // A missing player counts as level 0, so the allies' levels still earn their share.
    const int levels = gc->alliesController.GetTotalLevels() + (gc->player ? gc->player->level : 0);
    return Compute(gc->PreRelicGold(), gc->relicGoldFromPRGMultiplier, gc->GetRelicGoldFromStage(), gc->relicGoldStageMultiplier, levels);
}

void UIRestart::Show() {
    GameController* gc = GameController::Instance;
    // Returns before Window::Show, so without a game controller the window stays closed and the
    // old amounts stay as they were.
    if (!gc) return;
    Window::Show();
    preRelicGoldFromBoss.SetValue(0, WithAmount(Const::preRelicGoldRich, Const::preRelicGold, gc->PreRelicGold()));
    const Offer offer = Current();
    bossRelicGold = offer.boss;
    stageRelicGold = offer.stage;
    levelsRelicGold = offer.levels;
    totalRelicGold = offer.total;
    restartPrompt.SetValue(0, WithAmount(Const::relicGoldRich, Const::relicGold, totalRelicGold));
    const std::string symbol(Const::relicGold);
    relicGoldFromBosses->SetText(symbol + NumberFormatter::Format(bossRelicGold));
    relicGoldFromStage->SetText(symbol + NumberFormatter::Format(stageRelicGold));
    relicGoldFromLevels->SetText(symbol + NumberFormatter::Format(levelsRelicGold));
    relicGoldTotal->SetText(symbol + NumberFormatter::Format(totalRelicGold));
}

void UIRestart::Restart() {
    if (CustomDateTime::IsAvailable()) {
        DoRestart();
        return;
    }
    // The callback holds this window, which must therefore still exist when the prompt is
    // answered. With no prompt to ask through, the restart goes ahead at once.
    if (UIPrompt* prompt = UIPrompt::Instance) prompt->Show("Warning", "OfflineDescription", "OfflineQuestion", [this] { DoRestart(); }, nullptr, false);
    else DoRestart();
}

void UIRestart::DoRestart() {
    // The payment has to come before the amounts are cleared on the next line, or the game would
    // be handed 0.
    if (GameController* gc = GameController::Instance) gc->RestartGame(totalRelicGold);
    bossRelicGold = stageRelicGold = levelsRelicGold = totalRelicGold = 0;
    Close();
}

}  // namespace game
