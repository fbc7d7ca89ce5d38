#pragma once
// The relics tab's page: one level-up panel per bought relic (built from "UI/RelicPanel"), stacked in
// the page's list in the order they were bought, the help text shown while none is, and the button
// that opens the relic market, hidden once every relic is bought.
#include <memory>
#include <nlohmann/json_fwd.hpp>
#include <string>
#include <vector>

#include "engine/Connection.h"
#include "ui/UIRelic.h"

namespace engine {
class Widget;
class WidgetButton;
class WidgetScrollArea;
}  // namespace engine

namespace game {

class Relic;
class UIRelicShop;

class UIRelicStrip {
public:
    static constexpr float PanelGap = 12;

    // Binds to the relics tab's page; the market button opens `shop`. Throws naming the source and
    // the widget when one is missing or the panel layout is unusable.
    UIRelicStrip(engine::Widget& page, UIRelicShop& shop, const std::string& sourceName);
    ~UIRelicStrip();
    UIRelicStrip(const UIRelicStrip&) = delete;
    UIRelicStrip& operator=(const UIRelicStrip&) = delete;

    engine::WidgetButton* RelicBuyButton = nullptr;
    engine::Widget* RelicHelpText = nullptr;
    engine::WidgetScrollArea* RelicBoughtContainer = nullptr;

    // Lists the game's bought relics afresh (after a game is applied).
    void Init();
    void AddRelic(Relic* relic);
    // Every panel goes; the help text and the market button show again.
    void ClearRelics();
    const std::vector<std::unique_ptr<UIRelic>>& Panels() const { return _panels; }

private:
    void Relayout();
    UIRelicShop* _shop;
    std::unique_ptr<nlohmann::ordered_json> _panelTemplate;
    std::string _panelSource;
    std::vector<std::unique_ptr<UIRelic>> _panels;
    engine::Connection _buy;
};

}  // namespace game
