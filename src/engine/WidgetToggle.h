#pragma once
// An on/off button. Toggles that share a group name within one widget tree are exclusive: turning one
// on turns the others off first (their onValueChanged(false) fires before this one's (true)). A click
// flips a toggle outside a group; inside a group it turns the toggle on, and turns it off again only
// when allowSwitchOff is set, so a group of tabs always keeps one open.
#include <string>

#include "engine/WidgetButton.h"

namespace engine {

class WidgetToggle : public WidgetButton {
public:
    explicit WidgetToggle(std::string name, std::string group = {});

    std::string group;
    bool allowSwitchOff = false;
    Event<bool> onValueChanged;

    bool IsOn() const { return _on; }
    // Setting the current state again fires nothing.
    void SetOn(bool on);
    // The toggle of this toggle's group that is on, in the tree this toggle belongs to; null if none.
    WidgetToggle* ActiveInGroup() const;

protected:
    void Clicked() override;
    void DescribeFields(nlohmann::ordered_json& out) const override;

private:
    bool _on = false;
};

}  // namespace engine
