/*
 * Shows the time left of a running AutoFinger and hides its indicator in any other state. Start
 * subscribes the refresh to the controller's timer action, if there is a controller, and refreshes
 * once itself so the indicator is right before the first tick.
 */
#include "ui/UIAutoFinger.h"

#include <cmath>

#include "common/NumberFormatter.h"
#include "core/GameController.h"
#include "powerups/AutoFinger.h"
#include "ui/WidgetRequire.h"

namespace game {

UIAutoFinger::UIAutoFinger(engine::Widget& indicator, AutoFinger* powerUp, const std::string& source)
    : powerUp(powerUp), _indicator(&indicator) {
    coolDownText = RequireWidget<engine::WidgetText>(indicator, "coolDownText", source);
}

void UIAutoFinger::Start() {
    if (GameController* gc = GameController::Instance) _refresh = gc->RefreshTimerAction.Subscribe(this, &UIAutoFinger::RefreshTimer);
    RefreshTimer();
}

void UIAutoFinger::RefreshTimer() {
    if (powerUp && powerUp->state == PowerUp::StateName::Using) {
        const float left = static_cast<float>(powerUp->currentDuration) - powerUp->ElapsedTime();
        // Cutting off the fraction and adding one counts the current second as whole: 4.3 s left
        // shows as 5, and 0.2 s as 1 instead of 0.
        coolDownText->SetText(NumberFormatter::FormatTime(static_cast<int>(left) + 1, false, true));
        _indicator->visible = true;
    } else {
        _indicator->visible = false;
        coolDownText->SetText("");
    }
}

}  // namespace game
