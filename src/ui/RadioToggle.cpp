#include "ui/RadioToggle.h"

#include "engine/WidgetToggle.h"

namespace game {

RadioToggle::RadioToggle(engine::WidgetToggle& toggle) : _toggle(&toggle) {
    _changed = toggle.onValueChanged.Subscribe(this, &RadioToggle::ChangeValue);
}

void RadioToggle::ChangeValue(bool active) {
    if (active) onChecked.Invoke();
}

}  // namespace game
