/*
 * Turns drag and wheel input into a content offset. Changes to the offset go through
 * SetContentOffset, which clamps them, and ChildShift passes the negated offset on to place the
 * children.
 */
#include "engine/WidgetScrollArea.h"

#include <algorithm>
#include <nlohmann/json.hpp>

namespace engine {

WidgetScrollArea::WidgetScrollArea(std::string name) : Widget(std::move(name), WidgetKind::ScrollArea) {}

glm::vec2 WidgetScrollArea::MaxOffset() const {
    // Content smaller than the area gives 0, which keeps the clamp's upper bound from falling
    // below its lower one.
    return {std::max(0.0f, contentSize.x - rect.width), std::max(0.0f, contentSize.y - rect.height)};
}

void WidgetScrollArea::SetContentOffset(glm::vec2 offset) {
    glm::vec2 max = MaxOffset();
    _offset = {std::clamp(offset.x, 0.0f, max.x), std::clamp(offset.y, 0.0f, max.y)};
}

bool WidgetScrollArea::ScrollBy(glm::vec2 delta) {
    glm::vec2 before = _offset;
    SetContentOffset(_offset + delta);
    return _offset != before;
}

void WidgetScrollArea::OnPointerDown(glm::vec2 canvasPoint) { _lastPointer = canvasPoint; }

void WidgetScrollArea::OnPointerDrag(glm::vec2 canvasPoint) {
    // Dragging pulls the content along with the pointer, also in a group shrunk to fit the canvas.
    const float scale = CanvasScale() * childScale;
    // Old minus new: at scale 1 a drag 30 units left raises the x offset by 30, at scale 0.5 by
    // 60.
    ScrollBy((_lastPointer - canvasPoint) / (scale > 0 ? scale : 1.0f));
    _lastPointer = canvasPoint;
}

bool WidgetScrollArea::OnScroll(glm::vec2 delta) { return ScrollBy(delta); }

void WidgetScrollArea::DescribeFields(nlohmann::ordered_json& out) const {
    out["offset"] = {_offset.x, _offset.y};
}

}  // namespace engine
