#pragma once
// A ring-shaped progress bar: the fill amount of the image of its first child (0 = empty, 1 = full ring).
#include "engine/Widget.h"

namespace engine {
class WidgetImage;
}

namespace game {

class RadialSlider {
public:
    RadialSlider() = default;
    // Throws std::runtime_error naming the bar when its first child is not an image.
    explicit RadialSlider(engine::Widget& bar);

    float Value() const { return val; }
    void Value(float value);

    engine::WidgetImage* fill = nullptr;
    float val = 0;
};

}  // namespace game
