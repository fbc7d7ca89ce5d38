#pragma once
// The power-ups' pictures, drawn from shapes like the ship badges and the skill icons: a rounded plate
// in the power-up's own colour with its symbol, so each reads at a glance at button and panel size.
// "TexturesPack/PowerUps/<kind>" names them; "PowerUpGlow" is the soft halo behind a running button.
#include <glm/vec2.hpp>
#include <string_view>

#include "engine/Widget.h"

struct ImDrawList;

namespace app {

inline constexpr std::string_view PowerUpSpritePrefix = "TexturesPack/PowerUps/";

// tint multiplies the picture (white leaves it as it is; the HUD dims a cooling-down one); scale is
// window points per canvas unit.
void DrawPowerUpIcon(ImDrawList* list, std::string_view sprite, const engine::Color& tint, glm::vec2 min, glm::vec2 max,
                     float alpha, float scale);
void DrawPowerUpGlow(ImDrawList* list, const engine::Color& color, glm::vec2 min, glm::vec2 max, float alpha);

}  // namespace app
