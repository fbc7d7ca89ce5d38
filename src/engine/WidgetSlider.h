#pragma once
// A horizontal bar with a value between a minimum and a maximum (the loading bar, volume settings).
// When it is enabled the pointer sets the value from its position along the bar.
#include <string>

#include "engine/Event.h"
#include "engine/Widget.h"

namespace engine {

class WidgetSlider : public Widget {
public:
    explicit WidgetSlider(std::string name, float minimum = 0, float maximum = 1, float value = 0);

    std::string sprite;      // the bar's background
    std::string fillSprite;  // the filled part
    Color color;
    Color fillColor;
    bool wholeNumbers = false;  // values are rounded to integers
    Event<float> onValueChanged;

    float Min() const { return _min; }
    float Max() const { return _max; }
    float Value() const { return _value; }
    // 0 at the minimum, 1 at the maximum (0 when both are equal).
    float NormalizedValue() const;
    // A reversed range is put in order; the value is clamped into the new range.
    void SetRange(float minimum, float maximum);
    // Clamped to the range (and rounded with wholeNumbers); fires onValueChanged when it changes.
    void SetValue(float value);

    void OnPointerDown(glm::vec2 canvasPoint) override;
    void OnPointerDrag(glm::vec2 canvasPoint) override;

protected:
    void DescribeFields(nlohmann::ordered_json& out) const override;

private:
    float Constrain(float value) const;

    float _min;
    float _max;
    float _value;
};

}  // namespace engine
