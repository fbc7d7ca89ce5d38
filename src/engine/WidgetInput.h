#pragma once
// Routes pointer input into a widget tree. The front end converts window points to canvas points,
// calls PointerDown when a click or touch starts and uses the answer to decide "widget or tap": null
// means the point is free and the press belongs to the game. The widget that took the press keeps it
// until PointerUp, which releases it "over" only when the pointer came up on that widget again.
#include <cstdint>
#include <glm/vec2.hpp>

#include "engine/Widget.h"

namespace engine {

class WidgetInput {
public:
    explicit WidgetInput(Widget& root) : _root(root) {}

    Widget* PointerDown(glm::vec2 canvasPoint);
    void PointerMove(glm::vec2 canvasPoint);
    void PointerUp(glm::vec2 canvasPoint);
    // Forgets the press without releasing it over anything (focus lost, window closed).
    void Cancel();
    // A wheel turn or swipe over the point goes to the innermost scroll area there; true if it moved.
    bool Scroll(glm::vec2 canvasPoint, glm::vec2 delta);
    // The widget holding the press; null when none, or when it has been destroyed meanwhile.
    Widget* Pressed() const;

    // The canvas is fitted into the window whole, keeping its aspect, and centred.
    static float CanvasScale(glm::vec2 windowSize);
    static glm::vec2 WindowToCanvas(glm::vec2 windowPoint, glm::vec2 windowSize);
    static glm::vec2 CanvasToWindow(glm::vec2 canvasPoint, glm::vec2 windowSize);

private:
    Widget& _root;
    uint64_t _pressedId = 0;
};

}  // namespace engine
