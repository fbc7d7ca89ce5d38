#pragma once
// A viewport over content larger than itself (lists of ships, relics, achievements). Its children are
// laid out in content units and moved up and left by the content offset; they are only hit inside the
// area's rect. The offset stays between 0 and contentSize minus the area's size.
#include <string>

#include "engine/Widget.h"

namespace engine {

class WidgetScrollArea : public Widget {
public:
    explicit WidgetScrollArea(std::string name);

    glm::vec2 contentSize{0, 0};

    glm::vec2 ContentOffset() const { return _offset; }
    glm::vec2 MaxOffset() const;
    void SetContentOffset(glm::vec2 offset);
    // Moves the content offset by delta; true when it moved.
    bool ScrollBy(glm::vec2 delta);

    void OnPointerDown(glm::vec2 canvasPoint) override;
    void OnPointerDrag(glm::vec2 canvasPoint) override;
    bool OnScroll(glm::vec2 delta) override;

protected:
    glm::vec2 ChildShift() const override { return -_offset; }
    bool ClipsChildren() const override { return true; }
    void DescribeFields(nlohmann::ordered_json& out) const override;

private:
    glm::vec2 _offset{0, 0};
    glm::vec2 _lastPointer{0, 0};
};

}  // namespace engine
