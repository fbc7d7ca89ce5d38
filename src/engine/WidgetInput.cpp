/*
 * Follows one pointer press from down to up over a widget tree and converts between window and
 * canvas points. The press is kept as an id and looked up in the tree for each event, so a widget
 * removed in between is simply not found. Up and cancel clear the id.
 */
#include "engine/WidgetInput.h"

#include <algorithm>

namespace engine {

namespace {

Widget* FindById(Widget& w, uint64_t id) {
    if (w.Id() == id) return &w;
    for (size_t i = 0; i < w.ChildCount(); ++i)
        if (Widget* found = FindById(*w.Child(i), id)) return found;
    return nullptr;
}

bool IsSelfOrAncestor(const Widget* ancestor, const Widget* w) {
    for (; w; w = w->Parent())
        if (w == ancestor) return true;
    return false;
}

}  // namespace

Widget* WidgetInput::PointerDown(glm::vec2 canvasPoint) {
    // A second down without an up ends the earlier press first, as not over, so a button does not
    // click.
    if (Widget* previous = Pressed()) previous->OnPointerUp(canvasPoint, false);
    _pressedId = 0;
    Widget* hit = _root.HitTest(canvasPoint);
    if (!hit) return nullptr;
    _pressedId = hit->Id();
    hit->OnPointerDown(canvasPoint);
    return hit;
}

void WidgetInput::PointerMove(glm::vec2 canvasPoint) {
    if (Widget* pressed = Pressed()) pressed->OnPointerDrag(canvasPoint);
}

void WidgetInput::PointerUp(glm::vec2 canvasPoint) {
    Widget* pressed = Pressed();
    // Cleared before the callback, so a handler asking Pressed() gets null.
    _pressedId = 0;
    if (!pressed) return;
    // Coming up on a descendant of the pressed widget counts as over it too.
    bool over = IsSelfOrAncestor(pressed, _root.HitTest(canvasPoint));
    pressed->OnPointerUp(canvasPoint, over);
}

void WidgetInput::Cancel() {
    Widget* pressed = Pressed();
    _pressedId = 0;
    if (pressed) pressed->OnPointerUp(glm::vec2(-1, -1), false);
}

bool WidgetInput::Scroll(glm::vec2 canvasPoint, glm::vec2 delta) {
    // The nearest scroll area decides alone: if it does not move, outer ones are not tried.
    for (Widget* w = _root.HitTest(canvasPoint); w; w = w->Parent())
        if (w->Kind() == WidgetKind::ScrollArea) return w->OnScroll(delta);
    return false;
}

Widget* WidgetInput::Pressed() const { return _pressedId ? FindById(_root, _pressedId) : nullptr; }

float WidgetInput::CanvasScale(glm::vec2 windowSize) {
    return std::min(windowSize.x / Widget::CanvasWidth, windowSize.y / Widget::CanvasHeight);
}

glm::vec2 WidgetInput::WindowToCanvas(glm::vec2 windowPoint, glm::vec2 windowSize) {
    float scale = CanvasScale(windowSize);
    if (scale <= 0) return {0, 0};
    // A 1080 x 2400 window has scale 1 and margin (0, 240), so window point (540, 240) is canvas
    // point (540, 0).
    glm::vec2 margin = (windowSize - glm::vec2(Widget::CanvasWidth, Widget::CanvasHeight) * scale) * 0.5f;
    return (windowPoint - margin) / scale;
}

glm::vec2 WidgetInput::CanvasToWindow(glm::vec2 canvasPoint, glm::vec2 windowSize) {
    float scale = CanvasScale(windowSize);
    glm::vec2 margin = (windowSize - glm::vec2(Widget::CanvasWidth, Widget::CanvasHeight) * scale) * 0.5f;
    return canvasPoint * scale + margin;
}

}  // namespace engine
