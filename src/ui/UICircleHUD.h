#pragma once
// A decorative ring of the HUD that turns at random speeds, now one way and now the other, so the
// interface never looks frozen.
namespace engine {
class WidgetImage;
}

namespace game {

class UICircleHUD {
public:
    explicit UICircleHUD(engine::WidgetImage* ring) : ring(ring) {}
    // One frame of dt seconds: turn the ring, and every one to four seconds pick a new speed and way.
    void Update(float dt);

    engine::WidgetImage* ring = nullptr;
    float speed = 50;     // degrees per second
    int direction = 1;    // +1 or -1
    float changeTime = 2; // seconds until the next change
};

}  // namespace game
