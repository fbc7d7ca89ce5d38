#pragma once
// The pictures of the daily bonus and the diamond shop, drawn from shapes like the power-up icons: the
// reward kinds ("TexturesPack/DailyBonus/<kind>", "TexturesPack/ShopItems/<item>"), the day cards'
// backgrounds in the colour of their currency ("DailyBonusBack..."), and the frame of today's card
// ("DailyBonusToday").
#include <glm/vec2.hpp>
#include <string_view>

#include "engine/Widget.h"

struct ImDrawList;

namespace app {

// Draws the picture when the sprite is one of these; false (nothing drawn) otherwise. scale is window
// points per canvas unit.
bool DrawBonusPicture(ImDrawList* list, std::string_view sprite, const engine::Color& tint, glm::vec2 min, glm::vec2 max,
                      float alpha, float scale);

}  // namespace app
