/*
 * Paints the power-up pictures into an ImGui draw list from plain shapes, without textures.
 * DrawPowerUpIcon finds the sprite's name in the Kinds table, derives its shades from that entry's
 * colour and the tint, then paints a plate and the symbol over it. An entry's place in the table
 * is also the case number that picks its symbol, so the table and the switch must change together.
 * Shapes added later cover earlier ones, so the order of calls matters, and nothing is kept
 * between calls.
 */
#include "app/PowerUpIcons.h"

#include <imgui.h>

#include <algorithm>
#include <cmath>

namespace app {

namespace {

using engine::Color;

constexpr float Pi = 3.14159265358979f;

// Each channel is clamped before it is packed, because a value over 255 would spill into its
// neighbour's bits: 1.2 becomes 255, not 306. The alpha argument multiplies the colour's own.
ImU32 Col(const Color& c, float alpha) {
    auto byte = [](float v) { return static_cast<int>(std::lround(std::clamp(v, 0.0f, 1.0f) * 255.0f)); };
    return IM_COL32(byte(c.r), byte(c.g), byte(c.b), byte(c.a * alpha));
}

// t runs from 0 (all a) to 1 (all b) and is not clamped.
Color Mix(const Color& a, const Color& b, float t) {
    return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t, a.a + (b.a - a.a) * t};
}

// Alpha is multiplied as well, so a tint with alpha 0.5 also makes the result half as opaque.
Color Times(const Color& a, const Color& b) { return {a.r * b.r, a.g * b.g, a.b * b.b, a.a * b.a}; }

ImVec2 V(glm::vec2 p) { return ImVec2(p.x, p.y); }

// The name is what follows PowerUpSpritePrefix in a sprite's name and must match it exactly, case
// included.
struct Kind {
    std::string_view name;
    Color color;
};

// One hue each, far enough apart to tell the six buttons down the HUD apart before reading them.
constexpr Kind Kinds[] = {
    {"AutoShooter", {0.35f, 1.0f, 0.55f, 1}},         {"IncreaseAlliesSpeed", {0.25f, 0.8f, 1.0f, 1}},
    {"PlayerDamage", {1.0f, 0.5f, 0.15f, 1}},         {"IncreaseGold", {1.0f, 0.83f, 0.2f, 1}},
    {"AlliesDamage", {0.72f, 0.45f, 1.0f, 1}},        {"IncreaseCritical", {1.0f, 0.25f, 0.35f, 1}},
    {"AutoFinger", {0.3f, 1.0f, 0.9f, 1}},            {"Restart", {0.85f, 0.9f, 1.0f, 1}},
};

}  // namespace

void DrawPowerUpGlow(ImDrawList* list, const Color& color, glm::vec2 min, glm::vec2 max, float alpha) {
    // Rings of falling strength make a soft halo without a texture.
    const glm::vec2 c = (min + max) * 0.5f;
    // Half the shorter side, so the halo stays inside the rectangle.
    const float r = std::min(max.x - min.x, max.y - min.y) * 0.5f;
    // Six filled discs, largest first: the radius shrinks from r to 0.4 r while the strength rises
    // from 0.12 to about 0.29. They overlap, so the centre is covered by all six and the edge by
    // one, which gives the soft fall-off.
    for (int i = 0; i < 6; ++i) {
        const float t = static_cast<float>(i) / 6.0f;
        list->AddCircleFilled(V(c), r * (1.0f - 0.12f * static_cast<float>(i)), Col(color, alpha * (0.12f + 0.2f * t)), 40);
    }
}

void DrawPowerUpIcon(ImDrawList* list, std::string_view sprite, const Color& tint, glm::vec2 min, glm::vec2 max, float alpha,
                     float scale) {
    // The prefix is cut off by length, not compared. The min keeps the start within the string,
    // where substr would otherwise throw std::out_of_range; a sprite no longer than the prefix
    // gives an empty name and so the default symbol.
    const std::string_view name = sprite.substr(std::min(sprite.size(), PowerUpSpritePrefix.size()));
    // Stays -1 for a name not in the table, which picks the grey colour and the switch's default
    // case.
    int which = -1;
    for (int i = 0; i < static_cast<int>(std::size(Kinds)); ++i)
        if (Kinds[i].name == name) which = i;
    const Color white{1, 1, 1, 1};
    const Color navy{0.02f, 0.05f, 0.11f, 1};
    const Color base = Times(which < 0 ? Color{0.42f, 0.45f, 0.5f, 1} : Kinds[which].color, tint);
    // Halfway to the tinted white rather than to pure white, so a darkening tint dims the
    // highlights along with the rest.
    const Color light = Mix(base, Times(white, tint), 0.5f);
    const ImU32 ink = Col(light, alpha), hue = Col(base, alpha), soft = Col(base, alpha * 0.45f);
    const ImU32 dark = Col(Mix(navy, base, 0.25f), alpha);

    // The plate is a square centred in the rectangle: a 100 by 40 button gets a 40 by 40 plate
    // with 30 free on either side.
    const float size = std::min(max.x - min.x, max.y - min.y);
    const glm::vec2 c = (min + max) * 0.5f;
    const glm::vec2 lo = c - glm::vec2(size * 0.5f), hi = c + glm::vec2(size * 0.5f);
    const float round = size * 0.22f;
    // Below a size of 20 the width stops shrinking at 1.2, so the lines stay visible on small
    // icons.
    const float line = std::max(1.2f, size * 0.06f);
    // The plate: dark at the top, lit in the kind's colour towards the bottom, with a rim.
    list->AddRectFilled(V(lo), V(hi), Col(Mix(navy, base, 0.12f), alpha), round);
    // This call cannot round its corners, so the band is drawn in from the plate's sides to keep
    // clear of the rounded ones. The colours go clockwise from the upper left: the top pair is
    // transparent, the bottom pair lit.
    list->AddRectFilledMultiColor(V(lo + glm::vec2(round * 0.4f, size * 0.45f)), V(hi - glm::vec2(round * 0.4f, line)), Col(base, 0),
                                  Col(base, 0), Col(base, alpha * 0.28f), Col(base, alpha * 0.28f));
    // Drawn after the lit band so that the rim lies over its edges.
    list->AddRect(V(lo), V(hi), hue, round, 0, line);
    (void)scale;
    // Symbols may reach past this: the lowest chevron ends 1.4 g below the centre, still inside
    // the plate's half side of about 1.56 g.
    const float g = size * 0.32f;  // the symbol's half size

    // The point given is the middle of the head's base: the head rises s above it and the shaft
    // hangs 0.9 s below. The shaft starts slightly inside the head so that no seam shows.
    auto arrowUp = [&](glm::vec2 at, float s, ImU32 col) {
        list->AddTriangleFilled(V(at + glm::vec2(0, -s)), V(at + glm::vec2(-s, 0)), V(at + glm::vec2(s, 0)), col);
        list->AddRectFilled(V(at + glm::vec2(-s * 0.38f, -0.05f * s)), V(at + glm::vec2(s * 0.38f, s * 0.9f)), col);
    };
    auto ship = [&](glm::vec2 at, float s, ImU32 col) {
        list->AddTriangleFilled(V(at + glm::vec2(0, -s)), V(at + glm::vec2(-0.8f * s, 0.8f * s)), V(at + glm::vec2(0.8f * s, 0.8f * s)), col);
    };
    auto chevron = [&](glm::vec2 at, float s, ImU32 col) {
        const ImVec2 pts[6] = {V(at + glm::vec2(-s, 0.45f * s)), V(at + glm::vec2(0, -0.55f * s)), V(at + glm::vec2(s, 0.45f * s)),
                               V(at + glm::vec2(s * 0.62f, 0.8f * s)), V(at + glm::vec2(0, 0.2f * s)), V(at + glm::vec2(-s * 0.62f, 0.8f * s))};
        // Not convex as a whole: drawn as its left and right halves.
        const ImVec2 left[4] = {pts[0], pts[1], pts[4], pts[5]};
        // The halves share the edge from the tip to the inner notch. Both run clockwise on screen,
        // the order ImGui's smoothed fill expects.
        const ImVec2 right[4] = {pts[1], pts[2], pts[3], pts[4]};
        list->AddConvexPolyFilled(left, 4, col);
        list->AddConvexPolyFilled(right, 4, col);
    };

    // The case numbers are places in Kinds; reordering that table without these would put a symbol
    // on another kind's colour.
    switch (which) {
        case 0: {  // the gun drone: a round body with two pods, firing a stream of bolts upwards
            const glm::vec2 body = c + glm::vec2(0, g * 0.45f);
            list->AddRectFilled(V(body + glm::vec2(-g * 0.95f, -g * 0.12f)), V(body + glm::vec2(g * 0.95f, g * 0.12f)), hue, g * 0.1f);
            list->AddCircleFilled(V(body + glm::vec2(-g * 0.85f, 0)), g * 0.22f, ink, 16);
            list->AddCircleFilled(V(body + glm::vec2(g * 0.85f, 0)), g * 0.22f, ink, 16);
            list->AddCircleFilled(V(body), g * 0.42f, ink, 24);
            list->AddCircleFilled(V(body), g * 0.2f, dark, 16);
            // The bolts start 0.7, 1.12 and 1.54 g above the body and fade to 1, 0.75 and 0.5 of
            // the alpha as they climb.
            for (int i = 0; i < 3; ++i) {
                const float y = body.y - g * (0.7f + 0.42f * static_cast<float>(i));
                list->AddRectFilled(ImVec2(c.x - g * 0.09f, y - g * 0.24f), ImVec2(c.x + g * 0.09f, y), Col(light, alpha * (1.0f - 0.25f * i)),
                                    g * 0.08f);
            }
            break;
        }
        case 1:  // faster allies: three stacked chevrons, the leading one brightest
            chevron(c + glm::vec2(0, -g * 0.62f), g * 0.85f, ink);
            chevron(c + glm::vec2(0, g * 0.05f), g * 0.85f, hue);
            chevron(c + glm::vec2(0, g * 0.72f), g * 0.85f, soft);
            break;
        case 2: {  // the laser surge: a beam striking down into a burst
            const glm::vec2 hit = c + glm::vec2(0, g * 0.55f);
            list->AddRectFilled(V(c + glm::vec2(-g * 0.22f, -g * 1.05f)), V(hit + glm::vec2(g * 0.22f, 0)), soft, g * 0.1f);
            list->AddRectFilled(V(c + glm::vec2(-g * 0.1f, -g * 1.05f)), V(hit + glm::vec2(g * 0.1f, 0)), ink, g * 0.06f);
            // Eight spikes, 45 degrees apart: the even ones point straight up, down and sideways
            // and are longer than the diagonal ones. d points along the spike and n across it,
            // giving its base.
            for (int i = 0; i < 8; ++i) {
                const float a = Pi * static_cast<float>(i) / 4.0f;
                const glm::vec2 d(std::cos(a), std::sin(a));
                const glm::vec2 n(-d.y, d.x);
                const float reach = (i % 2 == 0 ? 0.62f : 0.4f) * g;
                list->AddTriangleFilled(V(hit + n * g * 0.12f), V(hit + d * reach), V(hit - n * g * 0.12f), hue);
            }
            // Comes after the spikes to hide their bases, which reach 0.12 g from the centre,
            // under a disc of 0.2 g.
            list->AddCircleFilled(V(hit), g * 0.2f, ink, 16);
            break;
        }
        case 3: {  // the gold rush: a coin with an arrow rising from it
            const glm::vec2 coin = c + glm::vec2(-g * 0.25f, g * 0.3f);
            list->AddCircleFilled(V(coin), g * 0.62f, hue, 28);
            list->AddCircle(V(coin), g * 0.42f, dark, 28, std::max(1.0f, g * 0.1f));
            list->AddRectFilled(V(coin + glm::vec2(-g * 0.07f, -g * 0.26f)), V(coin + glm::vec2(g * 0.07f, g * 0.26f)), dark);
            // Placed so that its shaft just clears the coin: the coin ends 0.37 g right of the
            // centre and the shaft begins at about 0.4 g.
            arrowUp(c + glm::vec2(g * 0.58f, -g * 0.35f), g * 0.48f, ink);
            break;
        }
        case 4:  // the fleet barrage: three ships in a wedge, fire above the leader
            ship(c + glm::vec2(0, -g * 0.05f), g * 0.5f, ink);
            ship(c + glm::vec2(-g * 0.72f, g * 0.55f), g * 0.4f, hue);
            ship(c + glm::vec2(g * 0.72f, g * 0.55f), g * 0.4f, hue);
            list->AddTriangleFilled(V(c + glm::vec2(0, -g * 1.05f)), V(c + glm::vec2(-g * 0.22f, -g * 0.62f)),
                                    V(c + glm::vec2(g * 0.22f, -g * 0.62f)), Col(Mix(light, white, 0.5f), alpha));
            break;
        case 5: {  // the weak spot: a target with a diamond at its heart
            list->AddCircle(V(c), g * 0.95f, hue, 32, line);
            list->AddCircle(V(c), g * 0.55f, ink, 28, line * 0.8f);
            // Four marks on the diagonals, running from 0.7 to 1.12 g so that each crosses the
            // outer ring at 0.95 g.
            for (int i = 0; i < 4; ++i) {
                const float a = Pi * 0.25f + Pi * 0.5f * static_cast<float>(i);
                const glm::vec2 d(std::cos(a), std::sin(a));
                list->AddLine(V(c + d * g * 0.7f), V(c + d * g * 1.12f), ink, line);
            }
            const ImVec2 diamond[4] = {V(c + glm::vec2(0, -g * 0.32f)), V(c + glm::vec2(g * 0.24f, 0)), V(c + glm::vec2(0, g * 0.32f)),
                                       V(c + glm::vec2(-g * 0.24f, 0))};
            list->AddConvexPolyFilled(diamond, 4, Col(Mix(light, white, 0.4f), alpha));
            break;
        }
        case 6: {  // the automatic finger: a fingertip pressing, with the ripples of repeated taps
            const glm::vec2 tip = c + glm::vec2(g * 0.1f, -g * 0.25f);
            list->AddCircle(V(tip), g * 0.5f, hue, 24, line * 0.8f);
            list->AddCircle(V(tip), g * 0.85f, soft, 28, line * 0.6f);
            // The corner radius is half the finger's width, which makes its end a full half
            // circle.
            list->AddRectFilled(V(tip + glm::vec2(-g * 0.24f, 0)), V(tip + glm::vec2(g * 0.24f, g * 1.25f)), ink, g * 0.24f);
            // The hand: it shares the finger's right and bottom edges and widens to the left.
            list->AddRectFilled(V(tip + glm::vec2(-g * 0.7f, g * 0.55f)), V(tip + glm::vec2(g * 0.24f, g * 1.25f)), ink, g * 0.24f);
            list->AddCircleFilled(V(tip + glm::vec2(0, g * 0.2f)), g * 0.12f, dark, 12);
            break;
        }
        case 7: {  // the restart: a ring turning back on itself
            // Runs from -63 to 261 degrees, clockwise on screen because y grows downwards, which
            // leaves a gap of 36 degrees near the top for the arrowhead.
            list->PathArcTo(V(c), g * 0.8f, -Pi * 0.35f, Pi * 1.45f, 28);
            // Flags of 0 leave the path open; a closed one would draw a line across the gap.
            list->PathStroke(ink, 0, line * 1.5f);
            const float a = -Pi * 0.35f;
            const glm::vec2 end = c + glm::vec2(std::cos(a), std::sin(a)) * g * 0.8f;
            const glm::vec2 along(-std::sin(a), std::cos(a));  // the direction the ring turns
            const glm::vec2 out(std::cos(a), std::sin(a));
            // The head sits at the arc's first angle and points back against its direction, into
            // the gap. Its tip reaches about 29 degrees, short of the arc's other end.
            list->AddTriangleFilled(V(end - along * g * 0.45f), V(end + out * g * 0.35f), V(end - out * g * 0.35f), ink);
            list->AddCircleFilled(V(c), g * 0.2f, hue, 16);
            break;
        }
        default:  // a power-up this front end does not know: a plain dot keeps the plate from looking empty
            list->AddCircleFilled(V(c), g * 0.3f, ink, 16);
            break;
    }
}

}  // namespace app
