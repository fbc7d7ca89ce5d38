/*
 * Keeps a stored value and a ring image's fill in step: the constructor reads the image's current
 * fill, and later writes set both.
 */
#include "ui/RadialSlider.h"

#include <stdexcept>

#include "engine/WidgetImage.h"

namespace game {

RadialSlider::RadialSlider(engine::Widget& bar) {
    if (bar.ChildCount() > 0) fill = dynamic_cast<engine::WidgetImage*>(bar.Child(0));
    if (!fill) throw std::runtime_error("HUD: the ring \"" + bar.Path() + "\" needs an image as its first child");
    val = fill->FillAmount();
}

void RadialSlider::Value(float value) {
    val = value;
    fill->SetFillAmount(value);
}

}  // namespace game
