/*
 * Turns a ring image a little each frame and draws a new speed and direction whenever a countdown
 * runs out.
 */
#include "ui/UICircleHUD.h"

#include <cmath>

#include "engine/Random.h"
#include "engine/WidgetImage.h"

namespace game {

void UICircleHUD::Update(float dt) {
    changeTime -= dt;
    // The remainder keeps the angle from growing without end. It keeps its sign, so a ring turning
    // backwards stays between -360 and 0.
    if (ring) ring->rotation = std::fmod(ring->rotation + speed * dt, 360.0f);
    if (changeTime < 0) {
        changeTime = static_cast<float>(engine::Random::Range(1, 5));
        direction *= engine::Random::Value() > 0.5f ? 1 : -1;
        speed = static_cast<float>(direction * engine::Random::Range(10, 120));
    }
}

}  // namespace game
