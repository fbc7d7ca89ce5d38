/*
 * Fills the relics tab with one panel per bought relic, each a copy of a layout parsed once at
 * construction. Init empties the list and rebuilds it from the relic controller, and AddRelic
 * appends a single relic. The list owns the widgets while _panels owns the UIRelic objects bound
 * to them, so the two are always filled and emptied together.
 */
#include "ui/UIRelicStrip.h"

#include <nlohmann/json.hpp>
#include <stdexcept>

#include "core/GameController.h"
#include "engine/Resources.h"
#include "engine/WidgetButton.h"
#include "engine/WidgetLayout.h"
#include "engine/WidgetScrollArea.h"
#include "relics/Relic.h"
#include "relics/RelicController.h"
#include "ui/UIRelicShop.h"
#include "ui/Window.h"

namespace game {

using namespace engine;
using Json = nlohmann::ordered_json;

// Keeps a pointer to the shop, which must outlive the strip.
UIRelicStrip::UIRelicStrip(Widget& page, UIRelicShop& shop, const std::string& source) : _shop(&shop) {
    RelicBuyButton = Window::Require<WidgetButton>(page, "RelicBuyButton", WidgetKind::Button, source);
    RelicHelpText = Window::Require<Widget>(page, "RelicHelpText", WidgetKind::Text, source);
    RelicBoughtContainer = Window::Require<WidgetScrollArea>(page, "List", WidgetKind::ScrollArea, source);
    _buy = RelicBuyButton->onClick.Subscribe([this] { _shop->Show(); });

    // The panel template, parsed once and checked by binding one panel to it.
    _panelSource = Resources::ResolveFile(UIRelic::LayoutPath).value_or(std::string(UIRelic::LayoutPath));
    auto text = Resources::LoadText(UIRelic::LayoutPath);
    if (!text) throw std::runtime_error(std::string(UIRelic::LayoutPath) + ": layout not found");
    _panelTemplate = std::make_unique<Json>();
    try {
        *_panelTemplate = Json::parse(*text);
    } catch (const Json::exception& e) {
        throw std::runtime_error(_panelSource + ": not valid JSON: " + e.what());
    }
    // A trial panel, thrown away at the end of the constructor. A widget missing from the layout
    // is thus reported at start-up, not when the first relic is bought.
    std::unique_ptr<Widget> probe = WidgetLayout::FromJson(*_panelTemplate, _panelSource);
    UIRelic check(*probe, nullptr, _panelSource);
}

UIRelicStrip::~UIRelicStrip() { _panels.clear(); }

void UIRelicStrip::Init() {
    // Makes Init repeatable: panels bound to earlier relics go before the current ones are read.
    ClearRelics();
    GameController* gc = GameController::Instance;
    if (!gc || !gc->relicController) return;
    for (Relic* relic : gc->relicController->GetRelicsBought()) AddRelic(relic);
}

void UIRelicStrip::AddRelic(Relic* relic) {
    // Works on a copy, so the relic's name never ends up in the shared template.
    Json desc = *_panelTemplate;
    desc["name"] = std::string(RelicTypeName(relic->relicType));
    Widget* panel = RelicBoughtContainer->AddChild(WidgetLayout::FromJson(desc, _panelSource));
    _panels.push_back(std::make_unique<UIRelic>(*panel, relic, _panelSource));
    _panels.back()->Start();
    RelicHelpText->visible = false;
    GameController* gc = GameController::Instance;
    // Once no relic is left to offer, the button to the shop goes. Within the strip, only
    // ClearRelics brings it back.
    if (RelicBuyButton->visible && gc && gc->relicController && gc->relicController->GetRelicsToBuy().empty())
        RelicBuyButton->visible = false;
    Relayout();
}

void UIRelicStrip::ClearRelics() {
    // The UIRelic objects go before the widgets, as they hold plain pointers to them and
    // subscriptions to their buttons.
    _panels.clear();
    RelicBoughtContainer->DestroyChildren();
    RelicHelpText->visible = true;
    RelicBuyButton->visible = true;
    Relayout();
}

void UIRelicStrip::Relayout() {
    // Stacks the children with a gap above, between and below them. With a gap of 10 and two
    // panels 100 high, they land at 10 and 120 and the content is 230 high; an empty list is one
    // gap high.
    float y = PanelGap;
    for (size_t i = 0; i < RelicBoughtContainer->ChildCount(); ++i) {
        Widget* w = RelicBoughtContainer->Child(i);
        w->rect.y = y;
        y += w->rect.height + PanelGap;
    }
    RelicBoughtContainer->contentSize = {RelicBoughtContainer->rect.width, y};
    // The offset is set again to its own value so that it is applied against the new content size.
    RelicBoughtContainer->SetContentOffset(RelicBoughtContainer->ContentOffset());
}

}  // namespace game
