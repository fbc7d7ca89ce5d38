/*
 * Draws small vector pictures into an ImGui draw list, chosen by sprite name.
 * DrawAchievementPicture matches the name and hands the rectangle to one painter: Medal for the
 * achievement types, Star for the level marks, and Trophy, Gear, Speaker or Chart for the buttons.
 * Every painter takes the shorter side of the rectangle as its size and works outward from the
 * centre, so a picture keeps its proportions in a rectangle that is not square. Offsets are
 * fractions of that size with y growing downward, and later shapes cover earlier ones, so the
 * order of the draw calls is part of the picture.
 */
#include "app/AchievementIcons.h"

#include <imgui.h>

#include <algorithm>
#include <cmath>
#include <iterator>

namespace app {

namespace {

constexpr float Pi = 3.14159265358979f;

struct Rgb {
    float r, g, b;
};

// light moves the colour toward white when positive and toward black when negative, leaving alpha
// alone. A channel of 0.2 with light 0.55 becomes 0.2 + 0.8 * 0.55 = 0.64; a channel of 1.0 with
// light -0.8 becomes 0.2.
ImU32 Col(Rgb c, float alpha, float light = 0) {
    auto byte = [](float v) { return static_cast<int>(std::lround(std::clamp(v, 0.0f, 1.0f) * 255.0f)); };
    const float k = std::clamp(light, -1.0f, 1.0f);
    auto mix = [k](float v) { return k >= 0 ? v + (1 - v) * k : v * (1 + k); };
    return IM_COL32(byte(mix(c.r)), byte(mix(c.g)), byte(mix(c.b)), byte(alpha));
}

ImVec2 V(glm::vec2 p) { return ImVec2(p.x, p.y); }

// A row's position in the table below is the number Medal switches on, so inserting or reordering
// rows gives types the wrong symbol unless the cases move too. The names must equal the tails of
// the achievement sprite names.
struct Kind {
    std::string_view name;
    Rgb color;
};

// The colours follow what each counts: gold for gold, the relic cyan, red for bosses, and so on.
constexpr Kind Kinds[] = {
    {"totalGold", {1.0f, 0.8f, 0.2f}},     {"totalRelicGold", {0.14f, 1.0f, 0.9f}}, {"topLevel", {0.45f, 0.7f, 1.0f}},
    {"enemiesKilled", {1.0f, 0.5f, 0.2f}}, {"bossesKilled", {1.0f, 0.25f, 0.3f}},   {"extraGoldKilled", {0.95f, 0.65f, 0.1f}},
    {"taps", {0.4f, 1.0f, 0.55f}},         {"criticals", {1.0f, 0.3f, 0.6f}},       {"restarts", {0.8f, 0.85f, 1.0f}},
    {"timedBonus", {0.7f, 0.5f, 1.0f}},
};

void Star(ImDrawList* list, glm::vec2 c, float outer, float inner, ImU32 col) {
    // Five triangles round a pentagon: the star is not convex as a whole.
    glm::vec2 points[10];
    // Ten points 36 degrees apart, starting at -Pi/2, which is straight up on screen. Even ones
    // are tips at the outer radius, odd ones are notches at the inner radius.
    for (int i = 0; i < 10; ++i) {
        const float a = -Pi / 2 + Pi * static_cast<float>(i) / 5.0f;
        const float r = i % 2 == 0 ? outer : inner;
        points[i] = c + glm::vec2(std::cos(a), std::sin(a)) * r;
    }
    // Each tip is joined to the notches on both sides; adding 9 modulo 10 steps back by one, so
    // tip 0 finds notch 9 without a negative index.
    for (int i = 0; i < 10; i += 2)
        list->AddTriangleFilled(V(points[(i + 9) % 10]), V(points[i]), V(points[(i + 1) % 10]), col);
    // The five notches form the pentagon left open between the tips, and that one is convex.
    ImVec2 core[5];
    for (int i = 0; i < 5; ++i) core[i] = V(points[i * 2 + 1]);
    list->AddConvexPolyFilled(core, 5, col);
}

// The nose lies s above the given point and the base 0.8 s below it, so the ship is 1.8 s high and
// 1.6 s wide.
void Ship(ImDrawList* list, glm::vec2 at, float s, ImU32 col) {
    list->AddTriangleFilled(V(at + glm::vec2(0, -s)), V(at + glm::vec2(-0.8f * s, 0.8f * s)), V(at + glm::vec2(0.8f * s, 0.8f * s)), col);
}

// which is an index into Kinds, or negative for an unknown type, which gets a grey medal with the
// plain dot of the default case.
void Medal(ImDrawList* list, int which, glm::vec2 min, glm::vec2 max, float alpha) {
    const Rgb base = which < 0 ? Rgb{0.5f, 0.55f, 0.6f} : Kinds[which].color;
    const float size = std::min(max.x - min.x, max.y - min.y);
    const glm::vec2 c = (min + max) * 0.5f;
    const float r = size * 0.48f;
    const float a = alpha;
    // Four shades of one colour: dark keeps a fifth of each channel, ink goes 55 percent of the
    // way to white, and soft is the plain hue at half opacity.
    const ImU32 dark = Col(base, a, -0.8f), hue = Col(base, a), ink = Col(base, a, 0.55f), soft = Col(base, a * 0.5f);
    // The lower bound keeps strokes visible on small icons; it takes over below a size of 24.
    const float line = std::max(1.2f, size * 0.05f);
    // The medal: a dark disc lit from below with a rim in the type's colour.
    list->AddCircleFilled(V(c), r, dark, 40);
    // Shifted down by 0.25 r with a radius of 0.72 r, the glow reaches 0.97 r and stays inside the
    // disc.
    list->AddCircleFilled(V(c + glm::vec2(0, r * 0.25f)), r * 0.72f, Col(base, a * 0.22f), 36);
    // A stroke is centred on its radius, so pulling it in by half its width lines its outer edge
    // up with the disc.
    list->AddCircle(V(c), r - line * 0.5f, hue, 40, line);
    const float g = r * 0.62f;  // the symbol's half size

    switch (which) {
        case 0:  // total gold: a stack of coins
            // Runs from the bottom coin up, at 0.55, 0.13 and -0.29 of g. Coins are 0.36 g high
            // and 0.42 g apart, which leaves a thin gap; the last one is on top and gets the light
            // shade.
            for (int i = 0; i < 3; ++i) {
                const glm::vec2 at = c + glm::vec2(0, g * (0.55f - 0.42f * static_cast<float>(i)));
                list->AddRectFilled(V(at + glm::vec2(-g * 0.8f, -g * 0.18f)), V(at + glm::vec2(g * 0.8f, g * 0.18f)), i == 2 ? ink : hue, g * 0.18f);
                list->AddRect(V(at + glm::vec2(-g * 0.8f, -g * 0.18f)), V(at + glm::vec2(g * 0.8f, g * 0.18f)), dark, g * 0.18f, 0, line * 0.6f);
            }
            break;
        case 1: {  // relic gold: a cut crystal
            // The corners go round the outline in order from the left one, as AddConvexPolyFilled
            // expects.
            const ImVec2 gem[5] = {V(c + glm::vec2(-g * 0.8f, -g * 0.3f)), V(c + glm::vec2(-g * 0.4f, -g * 0.8f)),
                                   V(c + glm::vec2(g * 0.4f, -g * 0.8f)), V(c + glm::vec2(g * 0.8f, -g * 0.3f)), V(c + glm::vec2(0, g * 0.95f))};
            list->AddConvexPolyFilled(gem, 5, hue);
            list->AddTriangleFilled(V(c + glm::vec2(-g * 0.4f, -g * 0.3f)), V(c + glm::vec2(g * 0.4f, -g * 0.3f)), V(c + glm::vec2(0, g * 0.95f)), ink);
            list->AddLine(V(c + glm::vec2(-g * 0.8f, -g * 0.3f)), V(c + glm::vec2(g * 0.8f, -g * 0.3f)), dark, line * 0.6f);
            break;
        }
        case 2:  // top level: a flag on a peak
            // The pole starts at the peak and ends 1.05 g above the centre. As g is 0.62 r, that
            // is about 0.65 r and well inside the rim.
            list->AddTriangleFilled(V(c + glm::vec2(0, -g * 0.35f)), V(c + glm::vec2(-g, g * 0.9f)), V(c + glm::vec2(g, g * 0.9f)), hue);
            list->AddLine(V(c + glm::vec2(0, -g * 0.35f)), V(c + glm::vec2(0, -g * 1.05f)), ink, line);
            list->AddTriangleFilled(V(c + glm::vec2(0, -g * 1.05f)), V(c + glm::vec2(g * 0.6f, -g * 0.85f)), V(c + glm::vec2(0, -g * 0.65f)), ink);
            break;
        case 3:  // enemies destroyed: a crosshair over a ship
            Ship(list, c + glm::vec2(0, g * 0.1f), g * 0.55f, hue);
            list->AddCircle(V(c), g * 0.85f, ink, 28, line);
            // Four ticks at right angles run from 0.55 g to 1.1 g and so cross the ring at 0.85 g.
            for (int i = 0; i < 4; ++i) {
                const float ang = Pi * 0.5f * static_cast<float>(i);
                const glm::vec2 d(std::cos(ang), std::sin(ang));
                list->AddLine(V(c + d * g * 0.55f), V(c + d * g * 1.1f), ink, line);
            }
            break;
        case 4: {  // bosses defeated: a crown
            const glm::vec2 lo = c + glm::vec2(-g * 0.9f, g * 0.55f), hi = c + glm::vec2(g * 0.9f, g * 0.8f);
            list->AddRectFilled(V(lo), V(hi), hue);
            // Spikes stand at -0.9 g, 0 and 0.9 g. The two outer ones lose their outer half, so
            // the first spans -0.9 g to -0.45 g and ends flush with the band. Their feet at 0.56 g
            // dip just under the band's top at 0.55 g, which hides the seam.
            for (int i = 0; i < 3; ++i) {
                const float x = -g * 0.9f + g * 0.9f * static_cast<float>(i);
                list->AddTriangleFilled(V(c + glm::vec2(x - g * 0.45f + (i == 0 ? g * 0.45f : 0), g * 0.56f)),
                                        V(c + glm::vec2(x, -g * 0.75f)),
                                        V(c + glm::vec2(x + g * 0.45f - (i == 2 ? g * 0.45f : 0), g * 0.56f)), hue);
                list->AddCircleFilled(V(c + glm::vec2(x, -g * 0.8f)), g * 0.14f, ink, 12);
            }
            break;
        }
        case 5:  // treasure ships: a ship with a coin
            // Moved left and up a little to make room for the coin, which is drawn afterwards and
            // overlaps the hull.
            Ship(list, c + glm::vec2(-g * 0.25f, g * 0.05f), g * 0.7f, hue);
            list->AddCircleFilled(V(c + glm::vec2(g * 0.5f, g * 0.45f)), g * 0.42f, ink, 20);
            list->AddCircle(V(c + glm::vec2(g * 0.5f, g * 0.45f)), g * 0.28f, dark, 20, line * 0.6f);
            break;
        case 6:  // taps: a fingertip with ripples
            // Both ripples are centred on the finger's upper end and drawn first, so the finger
            // covers their middle. Its corner radius equals half its width, which makes the ends
            // round.
            list->AddCircle(V(c + glm::vec2(0, -g * 0.3f)), g * 0.45f, hue, 24, line * 0.8f);
            list->AddCircle(V(c + glm::vec2(0, -g * 0.3f)), g * 0.8f, soft, 28, line * 0.6f);
            list->AddRectFilled(V(c + glm::vec2(-g * 0.22f, -g * 0.3f)), V(c + glm::vec2(g * 0.22f, g * 0.95f)), ink, g * 0.22f);
            break;
        case 7:  // critical hits: a burst
            // Eight spikes 45 degrees apart, alternately full length and 0.65 of it. n is
            // perpendicular to d, so each base is 0.4 g wide across the centre, where the disc
            // drawn last hides the overlaps.
            for (int i = 0; i < 8; ++i) {
                const float ang = Pi * static_cast<float>(i) / 4.0f;
                const glm::vec2 d(std::cos(ang), std::sin(ang)), n(-d.y, d.x);
                const float reach = (i % 2 == 0 ? 1.0f : 0.65f) * g;
                list->AddTriangleFilled(V(c + n * g * 0.2f), V(c + d * reach), V(c - n * g * 0.2f), hue);
            }
            list->AddCircleFilled(V(c), g * 0.3f, ink, 16);
            break;
        case 8: {  // restarts: a ring turning back on itself
            // The arc covers 1.8 Pi, or 324 degrees, and leaves a gap of 36 degrees at the upper
            // right for the arrowhead.
            list->PathArcTo(V(c), g * 0.8f, -Pi * 0.35f, Pi * 1.45f, 28);
            list->PathStroke(ink, 0, line * 1.4f);
            const float ang = -Pi * 0.35f;
            // out points away from the centre at the arc's start and along is the direction in
            // which the arc is drawn. Subtracting along therefore aims the arrowhead into the gap,
            // which is about 0.5 g long against the tip's 0.45 g.
            const glm::vec2 out(std::cos(ang), std::sin(ang)), along(-std::sin(ang), std::cos(ang));
            const glm::vec2 end = c + out * g * 0.8f;
            list->AddTriangleFilled(V(end - along * g * 0.45f), V(end + out * g * 0.35f), V(end - out * g * 0.35f), ink);
            break;
        }
        case 9: {  // timed bonuses: a clock with a star
            // The hands stand at three o'clock, with the longer one pointing up. The star comes
            // last because it overlaps the lower right of the dial.
            list->AddCircle(V(c), g * 0.85f, hue, 28, line);
            list->AddLine(V(c), V(c + glm::vec2(0, -g * 0.6f)), ink, line);
            list->AddLine(V(c), V(c + glm::vec2(g * 0.45f, 0)), ink, line);
            Star(list, c + glm::vec2(g * 0.7f, g * 0.7f), g * 0.42f, g * 0.18f, ink);
            break;
        }
        default:
            list->AddCircleFilled(V(c), g * 0.3f, ink, 16);
            break;
    }
}

void Trophy(ImDrawList* list, glm::vec2 min, glm::vec2 max, float alpha) {
    const float size = std::min(max.x - min.x, max.y - min.y);
    const glm::vec2 c = (min + max) * 0.5f;
    const float g = size * 0.42f;
    const Rgb gold{1.0f, 0.8f, 0.25f};
    const ImU32 hue = Col(gold, alpha), ink = Col(gold, alpha, 0.5f);
    const float line = std::max(1.5f, size * 0.07f);
    // The cup, its handles, the stem and the base.
    list->AddRectFilled(V(c + glm::vec2(-g * 0.6f, -g * 0.85f)), V(c + glm::vec2(g * 0.6f, -g * 0.2f)), hue);
    // Centred on the lower edge of the rectangle with a radius equal to its half width, the circle
    // rounds off the cup's bottom down to 0.4 g, where it overlaps the stem that begins at 0.3 g.
    list->AddCircleFilled(V(c + glm::vec2(0, -g * 0.2f)), g * 0.6f, hue, 24);
    // Full rings centred almost on the cup's side edges: the inner halves merge with the cup in
    // the same colour and the outer halves read as handles.
    list->AddCircle(V(c + glm::vec2(-g * 0.62f, -g * 0.45f)), g * 0.3f, hue, 16, line);
    list->AddCircle(V(c + glm::vec2(g * 0.62f, -g * 0.45f)), g * 0.3f, hue, 16, line);
    list->AddRectFilled(V(c + glm::vec2(-g * 0.12f, g * 0.3f)), V(c + glm::vec2(g * 0.12f, g * 0.7f)), hue);
    list->AddRectFilled(V(c + glm::vec2(-g * 0.5f, g * 0.68f)), V(c + glm::vec2(g * 0.5f, g * 0.92f)), hue, g * 0.08f);
    Star(list, c + glm::vec2(0, -g * 0.4f), g * 0.3f, g * 0.13f, ink);
}

void Chart(ImDrawList* list, glm::vec2 min, glm::vec2 max, float alpha) {
    const float size = std::min(max.x - min.x, max.y - min.y);
    const glm::vec2 c = (min + max) * 0.5f;
    const float g = size * 0.42f;
    const Rgb cyan{0.3f, 0.85f, 1.0f};
    const ImU32 hue = Col(cyan, alpha), ink = Col(cyan, alpha, 0.6f);
    const float line = std::max(1.5f, size * 0.06f);
    // Axes, three rising bars and the trend over them.
    list->AddLine(V(c + glm::vec2(-g, -g)), V(c + glm::vec2(-g, g)), ink, line);
    list->AddLine(V(c + glm::vec2(-g, g)), V(c + glm::vec2(g, g)), ink, line);
    // Heights in units of g, measured up from the bars' common foot at 0.9 g, so the tops lie at
    // 0.3, -0.15 and -0.7 g.
    const float heights[3] = {0.6f, 1.05f, 1.6f};
    for (int i = 0; i < 3; ++i) {
        const float x = -g * 0.7f + g * 0.6f * static_cast<float>(i);
        list->AddRectFilled(V(c + glm::vec2(x, g * (0.9f - heights[i]))), V(c + glm::vec2(x + g * 0.4f, g * 0.9f)), hue);
    }
    // Runs from above the middle of the first bar to above the middle of the last, clearing the
    // three tops by 0.2 to 0.28 g.
    list->AddLine(V(c + glm::vec2(-g * 0.5f, g * 0.05f)), V(c + glm::vec2(g * 0.7f, -g * 0.9f)), ink, line);
}

// The settings button: a toothed wheel with a hole.
void Gear(ImDrawList* list, glm::vec2 min, glm::vec2 max, float alpha) {
    const float size = std::min(max.x - min.x, max.y - min.y);
    const glm::vec2 c = (min + max) * 0.5f;
    const Rgb steel{0.75f, 0.85f, 0.95f};
    const ImU32 hue = Col(steel, alpha);
    // tooth is half a tooth's width at its foot; the tip is 0.7 of that, so teeth taper from 0.18
    // to about 0.13 of the size.
    const float outer = size * 0.44f, body = size * 0.32f, tooth = size * 0.09f;
    for (int i = 0; i < 8; ++i) {
        const float a = 2 * Pi * static_cast<float>(i) / 8;
        const glm::vec2 dir(std::cos(a), std::sin(a)), side(-dir.y, dir.x);
        list->AddQuadFilled(V(c + dir * body - side * tooth), V(c + dir * outer - side * tooth * 0.7f),
                            V(c + dir * outer + side * tooth * 0.7f), V(c + dir * body + side * tooth), hue);
    }
    list->AddCircleFilled(V(c), body, hue, 32);
    // The hole is not cut out but painted in a fixed dark colour, so it has to follow the wheel
    // and does not show what lies behind the icon.
    list->AddCircleFilled(V(c), size * 0.13f, IM_COL32(8, 20, 36, static_cast<int>(std::lround(alpha * 255))), 24);
}

// The audio window's channel icons: a speaker with sound waves, or a note; struck through when off.
void Speaker(ImDrawList* list, glm::vec2 min, glm::vec2 max, float alpha, bool music, bool on) {
    const float size = std::min(max.x - min.x, max.y - min.y);
    const glm::vec2 c = (min + max) * 0.5f;
    const float g = size * 0.4f;
    const Rgb color = on ? Rgb{0.14f, 1.0f, 0.9f} : Rgb{0.55f, 0.6f, 0.68f};
    const ImU32 hue = Col(color, alpha);
    const float line = std::max(1.5f, size * 0.07f);
    if (music) {
        // The head's right edge is at -0.15 g, so the stem at -0.17 g joins it without a gap.
        list->AddCircleFilled(V(c + glm::vec2(-g * 0.45f, g * 0.55f)), g * 0.3f, hue, 20);
        list->AddLine(V(c + glm::vec2(-g * 0.17f, g * 0.55f)), V(c + glm::vec2(-g * 0.17f, -g * 0.8f)), hue, line);
        list->AddLine(V(c + glm::vec2(-g * 0.17f, -g * 0.8f)), V(c + glm::vec2(g * 0.55f, -g * 0.5f)), hue, line * 1.4f);
    } else {
        list->AddRectFilled(V(c + glm::vec2(-g * 0.9f, -g * 0.3f)), V(c + glm::vec2(-g * 0.45f, g * 0.3f)), hue);
        // The cone is a four-sided shape split into two triangles along a shared diagonal; it
        // starts slightly inside the box so the two join.
        list->AddTriangleFilled(V(c + glm::vec2(-g * 0.5f, -g * 0.3f)), V(c + glm::vec2(0, -g * 0.8f)), V(c + glm::vec2(0, g * 0.8f)), hue);
        list->AddTriangleFilled(V(c + glm::vec2(-g * 0.5f, -g * 0.3f)), V(c + glm::vec2(0, g * 0.8f)), V(c + glm::vec2(-g * 0.5f, g * 0.3f)), hue);
        // The condition on 'on' skips the waves for a muted channel. The two arcs have radii of
        // 0.35 g and 0.7 g and open 54 degrees to either side of the axis.
        for (int i = 1; on && i <= 2; ++i) {
            list->PathArcTo(V(c + glm::vec2(g * 0.05f, 0)), g * 0.35f * static_cast<float>(i), -Pi * 0.3f, Pi * 0.3f, 12);
            list->PathStroke(hue, 0, line);
        }
    }
    // Drawn last so the red stroke crosses the finished symbol, whichever of the two it is.
    if (!on) list->AddLine(V(c + glm::vec2(-g, -g)), V(c + glm::vec2(g, g)), Col(Rgb{1.0f, 0.3f, 0.3f}, alpha), line * 1.3f);
}

}  // namespace

// Returns false without touching the list for a name it does not know, so a caller can go on to
// another painter.
bool DrawAchievementPicture(ImDrawList* list, std::string_view sprite, glm::vec2 min, glm::vec2 max, float alpha) {
    if (sprite.starts_with(AchievementSpritePrefix)) {
        const std::string_view name = sprite.substr(AchievementSpritePrefix.size());
        // Stays -1 when no row matches. The prefix alone decides that the sprite belongs here, so
        // an unknown type still draws a grey medal and returns true.
        int which = -1;
        for (int i = 0; i < static_cast<int>(std::size(Kinds)); ++i)
            if (Kinds[i].name == name) which = i;
        Medal(list, which, min, max, alpha);
        return true;
    }
    if (sprite == "AchievementStarOn" || sprite == "AchievementStarOff") {
        const float size = std::min(max.x - min.x, max.y - min.y);
        const glm::vec2 c = (min + max) * 0.5f;
        const bool on = sprite == "AchievementStarOn";
        const Rgb color = on ? Rgb{1.0f, 0.82f, 0.25f} : Rgb{0.35f, 0.4f, 0.5f};
        // A larger, darker star goes underneath and shows round the smaller one as an outline. The
        // unlit star is also drawn fainter, with its face at 70 percent opacity.
        Star(list, c, size * 0.46f, size * 0.19f, Col(color, alpha, on ? -0.35f : -0.2f));
        Star(list, c, size * 0.38f, size * 0.155f, Col(color, alpha * (on ? 1.0f : 0.7f)));
        return true;
    }
    if (sprite == "TrophyIcon") {
        Trophy(list, min, max, alpha);
        return true;
    }
    if (sprite == "GearIcon") {
        Gear(list, min, max, alpha);
        return true;
    }
    if (sprite == "SoundOnIcon" || sprite == "SoundOffIcon" || sprite == "MusicOnIcon" || sprite == "MusicOffIcon") {
        // The test above has narrowed the name to four, so its start tells music from sound and
        // its end tells on from off; "SoundOffIcon" gives false and false.
        Speaker(list, min, max, alpha, sprite.starts_with("Music"), sprite.ends_with("OnIcon"));
        return true;
    }
    if (sprite == "ChartIcon") {
        Chart(list, min, max, alpha);
        return true;
    }
    return false;
}

}  // namespace app
