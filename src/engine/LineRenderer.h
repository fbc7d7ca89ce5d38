#pragma once
// A polyline as plain data (shot rays, arcs, leader lines): points in the node's local space, a width and
// a colour that runs from the start to the end of the line. The front end draws it; game code moves the
// points and fades the colours.
#include <glm/vec3.hpp>
#include <vector>

#include "engine/Node.h"
#include "engine/Widget.h"

namespace engine {

class LineRenderer : public Component {
public:
    std::vector<glm::vec3> points;
    float width = 0.3f;
    Color startColor;
    Color endColor;
    bool visible = true;
    // Additive glow (rays) rather than plain blending (leader lines).
    bool glow = true;
};

}  // namespace engine
