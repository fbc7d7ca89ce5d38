/*
 * Shows a power-up's state on a quick-use button and asks it to start on a click. RefreshTimer
 * reads the state and elapsed time afresh on each tick and redraws from them; what carries over
 * between ticks is the glow's alpha and its current step. With a null power-up the slot is bound
 * but nothing is drawn on it from a state.
 */
#include "ui/UIPowerUpButton.h"

#include <cmath>

#include "common/NumberFormatter.h"
#include "core/GameController.h"
#include "powerups/PowerUp.h"
#include "ui/WidgetRequire.h"

namespace game {

using namespace engine;
using State = PowerUp::StateName;

namespace {
// A cooling-down icon is dimmed, so the buttons that can be started stand out.
constexpr engine::Color Lit{1, 1, 1, 1};
constexpr engine::Color Dimmed{0.45f, 0.47f, 0.52f, 1};
}  // namespace

UIPowerUpButton::UIPowerUpButton(Widget& slot, PowerUp* powerUp, const std::string& source) : powerUp(powerUp), _slot(&slot) {
    useButton = RequireWidget<WidgetButton>(slot, "useButton", source);
    image = RequireWidget<WidgetImage>(*useButton, "image", source);
    coolDownSlider = RequireWidget<WidgetImage>(slot, "coolDownSlider", source);
    coolDownText = RequireWidget<WidgetText>(slot, "coolDownText", source);
    glow = RequireWidget<WidgetImage>(slot, "glow", source);
    _connections.push_back(useButton->onClick.Subscribe(this, &UIPowerUpButton::Use));
}

UIPowerUpButton::~UIPowerUpButton() = default;

// Call once: another run would subscribe the timer a second time and take a further 0.2 from the
// glow's alpha.
void UIPowerUpButton::Start() {
    if (GameController* gc = GameController::Instance)
        _connections.push_back(gc->RefreshTimerAction.Subscribe(this, &UIPowerUpButton::RefreshTimer));
    glow->visible = false;
    glow->color.a -= 0.2f;
    Refresh();
    RefreshTimer();
}

void UIPowerUpButton::Refresh() {
    if (powerUp && !powerUp->imageSprite.empty()) image->sprite = powerUp->imageSprite;
}

// The state isn't checked here; RefreshTimer enables the button only in the Ready case.
void UIPowerUpButton::Use() {
    if (powerUp) powerUp->Use(true, 1);
}

void UIPowerUpButton::RefreshTimer() {
    if (!powerUp) return;
    // The countdown shows the whole part of the seconds left plus one, so it never reads 0 while it runs.
    auto countdown = [](float total, float elapsed) {
        // With 30 seconds in total and 12.4 gone, 17.6 are left, cut to 17 and shown as 18.
        return NumberFormatter::FormatTime(static_cast<int>(total - elapsed) + 1, false, false);
    };
    // Each case sets the button, ring, text and glow in full, so a change between any two states
    // leaves nothing behind.
    switch (powerUp->state) {
        case State::Unavailable:
            useButton->visible = false;
            useButton->enabled = false;
            coolDownText->SetText("");
            coolDownSlider->SetFillAmount(0);
            glow->visible = false;
            break;
        case State::Ready:
            useButton->visible = true;
            useButton->enabled = true;
            image->visible = true;
            image->color = Lit;
            coolDownText->SetText("");
            coolDownSlider->SetFillAmount(0);
            glow->visible = false;
            break;
        case State::Using: {
            useButton->visible = true;
            useButton->enabled = false;
            image->visible = true;
            image->color = Lit;
            const float elapsed = powerUp->ElapsedTime();
            const float total = static_cast<float>(powerUp->currentDuration);
            // 12 of 30 seconds fill the ring to 0.4; a zero duration shows it full instead of
            // dividing by zero.
            coolDownSlider->SetFillAmount(total > 0 ? elapsed / total : 1);
            coolDownText->SetText(countdown(total, elapsed));
            // The step turns at the bounds and is kept between them. From an alpha of 0.8 it goes
            // to 0.73, 0.66 and on down to 0.24, which is below 0.3, so the next tick climbs to
            // 0.31.
            if (glow->color.a < 0.3f) glowColor = engine::Color{0, 0, 0, 0.07f};
            else if (glow->color.a > 0.7f) glowColor = engine::Color{0, 0, 0, -0.07f};
            glow->color = engine::Color{glow->color.r + glowColor.r, glow->color.g + glowColor.g, glow->color.b + glowColor.b,
                                glow->color.a + glowColor.a};
            glow->visible = true;
            break;
        }
        case State::CoolDown: {
            useButton->visible = true;
            useButton->enabled = false;
            image->visible = true;
            image->color = Dimmed;
            const float elapsed = powerUp->ElapsedTime();
            const float total = static_cast<float>(powerUp->cooldown);
            // Runs the other way: after 45 of 60 seconds the ring is at 0.25.
            coolDownSlider->SetFillAmount(total > 0 ? 1 - elapsed / total : 0);
            coolDownText->SetText(countdown(total, elapsed));
            glow->visible = false;
            break;
        }
    }
}

}  // namespace game
