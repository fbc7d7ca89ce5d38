/*
 * Keeps a tree of owned widgets and answers questions by walking it: down through the children for
 * look-ups, hit tests and descriptions, up through the parents for paths, flags, scale and
 * opacity. Placement is worked out anew on each call, so a changed rect or childScale counts at
 * once. CanvasRect and HitTestAt compute the same placement from opposite ends, so a change to one
 * needs the same change in the other.
 */
#include "engine/Widget.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <nlohmann/json.hpp>

namespace engine {

namespace {

// Atomic, so widgets built on different threads still get different ids.
std::atomic<uint64_t> nextWidgetId{1};

int HexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// Indexed by the value of WidgetKind, so the order must match the enum and a new kind needs its
// name at the same place.
constexpr std::string_view kindNames[] = {"panel", "text", "image", "button", "toggle", "slider", "scroll", "group"};

}  // namespace

std::optional<Color> Color::Parse(std::string_view hex) {
    if (hex.empty() || hex.front() != '#') return std::nullopt;
    hex.remove_prefix(1);
    if (hex.size() != 6 && hex.size() != 8) return std::nullopt;
    // With six digits the loop leaves the fourth component at 1, so the colour is opaque.
    float components[4] = {1, 1, 1, 1};
    for (size_t i = 0; i < hex.size() / 2; ++i) {
        int high = HexDigit(hex[2 * i]);
        int low = HexDigit(hex[2 * i + 1]);
        if (high < 0 || low < 0) return std::nullopt;
        components[i] = static_cast<float>(high * 16 + low) / 255.0f;
    }
    return Color{components[0], components[1], components[2], components[3]};
}

std::string Color::ToHex() const {
    // The clamp keeps each component to two digits, so the text fits the buffer: '#', eight digits
    // and the terminator. 0.5 gives 127.5, rounded to 128, or "80".
    auto byte = [](float v) { return static_cast<unsigned>(std::lround(std::clamp(v, 0.0f, 1.0f) * 255.0f)); };
    char buffer[10];
    std::snprintf(buffer, sizeof(buffer), "#%02X%02X%02X%02X", byte(r), byte(g), byte(b), byte(a));
    return buffer;
}

bool Rect::Contains(glm::vec2 point) const {
    return point.x >= x && point.x < x + width && point.y >= y && point.y < y + height;
}

Widget::Widget(std::string name, WidgetKind kind) : _name(std::move(name)), _kind(kind), _id(nextWidgetId++) {
    raycastTarget = kind == WidgetKind::Button || kind == WidgetKind::Toggle || kind == WidgetKind::Slider ||
                    kind == WidgetKind::ScrollArea;
}

Widget::~Widget() = default;

std::string_view Widget::KindName(WidgetKind kind) { return kindNames[static_cast<int>(kind)]; }

std::optional<WidgetKind> Widget::KindFromName(std::string_view name) {
    for (size_t i = 0; i < std::size(kindNames); ++i)
        if (kindNames[i] == name) return static_cast<WidgetKind>(i);
    return std::nullopt;
}

namespace {
// Indexed by the value of WidgetAnchor, so it must keep the enum's order.
constexpr std::string_view anchorNames[] = {"center",   "top",       "bottom",      "left",         "right",
                                            "top-left", "top-right", "bottom-left", "bottom-right", "field"};
}  // namespace

std::string_view Widget::AnchorName(WidgetAnchor anchor) { return anchorNames[static_cast<int>(anchor)]; }

std::optional<WidgetAnchor> Widget::AnchorFromName(std::string_view name) {
    for (size_t i = 0; i < std::size(anchorNames); ++i)
        if (anchorNames[i] == name) return static_cast<WidgetAnchor>(i);
    return std::nullopt;
}

// Takes ownership; the returned pointer stays good while the child lives, even when the vector
// grows, because only the owning pointers move.
Widget* Widget::AddChild(std::unique_ptr<Widget> child) {
    if (!child) return nullptr;
    child->_parent = this;
    _children.push_back(std::move(child));
    return _children.back().get();
}

Widget* Widget::InsertChild(std::unique_ptr<Widget> child, Widget* before) {
    if (!child) return nullptr;
    child->_parent = this;
    const auto at = std::find_if(_children.begin(), _children.end(), [before](auto& c) { return c.get() == before; });
    return _children.insert(at, std::move(child))->get();
}

std::unique_ptr<Widget> Widget::DetachChild(Widget* child) {
    auto it = std::find_if(_children.begin(), _children.end(), [child](auto& c) { return c.get() == child; });
    if (it == _children.end()) return nullptr;
    // Moved out before the erase, which would otherwise destroy the widget. DestroyChild relies on
    // this result being dropped to delete it.
    std::unique_ptr<Widget> owned = std::move(*it);
    _children.erase(it);
    owned->_parent = nullptr;
    return owned;
}

void Widget::DestroyChildren() { _children.clear(); }

Widget* Widget::Find(std::string_view path) const {
    const Widget* current = this;
    while (!path.empty()) {
        size_t slash = path.find('/');
        std::string_view part = path.substr(0, slash);
        const Widget* next = nullptr;
        // The first child of that name wins, with no return to a later namesake if the rest of the
        // path fails under it.
        for (auto& c : current->_children)
            if (c->_name == part) { next = c.get(); break; }
        if (!next) return nullptr;
        current = next;
        path = slash == std::string_view::npos ? std::string_view() : path.substr(slash + 1);
    }
    return const_cast<Widget*>(current);
}

Widget* Widget::Lookup(std::string_view fullPath) const {
    size_t slash = fullPath.find('/');
    if (fullPath.substr(0, slash) != _name) return nullptr;
    if (slash == std::string_view::npos) return const_cast<Widget*>(this);
    return Find(fullPath.substr(slash + 1));
}

// A child's whole subtree is searched before its next sibling, so a deep match under the first
// child beats a direct child that comes second.
Widget* Widget::FindByName(std::string_view name) const {
    for (auto& c : _children) {
        if (c->_name == name) return c.get();
        if (Widget* found = c->FindByName(name)) return found;
    }
    return nullptr;
}

std::string Widget::Path() const {
    if (!_parent) return _name;
    return _parent->Path() + "/" + _name;
}

bool Widget::VisibleInHierarchy() const {
    for (const Widget* w = this; w; w = w->_parent)
        if (!w->visible) return false;
    return true;
}

bool Widget::EnabledInHierarchy() const {
    for (const Widget* w = this; w; w = w->_parent)
        if (!w->enabled) return false;
    return true;
}

Rect Widget::CanvasRect() const {
    // Walked up one frame at a time: a parent's childScale scales what lies under it, its own rect
    // stays in its parent's units.
    glm::vec2 at(rect.x, rect.y), size(rect.width, rect.height);
    for (const Widget* p = _parent; p; p = p->_parent) {
        // A child at x 10 under a parent at x 100 with childScale 0.5 lands at 105. The shift is
        // in the children's units, so it is scaled too: a shift of -40 gives 100 + (10 - 40) * 0.5
        // = 85.
        at = glm::vec2(p->rect.x, p->rect.y) + (at + p->ChildShift()) * p->childScale;
        size *= p->childScale;
    }
    return {at.x, at.y, size.x, size.y};
}

float Widget::CanvasScale() const {
    float scale = 1;
    for (const Widget* p = _parent; p; p = p->_parent) scale *= p->childScale;
    return scale;
}

float Widget::DrawAlpha() const {
    float a = alpha;
    // Starts at the parent, since this widget's own alpha is already in; starting here would count
    // a group's alpha twice.
    for (const Widget* p = _parent; p; p = p->_parent)
        if (p->_kind == WidgetKind::AlphaGroup) a *= p->alpha;
    return a;
}

Widget* Widget::HitTest(glm::vec2 canvasPoint) const {
    // Ancestors of this widget count too: a hidden or disabled parent hides this subtree from input.
    if (_parent && !_parent->Interactive()) return nullptr;
    const Rect own = CanvasRect();
    const float scale = CanvasScale();
    // HitTestAt adds the widget's offset itself, so it is taken off here to get the parent's
    // origin: canvas x 105 with rect.x 10 at scale 0.5 gives 100.
    return const_cast<Widget*>(HitTestAt(canvasPoint, {own.x - rect.x * scale, own.y - rect.y * scale}, scale));
}

const Widget* Widget::HitTestAt(glm::vec2 point, glm::vec2 parentOrigin, float scale) const {
    if (!visible || !enabled) return nullptr;
    Rect own{parentOrigin.x + rect.x * scale, parentOrigin.y + rect.y * scale, rect.width * scale, rect.height * scale};
    bool inside = own.Contains(point);
    // Without clipping, children that stick out of this rect can still be hit, so a miss here must
    // not end the search.
    if (inside || !ClipsChildren()) {
        const float childScaleHere = scale * childScale;
        glm::vec2 childOrigin = glm::vec2(own.x, own.y) + ChildShift() * childScaleHere;
        // Last child first, and children before this widget: the reverse of the drawing order, so
        // the first hit is the one on top.
        for (auto it = _children.rbegin(); it != _children.rend(); ++it)
            if (const Widget* hit = (*it)->HitTestAt(point, childOrigin, childScaleHere)) return hit;
    }
    // Null for a widget that is no target lets the caller go on to the siblings beneath it.
    return raycastTarget && inside ? this : nullptr;
}

nlohmann::ordered_json Widget::Describe() const {
    nlohmann::ordered_json out;
    out["path"] = Path();
    out["type"] = KindName(_kind);
    out["visible"] = visible;
    out["enabled"] = enabled;
    // Where it sits in the canvas (scroll offsets included), so a driver can point at it.
    const Rect r = CanvasRect();
    out["rect"] = {r.x, r.y, r.width, r.height};
    // Called before the children are added, because the ordered object keeps insertion order and
    // the kind's own fields should precede a long nested list.
    DescribeFields(out);
    if (!_children.empty()) {
        auto& children = out["children"] = nlohmann::ordered_json::array();
        for (auto& c : _children) children.push_back(c->Describe());
    }
    return out;
}

}  // namespace engine
