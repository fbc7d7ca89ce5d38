#pragma once
// The interface as plain data: a tree of widgets laid out in a 1080 x 1920 reference canvas. Canvas
// units run x to the right and y downwards from the top-left corner. Each widget's rect is in those
// units relative to its parent's top-left corner (a scroll area also shifts its children by its content
// offset). The front end fits the canvas into the window, draws the tree in child order (a later
// sibling covers an earlier one, children cover their parent) and feeds pointer input through
// WidgetInput. Game logic only reads and writes this data, so panels are tested without a window.
//
// Flags: a hidden widget hides its whole subtree; a disabled one takes no input, nor does anything under
// it. `alpha` is the opacity of what a widget draws itself; a WidgetAlphaGroup's alpha also multiplies
// everything under it (see DrawAlpha).
#include <cstdint>
#include <glm/vec2.hpp>
#include <memory>
#include <nlohmann/json_fwd.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace engine {

// Straight (not premultiplied) colour, components in 0..1.
struct Color {
    float r = 1, g = 1, b = 1, a = 1;

    // "#RRGGBB" or "#RRGGBBAA" (either case); nullopt when malformed.
    static std::optional<Color> Parse(std::string_view hex);
    // "#RRGGBBAA", upper case.
    std::string ToHex() const;
    bool operator==(const Color&) const = default;
};

// x, y: top-left corner; width and height in canvas units.
struct Rect {
    float x = 0, y = 0, width = 0, height = 0;

    // Left and top edges inside, right and bottom edges outside, so touching rects never share a point.
    bool Contains(glm::vec2 point) const;
    bool operator==(const Rect&) const = default;
};

enum class WidgetKind { Panel, Text, Image, Button, Toggle, Slider, ScrollArea, AlphaGroup };

// Where WidgetCanvas places a top-level widget when the canvas is not the 1080 x 1920 reference: against
// an edge or corner (keeping its margin to it), centred, or over the 3D view's field. Deeper widgets
// ignore it; they move with their parent.
enum class WidgetAnchor { Center, Top, Bottom, Left, Right, TopLeft, TopRight, BottomLeft, BottomRight, Field };

class Widget {
public:
    static constexpr float CanvasWidth = 1080;
    static constexpr float CanvasHeight = 1920;

    explicit Widget(std::string name, WidgetKind kind = WidgetKind::Panel);
    virtual ~Widget();
    Widget(const Widget&) = delete;
    Widget& operator=(const Widget&) = delete;

    WidgetKind Kind() const { return _kind; }
    // "panel", "text", "image", "button", "toggle", "slider", "scroll", "group": the layout's type names.
    static std::string_view KindName(WidgetKind kind);
    static std::optional<WidgetKind> KindFromName(std::string_view name);
    // "center", "top", "bottom", "left", "right", "top-left", "top-right", "bottom-left", "bottom-right",
    // "field": the layout's anchor names.
    static std::string_view AnchorName(WidgetAnchor anchor);
    static std::optional<WidgetAnchor> AnchorFromName(std::string_view name);
    // Unique for the life of the process, so input can refer to a widget that may be destroyed meanwhile.
    uint64_t Id() const { return _id; }

    const std::string& Name() const { return _name; }
    void SetName(std::string name) { _name = std::move(name); }

    bool visible = true;
    bool enabled = true;
    // Counts for hit tests. On by default for buttons, toggles, sliders and scroll areas; a backdrop
    // image sets it so that taps on it do not reach the game.
    bool raycastTarget = false;
    Rect rect;
    float alpha = 1;
    // Multiplies the geometry of everything under this widget (children's rects, their texts and
    // lines), around this widget's top-left corner; its own rect stays in its parent's units.
    // WidgetCanvas shrinks a group this way so that it fits a small canvas.
    float childScale = 1;
    WidgetAnchor anchor = WidgetAnchor::Center;
    // The layout gave no rect, so the widget covers its parent (a backdrop, a curtain): WidgetCanvas
    // stretches such a child of a top-level group over the canvas.
    bool fillsParent = false;

    // Tree.
    Widget* Parent() const { return _parent; }
    size_t ChildCount() const { return _children.size(); }
    Widget* Child(size_t index) const { return _children[index].get(); }
    Widget* AddChild(std::unique_ptr<Widget> child);
    // Puts child just before `before` (one of the children; at the end when it is null or not one), so
    // that what comes later still draws on top of it.
    Widget* InsertChild(std::unique_ptr<Widget> child, Widget* before);
    template <class T, class... A>
    T* CreateChild(A&&... args) {
        return static_cast<T*>(AddChild(std::make_unique<T>(std::forward<A>(args)...)));
    }
    // Takes a child out of the tree and hands it over; null when it is not a child of this widget.
    std::unique_ptr<Widget> DetachChild(Widget* child);
    void DestroyChild(Widget* child) { DetachChild(child); }
    void DestroyChildren();

    // Look-ups. Find takes a path relative to this widget ("Panel/Button"; empty: this widget);
    // Lookup takes a path that starts with this widget's own name ("HUD/BossFight" on the root "HUD");
    // FindByName searches the whole subtree depth-first, in child order.
    Widget* Find(std::string_view relativePath) const;
    Widget* Lookup(std::string_view fullPath) const;
    Widget* FindByName(std::string_view name) const;
    template <class T>
    T* FindAs(std::string_view relativePath) const { return dynamic_cast<T*>(Find(relativePath)); }
    // Names from the root down, '/'-separated.
    std::string Path() const;

    bool VisibleInHierarchy() const;
    bool EnabledInHierarchy() const;
    // Visible and enabled with all ancestors: it can take input now.
    bool Interactive() const { return VisibleInHierarchy() && EnabledInHierarchy(); }
    Rect CanvasRect() const;
    // Canvas units per unit of this widget's rect: the product of its ancestors' childScale.
    float CanvasScale() const;
    // Opacity to draw this widget with: its alpha times the alpha of every enclosing WidgetAlphaGroup.
    float DrawAlpha() const;

    // The top-most raycast target under the canvas point that is visible and enabled (with its
    // ancestors); null when the point is free, which the front end takes as a tap on the game.
    Widget* HitTest(glm::vec2 canvasPoint) const;

    // The subtree for the console: {"path", "type", "visible", "enabled", "rect" (the CanvasRect as
    // [x, y, width, height]), kind-specific fields such as "text", "children"}.
    nlohmann::ordered_json Describe() const;

    // Pointer input, delivered by WidgetInput to the widget that took the press.
    virtual void OnPointerDown(glm::vec2 canvasPoint) {}
    virtual void OnPointerDrag(glm::vec2 canvasPoint) {}
    virtual void OnPointerUp(glm::vec2 canvasPoint, bool over) {}
    // Wheel or swipe; true when the widget used it.
    virtual bool OnScroll(glm::vec2 delta) { return false; }

protected:
    virtual void DescribeFields(nlohmann::ordered_json& out) const {}
    // Where children are placed relative to this widget's top-left corner (scroll areas move them).
    virtual glm::vec2 ChildShift() const { return {0, 0}; }
    // Children are only hit inside this widget's rect.
    virtual bool ClipsChildren() const { return false; }

private:
    const Widget* HitTestAt(glm::vec2 point, glm::vec2 parentOrigin, float scale) const;

    std::string _name;
    WidgetKind _kind;
    uint64_t _id;
    Widget* _parent = nullptr;
    std::vector<std::unique_ptr<Widget>> _children;
};

}  // namespace engine
