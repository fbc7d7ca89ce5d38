/*
 * Keeps toggles with the same group name exclusive by searching the widget tree on demand instead
 * of keeping a list of members. Clicks end in SetOn, which switches the others off and fires the
 * events. The search starts at the root, so the rule covers the widgets attached to that tree at
 * the time of the call.
 */
#include "engine/WidgetToggle.h"

#include <nlohmann/json.hpp>
#include <vector>

namespace engine {

namespace {

const Widget* TreeRoot(const Widget* w) {
    while (w->Parent()) w = w->Parent();
    return w;
}

template <class F>
void ForEachToggle(const Widget* w, F&& f) {
    // A widget comes before its children, so ActiveInGroup finds the first match in tree order.
    // The cast relies on Kind being Toggle only for WidgetToggle objects.
    if (w->Kind() == WidgetKind::Toggle) f(const_cast<WidgetToggle*>(static_cast<const WidgetToggle*>(w)));
    for (size_t i = 0; i < w->ChildCount(); ++i) ForEachToggle(w->Child(i), f);
}

}  // namespace

WidgetToggle::WidgetToggle(std::string name, std::string group)
    : WidgetButton(std::move(name), WidgetKind::Toggle), group(std::move(group)) {}

void WidgetToggle::SetOn(bool on) {
    if (on == _on) return;
    if (on && !group.empty()) {
        // Collected first: a listener may rearrange the tree while the others are switched off.
        std::vector<WidgetToggle*> others;
        ForEachToggle(TreeRoot(this), [&](WidgetToggle* t) {
            if (t != this && t->_on && t->group == group) others.push_back(t);
        });
        for (WidgetToggle* t : others) {
            // Cleared before its event, while this toggle is still off: if one other toggle was
            // on, its listener gets null from ActiveInGroup.
            t->_on = false;
            t->onValueChanged.Invoke(false);
        }
    }
    _on = on;
    onValueChanged.Invoke(on);
}

WidgetToggle* WidgetToggle::ActiveInGroup() const {
    if (group.empty()) return _on ? const_cast<WidgetToggle*>(this) : nullptr;
    WidgetToggle* active = nullptr;
    ForEachToggle(TreeRoot(this), [&](WidgetToggle* t) {
        if (!active && t->_on && t->group == group) active = t;
    });
    return active;
}

void WidgetToggle::Clicked() {
    if (group.empty()) SetOn(!_on);
    else if (!_on) SetOn(true);
    else if (allowSwitchOff) SetOn(false);
}

void WidgetToggle::DescribeFields(nlohmann::ordered_json& out) const {
    out["isOn"] = _on;
    if (!group.empty()) out["group"] = group;
}

}  // namespace engine
