#pragma once
// A bought relic's panel in the relics tab: its picture, name, level and effect, and the level-up
// button with the price and gain of one level. Buying quickly (a purchase within half a second of the
// last) or holding the button half a second brings out the x10, x100 and maximum buttons, offered only
// as far as the relic gold and the relic's level limit allow; they go two seconds after the last use.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "engine/Connection.h"
#include "engine/DateTime.h"
#include "relics/RelicType.h"
#include "ui/UIShip.h"

namespace engine {
class Widget;
class WidgetButton;
class WidgetImage;
class WidgetText;
}  // namespace engine

namespace game {

class BaseMessage;
class Relic;

class UIRelic {
public:
    static constexpr std::string_view LayoutPath = "UI/RelicPanel";
    static constexpr double quickMilliseconds = 500;
    static constexpr double extendedMilliseconds = 2000;

    // Binds to a panel built from "UI/RelicPanel" (relic may be null only for a layout check). Throws
    // naming the source and the widget when one is missing.
    UIRelic(engine::Widget& panel, Relic* relic, const std::string& sourceName);
    ~UIRelic();
    UIRelic(const UIRelic&) = delete;
    UIRelic& operator=(const UIRelic&) = delete;

    UIShip::Label nameText, levelText, descriptionText, levelUpButtonText;
    engine::WidgetText* levelUpTextButtonMax = nullptr;
    engine::WidgetImage* image = nullptr;
    engine::WidgetButton* levelUpButton = nullptr;
    engine::WidgetText* relicGoldText = nullptr;
    engine::WidgetText* addLevelUpText = nullptr;
    engine::WidgetButton* levelUpButton10 = nullptr;
    engine::WidgetText* relicGoldText10 = nullptr;
    engine::WidgetText* addLevelUpText10 = nullptr;
    engine::WidgetButton* levelUpButton100 = nullptr;
    engine::WidgetText* relicGoldText100 = nullptr;
    engine::WidgetText* addLevelUpText100 = nullptr;
    engine::WidgetButton* levelUpButtonMax = nullptr;
    engine::WidgetText* relicGoldTextMax = nullptr;
    engine::WidgetText* addLevelUpTextMax = nullptr;

    Relic* relic = nullptr;
    bool maxLevel = false;
    int32_t maxLevelUp = 0;
    engine::DateTime lastClick;
    bool showingExtendedButtons = false;
    engine::DateTime timeDown;
    bool isDown = false;

    engine::Widget& Panel() const { return *_panel; }

    // Follows the game controller's refresh tick and relic gold, the relic and the notation; draws.
    void Start();
    void Refresh();
    void RefreshRelicGold(double relicGold);
    void PointerDown();
    void PointerUp();
    void Click();
    void LevelUp(int amount);
    void LevelUpMax();
    void ShowExtendedLevelUpButtons();
    void HideExtendedLevelUpButtons();
    void RefreshTimer();
    bool RefreshMessage(BaseMessage* message);

private:
    engine::Widget* _panel;
    // Last, so they end first: the buttons, and what Start follows.
    std::vector<engine::Connection> _buttons;
    std::vector<engine::Connection> _followed;
};

}  // namespace game
