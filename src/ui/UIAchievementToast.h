#pragma once
// The notice of a level just reached: it shows the type's picture and description, the stars with the
// new one lit and the diamonds paid, plays its chime, holds for three seconds, then fades out and
// takes itself off the screen.
#include <string>
#include <string_view>

#include "achievements/AchievementsController.h"
#include "engine/Task.h"
#include "lang/LanguageUpdater.h"

namespace engine {
class Widget;
class WidgetImage;
class WidgetText;
}  // namespace engine

namespace game {

class UIAchievementToast : public engine::TaskHost {
public:
    static constexpr std::string_view LayoutPath = "UI/AchievementToast";
    static constexpr std::string_view Sound = "achievement";
    static constexpr float HoldSeconds = 3;
    static constexpr float FadeStep = 0.05f;  // opacity lost every FadeStep seconds

    // Binds to a toast built from "UI/AchievementToast" and already placed in its container.
    UIAchievementToast(engine::Widget& toast, const AchievementsController& controller, const std::string& sourceName);
    ~UIAchievementToast() override;

    engine::WidgetImage* image = nullptr;
    LanguageUpdater description;
    engine::WidgetText* diamondText = nullptr;
    engine::Widget* panelStars = nullptr;
    AchievementType type = AchievementType::totalGold;

    // Called before the level rises: the stars include the level being reached.
    void Init(AchievementType type);
    void RefreshDescription();
    // Off the screen (faded out, or not shown yet): free to announce the next level.
    bool Finished() const { return !_shown; }
    engine::Widget* Toast() const { return _toast; }

private:
    engine::Task Fade();
    engine::Widget* _toast;
    std::string _diamondLine;  // the diamonds' text, built in place at each showing
    const AchievementsController* _controller;
    bool _shown = false;
};

}  // namespace game
