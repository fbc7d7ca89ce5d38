#pragma once
// The reward pictures of the bonus panel ("TexturesPack/Bonus/<kind>"), drawn from shapes: a gold coin,
// a diamond, the DPS bonus's crossed blades with their "+20%", and for a power-up reward its own icon
// with a gift ribbon, so the panel reads as a present rather than a purchase.
#include <glm/vec2.hpp>
#include <string_view>

#include "engine/Widget.h"

struct ImDrawList;

namespace app {

inline constexpr std::string_view BonusSpritePrefix = "TexturesPack/Bonus/";

void DrawBonusIcon(ImDrawList* list, std::string_view sprite, const engine::Color& tint, glm::vec2 min, glm::vec2 max,
                   float alpha, float scale);

}  // namespace app
