#pragma once
// The achievements' pictures, drawn from shapes like the power-up icons: a round medal in the type's
// own colour with its symbol ("TexturesPack/Achievements/<type>"), the lit and unlit stars of the
// levels ("AchievementStarOn", "AchievementStarOff"), and the HUD's trophy and chart buttons
// ("TrophyIcon", "ChartIcon"), the settings gear ("GearIcon") and the audio window's channel icons
// ("SoundOnIcon", "SoundOffIcon", "MusicOnIcon", "MusicOffIcon").
#include <glm/vec2.hpp>
#include <string_view>

struct ImDrawList;

namespace app {

inline constexpr std::string_view AchievementSpritePrefix = "TexturesPack/Achievements/";

// True when the sprite is one of these pictures (and it was drawn).
bool DrawAchievementPicture(ImDrawList* list, std::string_view sprite, glm::vec2 min, glm::vec2 max, float alpha);

}  // namespace app
