#pragma once
// The tints the panels' buttons and pictures share: full colour when something can be bought or used,
// the game's grey when it cannot.
#include "core/Const.h"
#include "engine/Widget.h"

namespace game::panelcolors {

inline constexpr engine::Color White{1, 1, 1, 1};
inline constexpr engine::Color Disabled{Const::disabledColor.r, Const::disabledColor.g, Const::disabledColor.b, 1};

}  // namespace game::panelcolors
