#pragma once
// A debug overlay on the HUD: the drawn frames per second (smoothed), the clicks per second, or the
// trusted clock's seconds. It works only while shown; the window's F3 shows and hides it.
#include <cstdint>

namespace engine {
class WidgetText;
}

namespace game {

class FPSCounter {
public:
    enum class CounterType : int32_t { fps = 0, clicks = 1, dateTest = 2 };
    static constexpr float k_SmoothingCoef = 0.1f;

    // Binds to the overlay's text, which starts hidden.
    explicit FPSCounter(engine::WidgetText& text, CounterType type = CounterType::fps);

    CounterType type;
    float m_DeltaTime = 0;
    float updateTime = 0;
    int32_t clickCount = 0;

    // Once per drawn frame, with its real duration.
    void Update(float frameSeconds);
    // A press of the primary or secondary pointer button.
    void CountClick();
    void ToggleVisible();
    bool Visible() const;
    engine::WidgetText& Text() const { return *_text; }

private:
    engine::WidgetText* _text;
};

}  // namespace game
