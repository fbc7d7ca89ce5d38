/*
 * Fills one day's entry of the daily bonus panel: the constructor looks up the widgets, then Init
 * writes a bonus into them. The day decides the mark and the fading, the type decides colour,
 * prefix, background and picture. The widgets belong to the layout tree, so an entry must not be
 * used once that tree is destroyed.
 */
#include "ui/UIIndividualDayBonus.h"

#include "common/NumberFormatter.h"
#include "core/Const.h"
#include "engine/WidgetImage.h"
#include "engine/WidgetText.h"
#include "ui/Window.h"

namespace game {

using namespace engine;

namespace {

engine::Color Of(const game::Color& c) { return engine::Color{c.r, c.g, c.b, c.a}; }

}  // namespace

UIIndividualDayBonus::UIIndividualDayBonus(Widget& entry, const std::string& source) : _entry(&entry) {
    typeImage = Window::Require<WidgetImage>(entry, "typeImage", WidgetKind::Image, source);
    dayText = UIShip::Label(Window::Require<WidgetText>(entry, "dayText", WidgetKind::Text, source), "Day");
    qtyText = Window::Require<WidgetText>(entry, "qtyText", WidgetKind::Text, source);
    today = Window::Require<Widget>(entry, "today", WidgetKind::Panel, source);
    background = Window::Require<WidgetImage>(entry, "background", WidgetKind::Image, source);
}

void UIIndividualDayBonus::Init(const DailyBonus& bonus, int currentDay) {
    // With currentDay 4, days 1 to 3 get alpha 0.3, day 4 is marked at full alpha, and later days
    // are full but unmarked.
    today->visible = bonus.day == currentDay;
    _entry->alpha = bonus.day < currentDay ? CollectedAlpha : 1.0f;
    _bonus = bonus;
    const std::string amount = NumberFormatter::Format(bonus.quantity);
    switch (bonus.type) {
        case DailyBonusType::gold:
            qtyText->color = Of(Const::colorGold);
            qtyText->SetText(std::string(Const::gold) + amount);
            background->sprite = std::string(backgroundGold);
            break;
        case DailyBonusType::diamonds:
            qtyText->color = Of(Const::colorDiamond);
            qtyText->SetText(std::string(Const::diamond) + " " + amount);
            background->sprite = std::string(backgroundDiamond);
            break;
        case DailyBonusType::relics:
            qtyText->color = Of(Const::colorRelic);
            qtyText->SetText(std::string(Const::relicGold) + amount);
            background->sprite = std::string(backgroundRelic);
            break;
        // The background is not written here, so it keeps the layout's sprite as long as the entry
        // is fresh; UIDailyBonus builds new entries each time it opens.
        default:
            qtyText->color = engine::Color{1, 1, 1, 1};
            qtyText->SetText(amount);
            break;
    }
    dayText.SetValue(0, std::to_string(bonus.day));
    typeImage->sprite = std::string(ImagePrefix) + std::string(DailyBonusTypeName(bonus.type));
}

}  // namespace game
