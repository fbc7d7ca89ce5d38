#pragma once
// A picture by sprite name, tinted by a colour, optionally filled only in part: a horizontal or
// vertical bar, or a radial ring that starts at the top and runs clockwise (health and timer rings).
// An empty sprite name draws a plain rectangle of the colour.
#include <string>

#include "engine/Widget.h"

namespace engine {

enum class FillMethod { None, Horizontal, Vertical, Radial };

class WidgetImage : public Widget {
public:
    explicit WidgetImage(std::string name, std::string sprite = {});

    std::string sprite;
    // Turn of the picture about its centre, in degrees (decorative rings spin this way).
    float rotation = 0;
    Color color;
    FillMethod fillMethod = FillMethod::None;
    bool fillClockwise = true;

    float FillAmount() const { return _fillAmount; }
    // Clamped to 0..1; a value that is not a number empties the fill.
    void SetFillAmount(float amount);

    static std::string_view FillMethodName(FillMethod method);

protected:
    void DescribeFields(nlohmann::ordered_json& out) const override;

private:
    float _fillAmount = 1;
};

}  // namespace engine
