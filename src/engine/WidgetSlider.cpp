/*
 * Keeps a value inside an ordered range and reports its changes. The constructor, SetRange,
 * SetValue and pointer input all pass the value through Constrain, and the event fires after the
 * new value is stored, so a listener reads the current state.
 */
#include "engine/WidgetSlider.h"

#include <algorithm>
#include <cmath>
#include <nlohmann/json.hpp>

namespace engine {

WidgetSlider::WidgetSlider(std::string name, float minimum, float maximum, float value)
    : Widget(std::move(name), WidgetKind::Slider), _min(std::min(minimum, maximum)), _max(std::max(minimum, maximum)) {
    _value = Constrain(value);
}

float WidgetSlider::Constrain(float value) const {
    // NaN is replaced first because std::clamp would let it through. Rounding comes before the
    // clamp, so the range has the last word.
    if (std::isnan(value)) value = _min;
    if (wholeNumbers) value = std::round(value);
    return std::clamp(value, _min, _max);
}

float WidgetSlider::NormalizedValue() const { return _max > _min ? (_value - _min) / (_max - _min) : 0.0f; }

void WidgetSlider::SetRange(float minimum, float maximum) {
    _min = std::min(minimum, maximum);
    _max = std::max(minimum, maximum);
    float constrained = Constrain(_value);
    if (constrained != _value) {
        _value = constrained;
        onValueChanged.Invoke(_value);
    }
}

void WidgetSlider::SetValue(float value) {
    float constrained = Constrain(value);
    if (constrained == _value) return;
    _value = constrained;
    onValueChanged.Invoke(_value);
}

void WidgetSlider::OnPointerDown(glm::vec2 canvasPoint) { OnPointerDrag(canvasPoint); }

void WidgetSlider::OnPointerDrag(glm::vec2 canvasPoint) {
    if (!Interactive()) return;
    Rect r = CanvasRect();
    if (r.width <= 0) return;
    // Positions past either end count as that end: on a bar at x 100 with width 200, x 150 gives
    // 0.25 and x 400 gives 1.
    float t = std::clamp((canvasPoint.x - r.x) / r.width, 0.0f, 1.0f);
    SetValue(_min + t * (_max - _min));
}

void WidgetSlider::DescribeFields(nlohmann::ordered_json& out) const {
    out["value"] = _value;
    out["min"] = _min;
    out["max"] = _max;
}

}  // namespace engine
