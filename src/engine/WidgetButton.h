#pragma once
// A button: a press, a release and a click. Input calls Press() when the pointer goes down on it and
// Release(over) when the pointer comes up; the click fires only when the pointer came up over the
// button and the button can still take input, so dragging off a button cancels it. The lists are
// invoked in that order: onPress, then onRelease, then onClick.
#include <string>

#include "engine/Event.h"
#include "engine/Widget.h"

namespace engine {

class WidgetButton : public Widget {
public:
    explicit WidgetButton(std::string name, std::string sprite = {});

    std::string sprite;  // background; empty: a plain rectangle of the colour
    Color color;

    Event<> onPress;
    Event<> onRelease;
    Event<> onClick;

    // False (and nothing fires) when the button is hidden or disabled, with its ancestors, or already down.
    bool Press();
    // Ends a press; clicks when over is true and the button can still take input. Without a press it
    // does nothing.
    void Release(bool over);
    // A whole press and release over the button (the console's way of pressing it).
    bool Click();
    bool IsPressed() const { return _pressed; }

    void OnPointerDown(glm::vec2 canvasPoint) override;
    void OnPointerUp(glm::vec2 canvasPoint, bool over) override;

protected:
    WidgetButton(std::string name, WidgetKind kind);
    // Runs just before onClick (a toggle flips itself here).
    virtual void Clicked() {}

private:
    bool _pressed = false;
};

}  // namespace engine
