#pragma once
// One ship of another player flying past in the warp: the ship ("Nave"), the player's name as a label
// in the scene, and a three-point line that underlines the name and leads from it to the ship. The
// object comes from the template "Players/OtherPlayer"; the warp keeps a few of them and uses them again
// on every warp, so Init puts everything back the way a fresh one would be.
#include <array>
#include <glm/vec3.hpp>
#include <string>
#include <string_view>

#include "engine/Node.h"

namespace engine {
class Label3D;
class LineRenderer;
}  // namespace engine

namespace game {

class OtherPlayer : public engine::Component {
public:
    static constexpr std::string_view TemplatePath = "Players/OtherPlayer";
    // The label anchors relative to the camera rig, one per ship shown: at most four pass per warp.
    static constexpr std::array<glm::vec3, 4> positions{glm::vec3(1.3f, 9, 0), glm::vec3(-1.3f, 9, 0),
                                                        glm::vec3(2.25f, 7.5f, 0), glm::vec3(-2.25f, 7.5f, 0)};
    // Closer than this the label and the line fade with the distance, gone when the ship arrives.
    static constexpr float FadeDistance = 20;
    // Longer names are cut and end in "..." so four labels never cross the middle of the view.
    static constexpr size_t MaxShownCharacters = 14;

    engine::Label3D* nameText = nullptr;
    engine::Node* nave = nullptr;
    engine::LineRenderer* lineRenderer = nullptr;

    // Finds the template's "Nave" and adds the label and the line to this node (once, after it was made).
    void Build();
    // Places the object at positions[index], moves the ship out to its side (and up for the back row),
    // writes the name (cut when long) and lays the line out; fully visible again.
    void Init(const std::string& name, int index);
    // The ship's depth in front of the camera; the line follows it, and closer than FadeDistance the
    // label and the line fade.
    void SetCoords(float z);
    // The name as the label shows it: at most MaxShownCharacters characters, else cut with "...".
    static std::string ShownName(std::string_view name);

private:
    glm::vec3 _naveRest{0.0f};  // where the template puts the ship
};

}  // namespace game
