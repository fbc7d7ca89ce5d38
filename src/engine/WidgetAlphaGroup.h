#pragma once
// A transparency group: its alpha multiplies the opacity of everything under it, so a whole panel
// (the loading curtain, a pop-up) fades as one.
#include <string>

#include "engine/Widget.h"

namespace engine {

class WidgetAlphaGroup : public Widget {
public:
    explicit WidgetAlphaGroup(std::string name);
};

}  // namespace engine
