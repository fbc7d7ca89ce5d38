/*
 * Holds a picture's settings, keeps its fill within range and reports sprite and fill when
 * described.
 */
#include "engine/WidgetImage.h"

#include <algorithm>
#include <cmath>
#include <nlohmann/json.hpp>

namespace engine {

WidgetImage::WidgetImage(std::string name, std::string sprite)
    : Widget(std::move(name), WidgetKind::Image), sprite(std::move(sprite)) {}

void WidgetImage::SetFillAmount(float amount) {
    // std::clamp would hand NaN straight back, as NaN compares false with both bounds, so it is
    // caught first.
    _fillAmount = std::isnan(amount) ? 0.0f : std::clamp(amount, 0.0f, 1.0f);
}

std::string_view WidgetImage::FillMethodName(FillMethod method) {
    switch (method) {
        case FillMethod::Horizontal: return "horizontal";
        case FillMethod::Vertical: return "vertical";
        case FillMethod::Radial: return "radial";
        case FillMethod::None: break;
    }
    return "none";
}

void WidgetImage::DescribeFields(nlohmann::ordered_json& out) const {
    out["sprite"] = sprite;
    // Without a fill method the amount is left out.
    if (fillMethod != FillMethod::None) out["fill"] = _fillAmount;
}

}  // namespace engine
