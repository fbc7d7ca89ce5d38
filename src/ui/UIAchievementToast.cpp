#include "ui/UIAchievementToast.h"

#include "core/Const.h"
#include "engine/WidgetImage.h"
#include "engine/WidgetText.h"
#include "presentation/SoundController.h"
#include "ui/UIAchievement.h"
#include "ui/Window.h"

namespace game {

using namespace engine;

UIAchievementToast::UIAchievementToast(Widget& toast, const AchievementsController& controller, const std::string& source)
    : _toast(&toast), _controller(&controller) {
    image = Window::Require<WidgetImage>(toast, "image", WidgetKind::Image, source);
    description = UIShip::Label(Window::Require<WidgetText>(toast, "description", WidgetKind::Text, source));
    diamondText = Window::Require<WidgetText>(toast, "diamondText", WidgetKind::Text, source);
    panelStars = Window::Require<Widget>(toast, "panelStars", WidgetKind::Panel, source);
    // The stars are made once; each showing only lights them.
    UIAchievement::SetStars(*panelStars, 0);
}

UIAchievementToast::~UIAchievementToast() { StopAllTasks(); }

void UIAchievementToast::Init(AchievementType t) {
    type = t;
    StopAllTasks();
    _shown = true;
    _toast->visible = true;
    description.Word(_controller->GetAchievementDescriptionWord(type));
    diamondText->SetText("+ " + std::string(Const::diamond) + " " + std::to_string(_controller->GetDiamondsAmount(type)));
    image->sprite = _controller->GetAchievementSprite(type);
    UIAchievement::SetStars(*panelStars, _controller->GetLevel(type) + 1);
    RefreshDescription();
    StartTask(Fade());
    if (SoundController* sound = SoundController::Instance) sound->PlaySound(Sound, 1.0f);
}

void UIAchievementToast::RefreshDescription() {
    // The level has not risen yet, so this is the threshold being reached.
    description.SetValue(0, _controller->GetAchievementDescriptionValue(type));
}

Task UIAchievementToast::Fade() {
    _toast->alpha = 1;
    co_await WaitForSeconds{HoldSeconds};
    while (_toast->alpha > 0) {
        co_await WaitForSeconds{FadeStep};
        _toast->alpha -= FadeStep;
    }
    _toast->visible = false;
    _shown = false;
}

}  // namespace game
