/*
 * Fills one achievements row from the controller's data. The constructor binds the row's widgets,
 * then Init must choose the type before the row shows anything meaningful. RefreshDescription
 * rewrites the texts that depend on progress, and SetStars is static so that the toast can use it
 * on its own panel.
 */
#include "ui/UIAchievement.h"

#include <algorithm>

#include "engine/WidgetImage.h"
#include "engine/WidgetText.h"
#include "ui/Window.h"

namespace game {

using namespace engine;

UIAchievement::UIAchievement(Widget& row, const AchievementsController& controller, const std::string& source)
    : _row(&row), _controller(&controller) {
    image = Window::Require<WidgetImage>(row, "image", WidgetKind::Image, source);
    description = UIShip::Label(Window::Require<WidgetText>(row, "description", WidgetKind::Text, source));
    panelStars = Window::Require<Widget>(row, "panelStars", WidgetKind::Panel, source);
    progress = Window::Require<WidgetText>(row, "progress", WidgetKind::Text, source);
}

void UIAchievement::SetStars(Widget& panel, int on) {
    // The toast passes the level plus one, so a count past the top is cut: 6 lights all five.
    on = std::clamp(on, 0, AchievementLevelCount);
    if (panel.ChildCount() == static_cast<size_t>(AchievementLevelCount)) {
        // Lit again in place (a toast shown once more).
        for (int i = 0; i < AchievementLevelCount; ++i)
            if (auto* star = dynamic_cast<WidgetImage*>(panel.Child(static_cast<size_t>(i)))) star->sprite = i < on ? StarOn : StarOff;
        return;
    }
    panel.DestroyChildren();
    // Square stars must fit both ways: a panel 200 wide and 30 high gives min(30, 40) = 30, with
    // stars at x 0, 30, 60, 90 and 120.
    const float size = std::min(panel.rect.height, panel.rect.width / AchievementLevelCount);
    for (int i = 0; i < AchievementLevelCount; ++i) {
        auto* star = panel.CreateChild<WidgetImage>("Star" + std::to_string(i), std::string(i < on ? StarOn : StarOff));
        star->rect = {static_cast<float>(i) * size, 0, size, size};
    }
}

void UIAchievement::Init(AchievementType t) {
    type = t;
    description.Word(_controller->GetAchievementDescriptionWord(type));
    image->sprite = _controller->GetAchievementSprite(type);
    SetStars(*panelStars, _controller->GetLevel(type));
    RefreshDescription();
}

// Leaves the stars and picture as Init set them, so a level gained while the row is up needs Init
// again.
void UIAchievement::RefreshDescription() {
    description.SetValue(0, _controller->GetAchievementDescriptionValue(type));
    progress->SetText(_controller->GetAchievementProgress(type));
}

}  // namespace game
