#pragma once
// A line of text placed in the 3D scene (the zone label of the warp, the names of passing ships). Plain
// data: the front end draws it at its node's position, facing the camera, in its colour; fading a label
// is writing color.a.
#include <string>

#include "engine/Node.h"
#include "engine/Widget.h"

namespace engine {

class Label3D : public Component {
public:
    // Which point of the text sits on the node's position.
    enum class Alignment { Center, BottomLeft, BottomRight };

    std::string text;
    Color color;
    Alignment alignment = Alignment::Center;
    float size = 1;  // height of a line in scene units
};

}  // namespace engine
