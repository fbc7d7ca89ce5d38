#pragma once
// Draws the interface's widget tree with ImGui draw lists, over the 3D view: texts with their colour
// tags (our own line layout, also for wrapped texts), and every picture procedurally by its sprite
// name (rings with their fill, buttons with their states, panels, shades, bars, the offline icon), so
// the HUD needs no image files. Transparency groups multiply the opacity of everything under them. It only
// reads the tree; input goes through engine::WidgetInput.
#include <glm/vec2.hpp>
#include <memory>
#include <string>
#include <vector>

#include "app/HudLayerPlan.h"
#include "app/OpaqueCover.h"
#include "app/SceneRenderer.h"

namespace engine {
class Widget;
}

namespace game {
class UIInfoController;
}

namespace app {

class HudRenderer {
public:
    HudRenderer();
    ~HudRenderer();
    HudRenderer(const HudRenderer&) = delete;
    HudRenderer& operator=(const HudRenderer&) = delete;

    // Needs the ImGui context and a current GL context, after the GL backend has made its device
    // objects (the HUD uploads its font atlas itself). Loads the Play font (regular and bold) with DejaVu
    // Sans merged in for the symbols Play lacks; false with a reason when no usable font file exists.
    bool Init(std::string& error);
    // Frees the atlas texture; before the GL context goes.
    void Release();
    // Before ImGui's new frame: bakes the fonts again when the canvas scale (window points per canvas
    // unit) has changed enough that the baked sizes would blur (a resize, full screen, the interface scale).
    void PrepareFrame(float pointsPerUnit);
    // Draws the tree into the current ImGui frame's background list (the enemy's ring, which moves on
    // every frame, into the foreground list), with the canvas's origin at the area's top-left corner and
    // pointsPerUnit window points to a canvas unit, clipped to the area (window points, not drawable
    // pixels). pointer is the mouse in canvas units, for the buttons' hover look.
    void Draw(const engine::Widget& root, const Viewport& area, float pointsPerUnit, glm::vec2 pointer, double realTime);
    // Moves the drawing of one subtree by canvas units (the enemy's health ring follows the enemy on
    // screen); hit tests still use the layout. Null clears it.
    void SetDrawOffset(const engine::Widget* widget, glm::vec2 offset);
    // The floating combat numbers, over the widget tree (in the foreground list, as they move).
    void DrawFloatingTexts(const game::UIInfoController& info, const Viewport& viewport);
    // The fully opaque plain rectangles the last Draw laid out (window points, clipped as drawn): what
    // the 3D view under them need not draw.
    const std::vector<CoverRect>& OpaqueRects() const;
    // The subtrees the last Draw put into the foreground list, in tree order, with their places in the
    // background list's order: HudLayer draws the two lists interleaved where they overlap.
    const std::vector<LiveSpan>& LiveSpans() const;

private:
    struct Impl;
    std::unique_ptr<Impl> _impl;
};

}  // namespace app
