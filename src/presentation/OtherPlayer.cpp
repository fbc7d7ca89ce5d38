#include "presentation/OtherPlayer.h"

#include "engine/Label3D.h"
#include "engine/LineRenderer.h"
#include "engine/Utf8.h"

namespace game {

namespace {

constexpr engine::Color LabelColor{0.85f, 0.95f, 1, 1};
constexpr engine::Color LineColor{0.55f, 0.8f, 1, 1};

}  // namespace

void OtherPlayer::Build() {
    if (!node) return;
    nave = node->Find("Nave");
    if (!nave) nave = node->CreateChild("Nave");
    _naveRest = nave->LocalPosition();
    nameText = node->AddComponent<engine::Label3D>();
    nameText->size = 0.55f;
    lineRenderer = node->AddComponent<engine::LineRenderer>();
    lineRenderer->width = 0.06f;
    lineRenderer->glow = false;
    lineRenderer->points.assign(3, glm::vec3(0));
}

void OtherPlayer::Init(const std::string& name, int index) {
    if (!nave || !nameText || !lineRenderer) return;
    const glm::vec3 p = positions[static_cast<size_t>(index) % positions.size()];
    const float side = p.x >= 0 ? 1.0f : -1.0f;
    node->SetLocalPosition(p);
    nave->SetLocalPosition(_naveRest + glm::vec3(8 * side, index == 2 || index == 3 ? 10.0f : 0.0f, 0));
    nameText->text = ShownName(name);
    // The name runs outwards from its anchor, towards its ship: the two front names sit only 2.6 units
    // apart, and names running inwards would write over each other in the middle of the view.
    nameText->alignment = side > 0 ? engine::Label3D::Alignment::BottomLeft : engine::Label3D::Alignment::BottomRight;
    nameText->color = LabelColor;
    lineRenderer->startColor = LineColor;
    lineRenderer->endColor = LineColor;
    lineRenderer->points[0] = glm::vec3(side, 0, 0);
    lineRenderer->points[1] = glm::vec3(-side, 0, 0);
    lineRenderer->points[2] = nave->LocalPosition();
}

void OtherPlayer::SetCoords(float z) {
    if (!nave || !nameText || !lineRenderer) return;
    glm::vec3 at = nave->LocalPosition();
    at.z = z;
    nave->SetLocalPosition(at);
    lineRenderer->points[2] = at;
    if (z <= FadeDistance) {
        const float alpha = z / FadeDistance;
        lineRenderer->startColor.a = alpha;
        lineRenderer->endColor.a = alpha;
        nameText->color.a = alpha;
    }
}

std::string OtherPlayer::ShownName(std::string_view name) {
    // Names reach here validated; a malformed byte would still end the name there.
    constexpr size_t Kept = MaxShownCharacters - 3;
    size_t characters = 0, end = 0, keptEnd = 0;
    while (end < name.size()) {
        const engine::utf8::Character c = engine::utf8::At(name, end);
        if (c.length == 0) break;
        end += c.length;
        if (++characters == Kept) keptEnd = end;
    }
    if (characters <= MaxShownCharacters) return std::string(name.substr(0, end));
    return std::string(name.substr(0, keptEnd)) + "...";
}

}  // namespace game
