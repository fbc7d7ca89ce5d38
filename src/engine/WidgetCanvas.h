#pragma once
// The interface's canvas for a window of any size and an interface scale. The layouts are drawn for the
// 1080 x 1920 reference; the canvas has as many units as the window and the scale give it (a 540 x 960
// window at 125 % is 864 x 1536 units), and WidgetCanvas places the root's top-level groups on it.
//
// Each top-level group keeps its size and its margin to the edge or corner its anchor names, centred
// along a free axis ("top": against the top edge, centred across). A group that would not fit shrinks
// whole (its childScale); the groups against one edge shrink together, so what the layout set side by
// side (a row under the top bar) keeps its proportions and does not run into itself. Over the 3D view a
// top or bottom group also reaches no further into the field than its layout does, so the battle keeps
// its room when the canvas is short; at the sides it may grow. "field" groups sit
// over the 3D view's portrait field at the field's scale, whatever the interface scale, as they frame
// what the view shows. A group laid out across the whole reference width or height is a band: a child
// that covers it (a bar's backdrop, a window's shade) stretches over the canvas along that axis. On the
// reference canvas every group stays where its layout put it.
#include <cstdint>
#include <glm/vec2.hpp>
#include <unordered_map>

#include "engine/Widget.h"

namespace engine {

struct CanvasFrame {
    static constexpr int MinScalePercent = 75;
    static constexpr int MaxScalePercent = 150;
    static constexpr int DefaultScalePercent = 100;

    // The canvas in units and the 3D view's portrait field on it (where the reference canvas would be).
    glm::vec2 size{Widget::CanvasWidth, Widget::CanvasHeight};
    Rect field{0, 0, Widget::CanvasWidth, Widget::CanvasHeight};
    // Window points per canvas unit; the canvas's origin is the window's top-left corner.
    float pointsPerUnit = 1;

    // At 100 % a unit is as large as the portrait field fitted into the window makes it, so a portrait
    // window shows the reference canvas exactly; the scale (clamped to 75..150) makes units larger.
    static CanvasFrame ForWindow(glm::vec2 windowSize, int scalePercent);
    glm::vec2 WindowToCanvas(glm::vec2 windowPoint) const;
    glm::vec2 CanvasToWindow(glm::vec2 canvasPoint) const;
    // Between the field's own 1080 x 1920 frame (where the 3D view projects the world) and the canvas.
    glm::vec2 FieldToCanvas(glm::vec2 fieldPoint) const;
    glm::vec2 CanvasToField(glm::vec2 canvasPoint) const;
};

class WidgetCanvas {
public:
    // Sizes the root to the canvas and places its children. Cheap enough for every frame; the same frame
    // twice leaves the tree as it was. A child is measured the first time it is seen, from the rects its
    // layout gave it, so what runs later (a page sliding inside its group) does not move its group.
    void Arrange(Widget& root, const CanvasFrame& frame);

private:
    struct Home {
        Rect design;   // the group's own rect on the reference canvas
        Rect content;  // what must stay on the canvas: the rect, or for a covering group its children's extent
        bool stretchOnly = false;  // a covering group with nothing of its own: it just covers the canvas
    };
    const Home& HomeOf(const Widget& child);

    std::unordered_map<uint64_t, Home> _homes;
};

}  // namespace engine
