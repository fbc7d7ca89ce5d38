/*
 * Draws reward pictures, card backgrounds and a highlight frame out of circles, polygons and lines
 * in an ImGui draw list. DrawBonusPicture picks by sprite name: it compares whole names first,
 * then strips one of two prefixes and branches on the rest, and a name that fits neither leaves
 * the list untouched. Painter carries the list and the alpha to the shape methods, which place
 * everything relative to a centre and a half size. Later calls paint over earlier ones, so the
 * order of the shapes is part of each picture.
 */
#include "app/BonusPictures.h"

#include <imgui.h>

#include <algorithm>
#include <cmath>

namespace app {

namespace {

using engine::Color;

constexpr float Pi = 3.14159265358979f;
constexpr std::string_view DailyPrefix = "TexturesPack/DailyBonus/";
constexpr std::string_view ShopPrefix = "TexturesPack/ShopItems/";

// The currencies' colours, as the HUD writes their amounts.
constexpr Color Gold{37 / 255.0f, 1.0f, 58 / 255.0f, 1};
constexpr Color Diamond{1.0f, 36 / 255.0f, 116 / 255.0f, 1};
constexpr Color Relic{36 / 255.0f, 1.0f, 229 / 255.0f, 1};
constexpr Color Finger{0.3f, 1.0f, 0.9f, 1};
constexpr Color Coin{1.0f, 0.83f, 0.2f, 1};
constexpr Color Navy{0.02f, 0.05f, 0.11f, 1};
constexpr Color White{1, 1, 1, 1};

ImU32 Col(const Color& c, float alpha) {
    auto byte = [](float v) { return static_cast<int>(std::lround(std::clamp(v, 0.0f, 1.0f) * 255.0f)); };
    return IM_COL32(byte(c.r), byte(c.g), byte(c.b), byte(c.a * alpha));
}

// Blends all four channels, alpha included, from a at t 0 to b at t 1. Coin's red taken 0.35 of
// the way to Navy is 1 + (0.02 - 1) * 0.35, about 0.66.
Color Mix(const Color& a, const Color& b, float t) {
    return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t, a.a + (b.a - a.a) * t};
}

Color Times(const Color& a, const Color& b) { return {a.r * b.r, a.g * b.g, a.b * b.b, a.a * b.a}; }

ImVec2 V(glm::vec2 p) { return ImVec2(p.x, p.y); }

// The pictures share a few shapes, each at a centre and a half size.
struct Painter {
    ImDrawList* list;
    float alpha;

    // The dark disc goes down first and the bright face sits 0.12 r higher at 0.92 r, so its lower
    // edge ends at 0.8 r and the dark 0.2 r below reads as the coin's thickness.
    void CoinAt(glm::vec2 c, float r, const Color& hue) const {
        list->AddCircleFilled(V(c), r, Col(Mix(hue, Navy, 0.35f), alpha), 28);
        list->AddCircleFilled(V(c - glm::vec2(0, r * 0.12f)), r * 0.92f, Col(hue, alpha), 28);
        list->AddCircle(V(c - glm::vec2(0, r * 0.12f)), r * 0.62f, Col(Mix(hue, Navy, 0.45f), alpha), 28, std::max(1.0f, r * 0.12f));
        list->AddCircleFilled(V(c - glm::vec2(r * 0.32f, r * 0.45f)), r * 0.16f, Col(Mix(hue, White, 0.7f), alpha), 12);
    }
    void GemAt(glm::vec2 c, float r, const Color& hue) const {
        const ImVec2 crown[4] = {V(c + glm::vec2(-r, -r * 0.25f)), V(c + glm::vec2(-r * 0.55f, -r * 0.75f)),
                                 V(c + glm::vec2(r * 0.55f, -r * 0.75f)), V(c + glm::vec2(r, -r * 0.25f))};
        list->AddConvexPolyFilled(crown, 4, Col(Mix(hue, White, 0.45f), alpha));
        // The crown's lower edge is the top edge of this triangle, both at -0.25 r, so the two
        // meet without a gap. A change to that height must be made in the crown, both triangles
        // and the two facet lines.
        list->AddTriangleFilled(V(c + glm::vec2(-r, -r * 0.25f)), V(c + glm::vec2(r, -r * 0.25f)), V(c + glm::vec2(0, r)), Col(hue, alpha));
        list->AddTriangleFilled(V(c + glm::vec2(-r * 0.3f, -r * 0.25f)), V(c + glm::vec2(r * 0.3f, -r * 0.25f)), V(c + glm::vec2(0, r)),
                                Col(Mix(hue, White, 0.25f), alpha));
        list->AddLine(V(c + glm::vec2(-r * 0.55f, -r * 0.75f)), V(c + glm::vec2(-r * 0.3f, -r * 0.25f)), Col(Mix(hue, Navy, 0.3f), alpha),
                      std::max(1.0f, r * 0.06f));
        list->AddLine(V(c + glm::vec2(r * 0.55f, -r * 0.75f)), V(c + glm::vec2(r * 0.3f, -r * 0.25f)), Col(Mix(hue, Navy, 0.3f), alpha),
                      std::max(1.0f, r * 0.06f));
    }
    // A relic: a faceted crystal standing on its point, glowing.
    void CrystalAt(glm::vec2 c, float r, const Color& hue) const {
        list->AddCircleFilled(V(c), r * 1.05f, Col(hue, alpha * 0.18f), 28);
        // The centre lies on the straight line from top to bottom, so each half is really a
        // triangle given as four points and stays convex, as AddConvexPolyFilled needs.
        const ImVec2 left[4] = {V(c + glm::vec2(0, -r)), V(c + glm::vec2(-r * 0.55f, -r * 0.2f)), V(c + glm::vec2(0, r)), V(c)};
        const ImVec2 right[4] = {V(c + glm::vec2(0, -r)), V(c), V(c + glm::vec2(0, r)), V(c + glm::vec2(r * 0.55f, -r * 0.2f))};
        list->AddConvexPolyFilled(left, 4, Col(Mix(hue, White, 0.35f), alpha));
        list->AddConvexPolyFilled(right, 4, Col(Mix(hue, Navy, 0.2f), alpha));
    }
    void ChestAt(glm::vec2 c, float r, const Color& hue) const {
        const Color wood{0.55f, 0.32f, 0.14f, 1};
        list->AddRectFilled(V(c + glm::vec2(-r, -r * 0.1f)), V(c + glm::vec2(r, r * 0.75f)), Col(wood, alpha), r * 0.12f);
        // Gold spilling over the rim.
        for (int i = 0; i < 5; ++i) {
            const float x = (static_cast<float>(i) - 2) * r * 0.38f;
            // (i * 3) % 2 is 1 for odd i, so the second and fourth coins sit at 0.37 r and the
            // others at 0.25 r, which makes the heap uneven without random numbers.
            CoinAt(c + glm::vec2(x, -r * (0.25f + 0.12f * static_cast<float>((i * 3) % 2))), r * 0.3f, hue);
        }
        // Drawn after the coins to hide their lower edges, so they seem to lie inside the chest.
        list->AddRectFilled(V(c + glm::vec2(-r * 1.05f, -r * 0.12f)), V(c + glm::vec2(r * 1.05f, r * 0.1f)), Col(Mix(wood, Navy, 0.3f), alpha),
                            r * 0.05f);
        list->AddRectFilled(V(c + glm::vec2(-r * 0.16f, 0)), V(c + glm::vec2(r * 0.16f, r * 0.32f)), Col(Coin, alpha), r * 0.05f);
    }
    void FingerAt(glm::vec2 c, float r, const Color& hue) const {
        // The rings and the hand hang from this point, not from c. The outer ring reaches 0.35 r +
        // 0.9 r = 1.25 r above c, the farthest this picture goes.
        const glm::vec2 tip = c + glm::vec2(r * 0.1f, -r * 0.35f);
        const float line = std::max(1.2f, r * 0.1f);
        list->AddCircle(V(tip), r * 0.55f, Col(hue, alpha), 24, line);
        list->AddCircle(V(tip), r * 0.9f, Col(hue, alpha * 0.45f), 28, line * 0.7f);
        const ImU32 ink = Col(Mix(hue, White, 0.5f), alpha);
        list->AddRectFilled(V(tip + glm::vec2(-r * 0.26f, 0)), V(tip + glm::vec2(r * 0.26f, r * 1.3f)), ink, r * 0.26f);
        // The palm shares its right and bottom edges with the finger bar above, so the two join
        // into one L-shaped hand.
        list->AddRectFilled(V(tip + glm::vec2(-r * 0.75f, r * 0.6f)), V(tip + glm::vec2(r * 0.26f, r * 1.3f)), ink, r * 0.26f);
    }
    // A clock face: an hour of something.
    void HourMark(glm::vec2 c, float r, const Color& hue) const {
        list->AddCircleFilled(V(c), r, Col(Navy, alpha), 20);
        list->AddCircle(V(c), r, Col(hue, alpha), 20, std::max(1.0f, r * 0.18f));
        list->AddLine(V(c), V(c + glm::vec2(0, -r * 0.7f)), Col(White, alpha), std::max(1.0f, r * 0.16f));
        list->AddLine(V(c), V(c + glm::vec2(r * 0.5f, 0)), Col(White, alpha), std::max(1.0f, r * 0.16f));
    }
    // The relic-gold item: a turning arrow around the crystal, the pre-relic gold turned into relic gold.
    void TurnAround(glm::vec2 c, float r, const Color& hue) const {
        const float line = std::max(1.2f, r * 0.12f);
        // The arc runs from -54 to 243 degrees. With y down that is clockwise on the screen, and
        // it leaves a 63 degree gap near the top for the arrow head.
        list->PathArcTo(V(c), r, -Pi * 0.3f, Pi * 1.35f, 28);
        list->PathStroke(Col(hue, alpha), 0, line);
        const float a = -Pi * 0.3f;
        const glm::vec2 end = c + glm::vec2(std::cos(a), std::sin(a)) * r;
        const glm::vec2 along(-std::sin(a), std::cos(a));
        const glm::vec2 out(std::cos(a), std::sin(a));
        // along points the way the angle grows, so subtracting it puts the tip in the gap, ahead
        // of the arc's start. Swapping the sign would lay the head back over the arc.
        list->AddTriangleFilled(V(end - along * r * 0.4f), V(end + out * r * 0.3f), V(end - out * r * 0.3f), Col(hue, alpha));
    }
    // The day cards' background: a plate lit from below in the currency's colour.
    void Card(glm::vec2 min, glm::vec2 max, const Color& hue, float round) const {
        list->AddRectFilled(V(min), V(max), Col(Mix(Navy, hue, 0.14f), alpha * 0.95f), round);
        // This gradient has square corners, so it is inset by half the corner radius at the sides
        // and the bottom. Its corner then lies about 0.71 of the radius from the rounding's
        // centre, inside the plate. The colours go clockwise from the top left: clear above, lit
        // below.
        list->AddRectFilledMultiColor(V(glm::vec2(min.x + round * 0.5f, (min.y + max.y) * 0.5f)), V(max - glm::vec2(round * 0.5f, round * 0.5f)),
                                      Col(hue, 0), Col(hue, 0), Col(hue, alpha * 0.35f), Col(hue, alpha * 0.35f));
        list->AddRect(V(min), V(max), Col(hue, alpha * 0.8f), round, 0, std::max(1.0f, round * 0.15f));
    }
};

}  // namespace

bool DrawBonusPicture(ImDrawList* list, std::string_view sprite, const Color& tint, glm::vec2 min, glm::vec2 max, float alpha,
                      float scale) {
    const Painter paint{list, alpha};
    const float round = 14 * scale;
    // All four names are tested here so that the last branch of the hue choice can only mean the
    // plain card. A new background needs its name in both places.
    if (sprite == "DailyBonusBackGold" || sprite == "DailyBonusBackDiamond" || sprite == "DailyBonusBackRelic" ||
        sprite == "DailyBonusBackPlain") {
        const Color hue = sprite == "DailyBonusBackGold"      ? Gold
                          : sprite == "DailyBonusBackDiamond" ? Diamond
                          : sprite == "DailyBonusBackRelic"   ? Relic
                                                              : Color{0.55f, 0.65f, 0.85f, 1};
        paint.Card(min, max, Times(hue, tint), round);
        return true;
    }
    if (sprite == "DailyBonusToday") {
        // A bright double frame with a soft glow, so today's card stands out from across the panel.
        const Color hue = Times(Color{1, 0.9f, 0.35f, 1}, tint);
        const glm::vec2 grow(4 * scale);
        // The radius grows by the same amount as the rectangle, which keeps both frames' corners
        // concentric. This glow reaches about 7 canvas units outside min and max, so the card
        // needs that much room around it.
        list->AddRect(V(min - grow), V(max + grow), Col(hue, alpha * 0.35f), round + grow.x, 0, 6 * scale);
        list->AddRect(V(min), V(max), Col(hue, alpha), round, 0, 4 * scale);
        return true;
    }
    std::string_view kind;
    bool shop = false;
    if (sprite.starts_with(DailyPrefix)) kind = sprite.substr(DailyPrefix.size());
    else if (sprite.starts_with(ShopPrefix)) kind = sprite.substr(ShopPrefix.size()), shop = true;
    else return false;

    // The picture keeps its proportions by using the shorter side, centred: a 200 by 100 rectangle
    // gives size 100 and a half size g of 36.
    const float size = std::min(max.x - min.x, max.y - min.y);
    const glm::vec2 c = (min + max) * 0.5f;
    const float g = size * 0.36f;
    if (shop) {
        // The shop's pictures sit on a plate like the power-ups'.
        const glm::vec2 lo = c - glm::vec2(size * 0.5f), hi = c + glm::vec2(size * 0.5f);
        // The plate keeps its own colours; the tint goes only to the picture on it.
        list->AddRectFilled(V(lo), V(hi), Col(Mix(Navy, Diamond, 0.1f), alpha), size * 0.2f);
        list->AddRect(V(lo), V(hi), Col(Diamond, alpha * 0.7f), size * 0.2f, 0, std::max(1.2f, size * 0.03f));
    }
    if (kind == "gold") {
        if (shop) paint.ChestAt(c + glm::vec2(0, g * 0.1f), g, Times(Coin, tint));
        else {
            paint.CoinAt(c + glm::vec2(-g * 0.35f, g * 0.25f), g * 0.6f, Times(Coin, tint));
            paint.CoinAt(c + glm::vec2(g * 0.4f, -g * 0.2f), g * 0.6f, Times(Coin, tint));
        }
    } else if (kind == "alotGold") {
        paint.ChestAt(c + glm::vec2(0, g * 0.15f), g, Times(Coin, tint));
    } else if (kind == "diamonds") {
        paint.GemAt(c + glm::vec2(-g * 0.35f, g * 0.2f), g * 0.6f, Times(Diamond, tint));
        paint.GemAt(c + glm::vec2(g * 0.35f, -g * 0.15f), g * 0.7f, Times(Diamond, tint));
    } else if (kind == "relics") {
        paint.CrystalAt(c, g, Times(Relic, tint));
    } else if (kind == "autofinger") {
        paint.FingerAt(c, g, Times(Finger, tint));
        if (shop) paint.HourMark(c + glm::vec2(g * 0.75f, g * 0.75f), g * 0.32f, Times(Finger, tint));
    } else if (kind == "restart") {
        paint.TurnAround(c, g * 0.95f, Times(Relic, tint));
        paint.CrystalAt(c, g * 0.55f, Times(Relic, tint));
    } else {
        // An unknown kind under a known prefix, even an empty one, becomes a plain dot and still
        // returns true, so the caller takes it as drawn.
        list->AddCircleFilled(V(c), g * 0.3f, Col(Times(White, tint), alpha), 16);
    }
    return true;
}

}  // namespace app
