#pragma once
// A toggle of a group in which one member is on (the settings' choices), with one more callback list,
// onChecked, called each time the toggle turns on and never when it turns off, so a window hears of
// the choice made and not of the one given up. A "Check" child, when the toggle has one, shows while
// it is on.
#include "engine/Connection.h"
#include "engine/Event.h"

namespace engine {
class Widget;
class WidgetToggle;
}

namespace game {

class RadioToggle {
public:
    explicit RadioToggle(engine::WidgetToggle& toggle);
    RadioToggle(const RadioToggle&) = delete;
    RadioToggle& operator=(const RadioToggle&) = delete;

    engine::WidgetToggle& Toggle() const { return *_toggle; }
    engine::Event<> onChecked;

    // The toggle's own value-changed handler.
    void ChangeValue(bool active);

private:
    engine::WidgetToggle* _toggle;
    engine::Widget* _check = nullptr;
    engine::Connection _changed;
};

}  // namespace game
