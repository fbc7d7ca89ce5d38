/*
 * Forwards a toggle's changes through ChangeValue, which updates the check before invoking
 * onChecked; the constructor sets the check without invoking it.
 */
#include "ui/RadioToggle.h"

#include "engine/Widget.h"
#include "engine/WidgetToggle.h"

namespace game {

RadioToggle::RadioToggle(engine::WidgetToggle& toggle) : _toggle(&toggle), _check(toggle.FindByName("Check")) {
    if (_check) _check->visible = toggle.IsOn();
    _changed = toggle.onValueChanged.Subscribe(this, &RadioToggle::ChangeValue);
}

void RadioToggle::ChangeValue(bool active) {
    if (_check) _check->visible = active;
    if (active) onChecked.Invoke();
}

}  // namespace game
