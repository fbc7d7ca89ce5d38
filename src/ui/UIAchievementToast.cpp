#include "ui/UIAchievementToast.h"

#include <algorithm>
#include <charconv>

#include "core/Const.h"
#include "engine/WidgetImage.h"
#include "engine/WidgetText.h"
#include "presentation/SoundController.h"
#include "ui/UIAchievement.h"
#include "ui/Window.h"

namespace game {

using namespace engine;

namespace {
// Room for any description and diamond count in any language: a toast is built once, and its showings
// in play then reuse the room instead of allocating.
constexpr size_t DescriptionRoom = 160;
constexpr size_t DiamondRoom = 32;
}  // namespace

UIAchievementToast::UIAchievementToast(Widget& toast, const AchievementsController& controller, const std::string& source)
    : image(Window::Require<WidgetImage>(toast, "image", WidgetKind::Image, source)),
      description(Window::Require<WidgetText>(toast, "description", WidgetKind::Text, source)),
      _toast(&toast),
      _controller(&controller) {
    diamondText = Window::Require<WidgetText>(toast, "diamondText", WidgetKind::Text, source);
    panelStars = Window::Require<Widget>(toast, "panelStars", WidgetKind::Panel, source);
    // The stars are made once; each showing only lights them.
    UIAchievement::SetStars(*panelStars, 0);
    description.SetValue(0, {});
    description.Reserve(DescriptionRoom);
    description.Start();
    _diamondLine.reserve(DiamondRoom);
    diamondText->ReserveText(DiamondRoom);
    size_t sprite = 0;
    for (int i = 0; i < AchievementTypeCount; ++i)
        sprite = std::max(sprite, controller.GetAchievementSprite(static_cast<AchievementType>(i)).size());
    image->sprite.reserve(sprite);
    ReserveTasks(1);  // its fade
}

UIAchievementToast::~UIAchievementToast() { StopAllTasks(); }

void UIAchievementToast::Init(AchievementType t) {
    type = t;
    StopAllTasks();
    _shown = true;
    _toast->visible = true;
    if (const auto word = EnumWordsFromName(_controller->GetAchievementDescriptionWord(type))) description.Word(*word);
    // "+ º 5", joined in the kept buffer.
    char digits[16];
    char* const end = std::to_chars(digits, digits + sizeof(digits), _controller->GetDiamondsAmount(type)).ptr;
    _diamondLine.assign("+ ");
    _diamondLine.append(Const::diamond);
    _diamondLine.push_back(' ');
    _diamondLine.append(digits, static_cast<size_t>(end - digits));
    diamondText->SetText(_diamondLine);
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
