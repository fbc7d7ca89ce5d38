#pragma once
// One day's entry in the daily bonus panel: the reward's picture and amount on a background of its
// currency, the day number, and the mark on today's entry. Days already collected in this cycle are
// drawn faint.
#include <string>
#include <string_view>

#include "bonuses/DailyBonus.h"
#include "ui/UIShip.h"

namespace engine {
class Widget;
class WidgetImage;
class WidgetText;
}  // namespace engine

namespace game {

class UIIndividualDayBonus {
public:
    static constexpr std::string_view LayoutPath = "UI/DailyBonus";
    static constexpr std::string_view ImagePrefix = "TexturesPack/DailyBonus/";
    static constexpr float CollectedAlpha = 0.3f;
    // The backgrounds of gold, diamond and relic-gold days; the other days keep the layout's.
    static constexpr std::string_view backgroundGold = "DailyBonusBackGold";
    static constexpr std::string_view backgroundDiamond = "DailyBonusBackDiamond";
    static constexpr std::string_view backgroundRelic = "DailyBonusBackRelic";

    // Binds to an entry built from "UI/DailyBonus"; throws naming the source and the widget when one
    // is missing.
    UIIndividualDayBonus(engine::Widget& entry, const std::string& sourceName);

    engine::WidgetImage* typeImage = nullptr;
    UIShip::Label dayText;
    engine::WidgetText* qtyText = nullptr;
    engine::Widget* today = nullptr;
    engine::WidgetImage* background = nullptr;

    void Init(const DailyBonus& bonus, int currentDay);
    const DailyBonus& Bonus() const { return _bonus; }
    engine::Widget& Entry() const { return *_entry; }

private:
    engine::Widget* _entry;
    DailyBonus _bonus;
};

}  // namespace game
