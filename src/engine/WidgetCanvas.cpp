#include "engine/WidgetCanvas.h"

#include <algorithm>
#include <array>
#include <unordered_set>

namespace engine {

namespace {

enum class Axis { Start, Centre, End };

struct Axes {
    Axis x, y;
};

Axes AxesOf(WidgetAnchor anchor) {
    switch (anchor) {
        case WidgetAnchor::Top: return {Axis::Centre, Axis::Start};
        case WidgetAnchor::Bottom: return {Axis::Centre, Axis::End};
        case WidgetAnchor::Left: return {Axis::Start, Axis::Centre};
        case WidgetAnchor::Right: return {Axis::End, Axis::Centre};
        case WidgetAnchor::TopLeft: return {Axis::Start, Axis::Start};
        case WidgetAnchor::TopRight: return {Axis::End, Axis::Start};
        case WidgetAnchor::BottomLeft: return {Axis::Start, Axis::End};
        case WidgetAnchor::BottomRight: return {Axis::End, Axis::End};
        case WidgetAnchor::Center:
        case WidgetAnchor::Field: break;
    }
    return {Axis::Centre, Axis::Centre};
}

// The groups that shrink together: those against the top edge (its corners too), the bottom, the left
// side, the right side. A centred group shrinks on its own.
constexpr int NoFamily = -1;
// Canvas units a centred group keeps clear at each edge once it has to shrink.
constexpr float WindowMargin = 24;
int FamilyOf(WidgetAnchor anchor, Axes axes) {
    if (anchor == WidgetAnchor::Center || anchor == WidgetAnchor::Field) return NoFamily;
    if (axes.y == Axis::Start) return 0;
    if (axes.y == Axis::End) return 1;
    return axes.x == Axis::Start ? 2 : 3;
}

// How long the canvas must be along an axis for [lo, hi] to keep its margin to the edge it is held to
// (or, centred, its offset from the middle) at full size.
float Need(Axis axis, float lo, float hi, float reference) {
    switch (axis) {
        case Axis::Start: return hi;
        case Axis::End: return reference - lo;
        case Axis::Centre: break;
    }
    return 2 * std::max(reference / 2 - lo, hi - reference / 2);
}

float Fit(float length, float need) { return need > 0 ? length / need : 1.0f; }

// Where the start of [lo, ...] goes on a canvas of this length at scale k.
float Place(Axis axis, float lo, float k, float reference, float length) {
    switch (axis) {
        case Axis::Start: return lo * k;
        case Axis::End: return length - (reference - lo) * k;
        case Axis::Centre: break;
    }
    return length / 2 + (lo - reference / 2) * k;
}

}  // namespace

CanvasFrame CanvasFrame::ForWindow(glm::vec2 windowSize, int scalePercent) {
    CanvasFrame frame;
    const float fit = std::min(windowSize.x / Widget::CanvasWidth, windowSize.y / Widget::CanvasHeight);
    if (!(fit > 0)) return frame;
    const int percent = std::clamp(scalePercent, MinScalePercent, MaxScalePercent);
    frame.pointsPerUnit = fit * static_cast<float>(percent) / 100.0f;
    frame.size = windowSize / frame.pointsPerUnit;
    const glm::vec2 fieldPoints = glm::vec2(Widget::CanvasWidth, Widget::CanvasHeight) * fit;
    const glm::vec2 fieldAt = (windowSize - fieldPoints) * 0.5f / frame.pointsPerUnit;
    frame.field = {fieldAt.x, fieldAt.y, fieldPoints.x / frame.pointsPerUnit, fieldPoints.y / frame.pointsPerUnit};
    return frame;
}

glm::vec2 CanvasFrame::WindowToCanvas(glm::vec2 windowPoint) const { return windowPoint / pointsPerUnit; }

glm::vec2 CanvasFrame::CanvasToWindow(glm::vec2 canvasPoint) const { return canvasPoint * pointsPerUnit; }

glm::vec2 CanvasFrame::FieldToCanvas(glm::vec2 fieldPoint) const {
    return glm::vec2(field.x, field.y) + fieldPoint * (field.width / Widget::CanvasWidth);
}

glm::vec2 CanvasFrame::CanvasToField(glm::vec2 canvasPoint) const {
    const float k = field.width / Widget::CanvasWidth;
    return k > 0 ? (canvasPoint - glm::vec2(field.x, field.y)) / k : canvasPoint;
}

const WidgetCanvas::Home& WidgetCanvas::HomeOf(const Widget& child) {
    auto found = _homes.find(child.Id());
    if (found != _homes.end()) return found->second;
    Home home;
    home.design = child.rect;
    home.content = child.rect;
    if (child.fillsParent) {
        // What a covering group must keep on the canvas is what it holds besides its backdrops.
        bool any = false;
        float minX = 0, minY = 0, maxX = 0, maxY = 0;
        for (size_t i = 0; i < child.ChildCount(); ++i) {
            const Widget& c = *child.Child(i);
            if (c.fillsParent) continue;
            const float x0 = c.rect.x, y0 = c.rect.y, x1 = c.rect.x + c.rect.width, y1 = c.rect.y + c.rect.height;
            minX = any ? std::min(minX, x0) : x0;
            minY = any ? std::min(minY, y0) : y0;
            maxX = any ? std::max(maxX, x1) : x1;
            maxY = any ? std::max(maxY, y1) : y1;
            any = true;
        }
        home.stretchOnly = !any;
        if (any) home.content = {child.rect.x + minX, child.rect.y + minY, maxX - minX, maxY - minY};
    }
    return _homes.emplace(child.Id(), home).first->second;
}

void WidgetCanvas::Arrange(Widget& root, const CanvasFrame& frame) {
    const glm::vec2 size = frame.size;
    root.rect = {0, 0, size.x, size.y};
    root.childScale = 1;
    const float refW = Widget::CanvasWidth, refH = Widget::CanvasHeight;

    // First how far each edge's groups must shrink, then where each goes.
    std::array<float, 4> familyFit{1, 1, 1, 1};
    for (size_t i = 0; i < root.ChildCount(); ++i) {
        const Widget& child = *root.Child(i);
        const Home& home = HomeOf(child);
        if (home.stretchOnly || child.anchor == WidgetAnchor::Field) continue;
        const Axes axes = AxesOf(child.anchor);
        const int family = FamilyOf(child.anchor, axes);
        if (family == NoFamily) continue;
        const Rect& c = home.content;
        const float fit = std::min(Fit(size.x, Need(axes.x, c.x, c.x + c.width, refW)), Fit(size.y, Need(axes.y, c.y, c.y + c.height, refH)));
        familyFit[static_cast<size_t>(family)] = std::min(familyFit[static_cast<size_t>(family)], fit);
    }

    for (size_t i = 0; i < root.ChildCount(); ++i) {
        Widget& child = *root.Child(i);
        const Home& home = HomeOf(child);
        if (home.stretchOnly) {
            child.rect = {0, 0, size.x, size.y};
            child.childScale = 1;
            continue;
        }
        const Rect& d = home.design;
        const Rect& c = home.content;
        const Axes axes = AxesOf(child.anchor);
        float k = 1;
        glm::vec2 contentAt;
        if (child.anchor == WidgetAnchor::Field) {
            k = frame.field.width / refW;
            contentAt = glm::vec2(frame.field.x, frame.field.y) + glm::vec2(c.x, c.y) * k;
        } else {
            const int family = FamilyOf(child.anchor, axes);
            // A window shrunk to fit keeps a little of the view around it, up to the whole reference size.
            const auto withMargin = [](float need, float reference) { return std::min(reference, need + 2 * WindowMargin); };
            k = family == NoFamily ? std::min(Fit(size.x, withMargin(Need(axes.x, c.x, c.x + c.width, refW), refW)),
                                              Fit(size.y, withMargin(Need(axes.y, c.y, c.y + c.height, refH), refH)))
                                   : familyFit[static_cast<size_t>(family)];
            k = std::min(k, 1.0f);
            contentAt = {Place(axes.x, c.x, k, refW, size.x), Place(axes.y, c.y, k, refH, size.y)};
            // Over the 3D view a group at the top or the bottom reaches no further into the field than
            // its layout does, so the level ring, the enemy and the open page keep clear of each other
            // when the canvas is short (a landscape window at a large scale).
            const Rect& f = frame.field;
            const float fieldScale = f.width / refW;
            const bool overField = contentAt.x < f.x + f.width && contentAt.x + c.width * k > f.x;
            if (overField && axes.y != Axis::Centre) {
                const float limit = axes.y == Axis::Start ? (c.y + c.height > 0 ? (f.y + (c.y + c.height) * fieldScale) / (c.y + c.height) : k)
                                                          : (refH - c.y > 0 ? (size.y - f.y - c.y * fieldScale) / (refH - c.y) : k);
                if (limit < k && limit > 0) {
                    k = limit;
                    contentAt = {Place(axes.x, c.x, k, refW, size.x), Place(axes.y, c.y, k, refH, size.y)};
                }
            }
        }
        if (!(k > 0)) k = 1;
        const glm::vec2 at = contentAt - glm::vec2(c.x - d.x, c.y - d.y) * k;
        child.rect = {at.x, at.y, d.width * k, d.height * k};
        child.childScale = k;

        // A group laid out across the whole reference canvas is a band (a bar, a window's shade): its
        // backdrops span the canvas along that axis. Elsewhere a covering child (a ring filling its
        // panel) keeps to its group.
        if (child.anchor == WidgetAnchor::Field) continue;
        const bool acrossX = d.x <= 0 && d.x + d.width >= refW, acrossY = d.y <= 0 && d.y + d.height >= refH;
        if (!acrossX && !acrossY) continue;
        for (size_t j = 0; j < child.ChildCount(); ++j) {
            Widget& backdrop = *child.Child(j);
            if (!backdrop.fillsParent) continue;
            backdrop.rect = {0, 0, d.width, d.height};
            if (acrossX) {
                backdrop.rect.x = -at.x / k;
                backdrop.rect.width = size.x / k;
            }
            if (acrossY) {
                backdrop.rect.y = -at.y / k;
                backdrop.rect.height = size.y / k;
            }
        }
    }

    // Groups that left the tree take their measurements with them.
    if (_homes.size() > 2 * root.ChildCount() + 16) {
        std::unordered_set<uint64_t> present;
        for (size_t i = 0; i < root.ChildCount(); ++i) present.insert(root.Child(i)->Id());
        std::erase_if(_homes, [&](const auto& entry) { return !present.count(entry.first); });
    }
}

}  // namespace engine
