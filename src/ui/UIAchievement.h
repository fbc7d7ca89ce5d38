#pragma once
// One row of the achievements window: the type's picture, its description with the next threshold,
// five stars (lit for the levels reached) and the progress towards the next level ("45/100").
#include <string>
#include <string_view>

#include "achievements/AchievementsController.h"
#include "ui/UIShip.h"

namespace engine {
class Widget;
class WidgetImage;
class WidgetText;
}  // namespace engine

namespace game {

class UIAchievement {
public:
    static constexpr std::string_view LayoutPath = "UI/AchievementRow";
    static constexpr std::string_view StarOn = "AchievementStarOn";
    static constexpr std::string_view StarOff = "AchievementStarOff";

    // Binds to a row built from "UI/AchievementRow"; throws naming the source and the widget.
    UIAchievement(engine::Widget& row, const AchievementsController& controller, const std::string& sourceName);

    engine::WidgetImage* image = nullptr;
    UIShip::Label description;
    engine::Widget* panelStars = nullptr;
    engine::WidgetText* progress = nullptr;
    AchievementType type = AchievementType::totalGold;

    void Init(AchievementType type);
    void RefreshDescription();
    engine::Widget& Row() const { return *_row; }

    // Replaces the stars under panel: `on` lit ones, then unlit ones up to five, side by side.
    static void SetStars(engine::Widget& panel, int on);

private:
    engine::Widget* _row;
    const AchievementsController* _controller;
};

}  // namespace game
