/*
 * Paints the icon of a bonus reward into an ImGui draw list. DrawBonusIcon strips the sprite
 * prefix, lays a halo and picks a painter by what is left: a coin, a gem, a damage badge, or a
 * power-up's own icon with a small ribbon over it. Names it does not know end as a plain tinted
 * disc, so something is drawn for any sprite. The tint reaches the power-up icons and that disc,
 * while the coin, gem and badge have fixed colours.
 */
#include "app/BonusIcons.h"

#include <imgui.h>

#include <algorithm>
#include <cmath>
#include <string>

#include "app/PowerUpIcons.h"

namespace app {

namespace {

using engine::Color;

// The colour's own alpha is multiplied by the fade, so a half-transparent tint stays half as
// strong as the rest while the icon fades.
ImU32 Col(const Color& c, float alpha) {
    auto byte = [](float v) { return static_cast<int>(std::lround(std::clamp(v, 0.0f, 1.0f) * 255.0f)); };
    return IM_COL32(byte(c.r), byte(c.g), byte(c.b), byte(c.a * alpha));
}

ImVec2 V(glm::vec2 p) { return ImVec2(p.x, p.y); }

// The power-up a reward kind runs, by the name of its icon.
std::string_view PowerUpIconOf(std::string_view kind) {
    // The reward and icon names do not follow one pattern, as with AlliesSpeed and
    // IncreaseAlliesSpeed, or Autofinger and AutoFinger, so they are mapped one by one. The empty
    // result at the end sends DrawBonusIcon to its plain disc.
    if (kind == "AutoShooter") return "AutoShooter";
    if (kind == "AlliesDamage") return "AlliesDamage";
    if (kind == "AlliesSpeed") return "IncreaseAlliesSpeed";
    if (kind == "Critical") return "IncreaseCritical";
    if (kind == "PlayerDamage") return "PlayerDamage";
    if (kind == "IncreaseGold") return "IncreaseGold";
    if (kind == "Autofinger") return "AutoFinger";
    return {};
}

void Coin(ImDrawList* list, glm::vec2 c, float r, float alpha) {
    const Color rim{0.75f, 0.5f, 0.08f, 1}, face{1.0f, 0.8f, 0.22f, 1}, shine{1.0f, 0.95f, 0.7f, 1};
    // The rim disc sits 0.08 r lower than the face and is larger by the same amount. Their top
    // edges meet and 0.16 r of rim shows at the bottom, which gives the coin its thickness.
    list->AddCircleFilled(V(c + glm::vec2(0, r * 0.08f)), r, Col(rim, alpha), 48);
    list->AddCircleFilled(V(c), r * 0.92f, Col(face, alpha), 48);
    list->AddCircle(V(c), r * 0.72f, Col(rim, alpha), 48, std::max(1.5f, r * 0.06f));
    list->AddCircleFilled(V(c + glm::vec2(-r * 0.35f, -r * 0.4f)), r * 0.16f, Col(shine, alpha * 0.8f), 16);
    // The currency's own symbol, stroked: an S on a vertical bar.
    const float w = std::max(2.0f, r * 0.12f);
    const ImU32 ink = Col(rim, alpha);
    list->AddLine(V(c + glm::vec2(0, -r * 0.55f)), V(c + glm::vec2(0, r * 0.55f)), ink, w * 0.8f);
    // Angles are in radians and grow clockwise on screen. This arc leaves its upper right open;
    // the lower one has the same angles turned by Pi and leaves its lower left open. With centres
    // 0.4 r apart and radii of 0.22 r, they overlap in the middle to form the S.
    list->PathArcTo(V(c + glm::vec2(0, -r * 0.2f)), r * 0.22f, 0.2f, 4.7f, 16);
    list->PathStroke(ink, 0, w);
    list->PathArcTo(V(c + glm::vec2(0, r * 0.2f)), r * 0.22f, 3.34f, 7.85f, 16);
    list->PathStroke(ink, 0, w);
}

void Gem(ImDrawList* list, glm::vec2 c, float r, float alpha) {
    const Color deep{0.75f, 0.08f, 0.35f, 1}, mid{1.0f, 0.2f, 0.5f, 1}, light{1.0f, 0.65f, 0.8f, 1};
    const glm::vec2 left(c.x - r, c.y - r * 0.15f), right(c.x + r, c.y - r * 0.15f),
        bottom(c.x, c.y + r), tl(c.x - r * 0.5f, c.y - r * 0.55f), tr(c.x + r * 0.5f, c.y - r * 0.55f);
    // The crown is one light quad and the lower part two triangles split down the middle, the left
    // one brighter, so the light seems to come from the upper left. The edge lines follow the
    // facets to stay visible over them.
    list->AddQuadFilled(V(tl), V(tr), V(right), V(left), Col(light, alpha));
    list->AddTriangleFilled(V(left), V(c + glm::vec2(0, -r * 0.15f)), V(bottom), Col(mid, alpha));
    list->AddTriangleFilled(V(c + glm::vec2(0, -r * 0.15f)), V(right), V(bottom), Col(deep, alpha));
    const ImU32 edge = Col(Color{1, 0.9f, 0.95f, 1}, alpha * 0.9f);
    const float w = std::max(1.2f, r * 0.05f);
    list->AddLine(V(left), V(right), edge, w);
    list->AddLine(V(tl), V(c + glm::vec2(0, -r * 0.15f)), edge, w);
    list->AddLine(V(tr), V(c + glm::vec2(0, -r * 0.15f)), edge, w);
}

void DpsBadge(ImDrawList* list, glm::vec2 c, float r, float alpha, float scale) {
    const Color plate{0.2f, 0.08f, 0.32f, 1}, glow{0.85f, 0.45f, 1.0f, 1}, white{1, 0.92f, 1, 1};
    list->AddCircleFilled(V(c), r, Col(plate, alpha), 48);
    list->AddCircle(V(c), r, Col(glow, alpha), 48, std::max(1.5f, r * 0.07f));
    // Two crossed blades: more damage from every ship.
    const float w = std::max(2.0f, r * 0.12f);
    // side mirrors one blade into the other: each starts low on its own side and ends high on the
    // opposite one, so they cross. The short white stroke across the lower end is the guard.
    for (float side : {-1.0f, 1.0f}) {
        const glm::vec2 from = c + glm::vec2(side * r * 0.45f, r * 0.1f), to = c + glm::vec2(-side * r * 0.4f, -r * 0.68f);
        list->AddLine(V(from), V(to), Col(glow, alpha), w);
        list->AddLine(V(from + glm::vec2(-r * 0.18f, -r * 0.02f)), V(from + glm::vec2(r * 0.18f, r * 0.02f)), Col(white, alpha), w);
    }
    const char* label = "+20%";
    ImFont* font = ImGui::GetFont();
    const float size = r * 0.5f;
    // Measured at the size it is drawn in, so the label can be centred. The huge width and the
    // zero wrap keep it on one line. The figure is fixed text and is not read from the reward.
    const ImVec2 extent = font->CalcTextSizeA(size, 1e9f, 0, label);
    list->AddText(font, size, ImVec2(c.x - extent.x * 0.5f, c.y + r * 0.3f), Col(white, alpha), label);
    (void)scale;
}

void Ribbon(ImDrawList* list, glm::vec2 min, glm::vec2 max, float alpha) {
    // A gift ribbon across the corner of a power-up's icon.
    const Color red{1.0f, 0.3f, 0.35f, 1};
    const float s = std::min(max.x - min.x, max.y - min.y);
    // Inset by 0.08 s, which is also the radius of the two loops, so the bow touches the top and
    // right edges without crossing them.
    const glm::vec2 corner(max.x - s * 0.08f, min.y + s * 0.08f);
    list->AddCircleFilled(V(corner + glm::vec2(-s * 0.1f, 0)), s * 0.08f, Col(red, alpha), 16);
    list->AddCircleFilled(V(corner + glm::vec2(0, s * 0.1f)), s * 0.08f, Col(red, alpha), 16);
    list->AddCircleFilled(V(corner + glm::vec2(-s * 0.04f, s * 0.04f)), s * 0.05f, Col(Color{1, 0.8f, 0.8f, 1}, alpha), 12);
}

}  // namespace

void DrawBonusIcon(ImDrawList* list, std::string_view sprite, const Color& tint, glm::vec2 min, glm::vec2 max, float alpha,
                   float scale) {
    // The prefix is cut off by length and not compared. The min keeps substr from throwing on a
    // name shorter than the prefix; the kind is then empty and falls through to the plain disc.
    const std::string_view kind = sprite.substr(std::min(sprite.size(), BonusSpritePrefix.size()));
    const glm::vec2 c = (min + max) * 0.5f;
    // At 0.45 of the shorter side, the widest halo disc of 1.1 r spans 0.495 of it and stays
    // inside the rectangle. Five discs of 5 percent opacity add up to about 23 percent in the
    // middle at full alpha.
    const float r = std::min(max.x - min.x, max.y - min.y) * 0.45f;
    // A soft halo behind every reward.
    for (int i = 0; i < 5; ++i)
        list->AddCircleFilled(V(c), r * (1.1f - 0.04f * static_cast<float>(i)), Col(Color{1, 0.9f, 0.5f, 1}, alpha * 0.05f), 40);
    if (kind == "Gold") {
        Coin(list, c, r * 0.85f, alpha);
    } else if (kind == "Diamond") {
        Gem(list, c, r * 0.85f, alpha);
    } else if (kind == "dpsExtra") {
        DpsBadge(list, c, r * 0.9f, alpha, scale);
    } else if (const std::string_view icon = PowerUpIconOf(kind); !icon.empty()) {
        // The power-up's icon and its ribbon must get the same square, or the bow would leave the
        // icon's corner; the ribbon goes second to lie on top.
        const glm::vec2 half(r * 0.8f);
        DrawPowerUpIcon(list, std::string(PowerUpSpritePrefix) + std::string(icon), tint, c - half, c + half, alpha, scale);
        Ribbon(list, c - half, c + half, alpha);
    } else {
        list->AddCircleFilled(V(c), r * 0.8f, Col(tint, alpha * 0.6f), 32);
    }
}

}  // namespace app
