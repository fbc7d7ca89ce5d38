/*
 * Builds a plain widget tagged with the AlphaGroup kind.
 */
#include "engine/WidgetAlphaGroup.h"

namespace engine {

WidgetAlphaGroup::WidgetAlphaGroup(std::string name) : Widget(std::move(name), WidgetKind::AlphaGroup) {}

}  // namespace engine
