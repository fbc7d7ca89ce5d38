/*
 * Turns pointer events and console clicks into one press flag that decides which event lists fire.
 */
#include "engine/WidgetButton.h"

namespace engine {

WidgetButton::WidgetButton(std::string name, std::string sprite)
    : Widget(std::move(name), WidgetKind::Button), sprite(std::move(sprite)) {}

WidgetButton::WidgetButton(std::string name, WidgetKind kind) : Widget(std::move(name), kind) {}

bool WidgetButton::Press() {
    if (_pressed || !Interactive()) return false;
    _pressed = true;
    onPress.Invoke();
    return true;
}

void WidgetButton::Release(bool over) {
    if (!_pressed) return;
    // Cleared before any listener runs, so a handler may press again; Interactive() is asked after
    // onRelease, whose listeners may have disabled the button.
    _pressed = false;
    onRelease.Invoke();
    if (over && Interactive()) {
        Clicked();
        onClick.Invoke();
    }
}

bool WidgetButton::Click() {
    if (!Press()) return false;
    Release(true);
    return true;
}

void WidgetButton::OnPointerDown(glm::vec2) { Press(); }

void WidgetButton::OnPointerUp(glm::vec2, bool over) { Release(over); }

}  // namespace engine
