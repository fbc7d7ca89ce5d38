/*
 * Builds a widget tree from a JSON layout and rejects a bad one with an exception that says where
 * the problem is. Load fetches the resource's text, Parse turns it into JSON, and FromJson builds
 * the tree and then checks its toggle groups. Build takes one description at a time: it checks
 * name, type and keys, lets Make create the typed widget, fills in the shared fields and recurses
 * into the children. The text binder is shared by all layouts and has to be set before a layout is
 * read for its words to be checked.
 */
#include "engine/WidgetLayout.h"

#include <algorithm>
#include <map>
#include <nlohmann/json.hpp>
#include <set>
#include <stdexcept>

#include "engine/Resources.h"
#include "engine/WidgetAlphaGroup.h"
#include "engine/WidgetButton.h"
#include "engine/WidgetImage.h"
#include "engine/WidgetScrollArea.h"
#include "engine/WidgetSlider.h"
#include "engine/WidgetText.h"
#include "engine/WidgetToggle.h"

namespace engine {

using Json = nlohmann::ordered_json;

namespace {

// Built on first use, so it can be set even during static initialisation. While it is empty, a
// text's word is stored without a check.
WidgetLayout::Binder& TextBinder() {
    static WidgetLayout::Binder binder;
    return binder;
}

// Allowed for every type. "comment" is accepted but not read, so a layout can carry notes.
const std::set<std::string, std::less<>> commonKeys = {"name", "type", "rect", "visible", "enabled", "raycast",
                                                       "alpha", "children", "comment", "anchor"};

// Every kind needs an entry, even an empty one, because Build looks it up with at(), which throws
// when it is missing. A new key must be added here as well as read in Make, or layouts using it
// are rejected.
const std::map<WidgetKind, std::set<std::string, std::less<>>> kindKeys = {
    {WidgetKind::Panel, {}},
    {WidgetKind::Text, {"text", "color", "fontSize", "align", "wrap", "minFontSize", "word", "symbols"}},
    {WidgetKind::Image, {"sprite", "color", "fill", "fillMethod", "clockwise"}},
    {WidgetKind::Button, {"sprite", "color"}},
    {WidgetKind::Toggle, {"sprite", "color", "group", "isOn", "allowSwitchOff"}},
    {WidgetKind::Slider, {"min", "max", "value", "wholeNumbers", "sprite", "fillSprite", "color", "fillColor"}},
    {WidgetKind::ScrollArea, {"contentSize"}},
    {WidgetKind::AlphaGroup, {}},
};

// Reads one widget description; `entry` is the widget's path for messages.
class Reader {
public:
    // The description and source name are held by reference and must outlive the reader; only the
    // path is its own copy.
    Reader(const Json& desc, const std::string& source, std::string entry)
        : _desc(desc), _source(source), _entry(std::move(entry)) {}

    // Being noreturn, it can stand at the end of Choice and Make in place of a return value.
    [[noreturn]] void Fail(const std::string& what) const { throw std::runtime_error(_source + ": " + _entry + ": " + what); }

    const Json* Find(const char* key) const {
        auto it = _desc.find(key);
        return it == _desc.end() ? nullptr : &*it;
    }

    bool Bool(const char* key, bool fallback) const {
        const Json* v = Find(key);
        if (!v) return fallback;
        if (!v->is_boolean()) Fail(std::string("\"") + key + "\" must be true or false");
        return v->get<bool>();
    }

    float Number(const char* key, float fallback) const {
        const Json* v = Find(key);
        if (!v) return fallback;
        if (!v->is_number()) Fail(std::string("\"") + key + "\" must be a number");
        return v->get<float>();
    }

    std::string String(const char* key, std::string fallback = {}) const {
        const Json* v = Find(key);
        if (!v) return fallback;
        if (!v->is_string()) Fail(std::string("\"") + key + "\" must be a string");
        return v->get<std::string>();
    }

    // A missing key gives the default colour. A value that is not a string and a string that does
    // not parse both leave the optional empty and fail with the same message.
    Color ColorValue(const char* key) const {
        const Json* v = Find(key);
        if (!v) return Color{};
        auto parsed = v->is_string() ? Color::Parse(v->get<std::string>()) : std::nullopt;
        if (!parsed) Fail(std::string("\"") + key + "\" must be a colour \"#RRGGBB\" or \"#RRGGBBAA\"");
        return *parsed;
    }

    // Leaves the array untouched when the key is missing, so the caller fills it with the defaults
    // beforehand. A wrong length or a single element that is not a number fails before anything is
    // written.
    template <size_t N>
    bool Numbers(const char* key, float (&out)[N]) const {
        const Json* v = Find(key);
        if (!v) return false;
        if (!v->is_array() || v->size() != N || !std::all_of(v->begin(), v->end(), [](auto& e) { return e.is_number(); }))
            Fail(std::string("\"") + key + "\" must be an array of " + std::to_string(N) + " numbers");
        for (size_t i = 0; i < N; ++i) out[i] = (*v)[i].template get<float>();
        return true;
    }

    // A value that is not a string skips the comparison and fails like an unknown name; the
    // message joins the choices, as in "left | center | right".
    template <class E, size_t N>
    E Choice(const char* key, E fallback, const std::pair<const char*, E> (&choices)[N]) const {
        const Json* v = Find(key);
        if (!v) return fallback;
        if (v->is_string())
            for (auto& [name, value] : choices)
                if (v->get<std::string>() == name) return value;
        std::string names;
        for (auto& [name, value] : choices) names += std::string(names.empty() ? "" : " | ") + name;
        Fail(std::string("\"") + key + "\" must be one of " + names);
    }

    const std::string& Entry() const { return _entry; }

private:
    const Json& _desc;
    const std::string& _source;
    std::string _entry;
};

// Sets only what belongs to the type; the fields that all widgets share are still at their
// constructor values when this returns.
std::unique_ptr<Widget> Make(WidgetKind kind, const std::string& name, const Reader& r) {
    switch (kind) {
        case WidgetKind::Panel: return std::make_unique<Widget>(name);
        case WidgetKind::AlphaGroup: return std::make_unique<WidgetAlphaGroup>(name);
        case WidgetKind::Text: {
            auto w = std::make_unique<WidgetText>(name, r.String("text"));
            w->color = r.ColorValue("color");
            w->fontSize = r.Number("fontSize", w->fontSize);
            if (w->fontSize <= 0) r.Fail("\"fontSize\" must be above 0");
            w->align = r.Choice("align", TextAlign::Left,
                                {std::pair{"left", TextAlign::Left}, {"center", TextAlign::Center}, {"right", TextAlign::Right}});
            w->wrap = r.Bool("wrap", false);
            w->minFontSize = r.Number("minFontSize", 0);
            if (w->minFontSize < 0 || w->minFontSize > w->fontSize) r.Fail("\"minFontSize\" must be from 0 to \"fontSize\"");
            w->word = r.String("word");
            w->replaceSymbols = r.Bool("symbols", false);
            if (!w->word.empty() && TextBinder()) {
                // Called once the text's own fields are set, so it can read them. The rect, anchor
                // and parent are not there yet, as Build adds them later. A non-empty answer is
                // the error message.
                const std::string problem = TextBinder()(*w);
                if (!problem.empty()) r.Fail(problem);
            }
            return w;
        }
        case WidgetKind::Image: {
            auto w = std::make_unique<WidgetImage>(name, r.String("sprite"));
            w->color = r.ColorValue("color");
            w->fillMethod = r.Choice("fillMethod", FillMethod::None,
                                     {std::pair{"none", FillMethod::None}, {"horizontal", FillMethod::Horizontal},
                                      {"vertical", FillMethod::Vertical}, {"radial", FillMethod::Radial}});
            float fill = r.Number("fill", 1);
            // Checked here because SetFillAmount would quietly clamp: a fill of 1.5 is reported
            // instead of becoming 1.
            if (fill < 0 || fill > 1) r.Fail("\"fill\" must be between 0 and 1");
            w->SetFillAmount(fill);
            w->fillClockwise = r.Bool("clockwise", true);
            return w;
        }
        case WidgetKind::Button: {
            auto w = std::make_unique<WidgetButton>(name, r.String("sprite"));
            w->color = r.ColorValue("color");
            return w;
        }
        case WidgetKind::Toggle: {
            auto w = std::make_unique<WidgetToggle>(name, r.String("group"));
            w->sprite = r.String("sprite");
            w->color = r.ColorValue("color");
            w->allowSwitchOff = r.Bool("allowSwitchOff", false);
            if (r.Bool("isOn", false)) w->SetOn(true);  // nothing listens yet; groups are checked afterwards
            return w;
        }
        case WidgetKind::Slider: {
            float min = r.Number("min", 0), max = r.Number("max", 1);
            if (max < min) r.Fail("\"max\" must not be below \"min\"");
            // Without a value the slider starts at its minimum: min 5 and max 10 give 5. Equal
            // bounds are allowed and leave one possible value.
            float value = r.Number("value", min);
            if (value < min || value > max) r.Fail("\"value\" must be between \"min\" and \"max\"");
            auto w = std::make_unique<WidgetSlider>(name, min, max, value);
            w->wholeNumbers = r.Bool("wholeNumbers", false);
            // Set again because the constructor took the value before wholeNumbers was known.
            w->SetValue(value);
            w->sprite = r.String("sprite");
            w->fillSprite = r.String("fillSprite");
            w->color = r.ColorValue("color");
            w->fillColor = r.ColorValue("fillColor");
            return w;
        }
        case WidgetKind::ScrollArea: {
            auto w = std::make_unique<WidgetScrollArea>(name);
            float size[2] = {0, 0};
            r.Numbers("contentSize", size);
            if (size[0] < 0 || size[1] < 0) r.Fail("\"contentSize\" must not be negative");
            w->contentSize = {size[0], size[1]};
            return w;
        }
    }
    // Reached only for a kind that has no case above.
    r.Fail("unknown widget type");
}

// Builds a widget and, depth first, everything under it. The parent's path is empty only for the
// root, since names must not be empty; the parent's size serves as the default rect.
std::unique_ptr<Widget> Build(const Json& desc, const std::string& source, const std::string& parentPath,
                              size_t index, glm::vec2 parentSize) {
    // Until the name is known, messages point to the widget by position: the third child of "menu"
    // is "menu/children[2]".
    std::string where = parentPath.empty() ? "root" : parentPath + "/children[" + std::to_string(index) + "]";
    if (!desc.is_object()) throw std::runtime_error(source + ": " + where + ": a widget must be a JSON object");
    auto nameIt = desc.find("name");
    if (nameIt == desc.end() || !nameIt->is_string() || nameIt->get<std::string>().empty())
        throw std::runtime_error(source + ": " + where + ": \"name\" must be a non-empty string");
    std::string name = nameIt->get<std::string>();
    std::string path = parentPath.empty() ? name : parentPath + "/" + name;
    Reader r(desc, source, path);
    // The slash separates the names in a path, so a name containing one would be ambiguous.
    if (name.find('/') != std::string::npos) r.Fail("\"name\" must not contain '/'");

    std::string typeName = r.String("type", "panel");
    auto kind = Widget::KindFromName(typeName);
    if (!kind) r.Fail("unknown type \"" + typeName + "\" (panel, text, image, button, toggle, slider, scroll, group)");
    const auto& own = kindKeys.at(*kind);
    // Unknown keys fail instead of being ignored, so a slip shows at once: "colour" on a button
    // gives unknown key "colour" for a button.
    for (auto it = desc.begin(); it != desc.end(); ++it)
        if (!commonKeys.count(it.key()) && !own.count(it.key()))
            r.Fail("unknown key \"" + it.key() + "\" for a " + typeName);

    std::unique_ptr<Widget> w = Make(*kind, name, r);
    // Without a rect the widget covers its parent: under a 400 x 300 parent it gets {0, 0, 400,
    // 300}. fillsParent records that the key was missing, so a written rect of the same size does
    // not count as covering.
    float rect[4] = {0, 0, parentSize.x, parentSize.y};
    w->fillsParent = !r.Find("rect");
    r.Numbers("rect", rect);
    if (rect[2] < 0 || rect[3] < 0) r.Fail("\"rect\" must not have a negative size");
    w->rect = Rect{rect[0], rect[1], rect[2], rect[3]};
    w->visible = r.Bool("visible", true);
    w->enabled = r.Bool("enabled", true);
    // The fallback is what the type's constructor chose, so Make has to run first.
    w->raycastTarget = r.Bool("raycast", w->raycastTarget);
    w->alpha = r.Number("alpha", 1);
    if (w->alpha < 0 || w->alpha > 1) r.Fail("\"alpha\" must be between 0 and 1");
    if (const Json* anchor = r.Find("anchor")) {
        const auto parsed = anchor->is_string() ? Widget::AnchorFromName(anchor->get<std::string>()) : std::nullopt;
        if (!parsed)
            r.Fail("\"anchor\" must be one of center, top, bottom, left, right, top-left, top-right, bottom-left, "
                   "bottom-right, field");
        w->anchor = *parsed;
    }

    if (const Json* children = r.Find("children")) {
        if (!children->is_array()) r.Fail("\"children\" must be an array");
        std::set<std::string, std::less<>> names;
        for (size_t i = 0; i < children->size(); ++i) {
            // Takes the size from the rect set above, so the rect must be final before this loop.
            std::unique_ptr<Widget> child = Build((*children)[i], source, path, i, {w->rect.width, w->rect.height});
            // Siblings need distinct names, or two widgets would share a path. The same name under
            // different parents is fine.
            if (!names.insert(child->Name()).second)
                r.Fail("two children are named \"" + child->Name() + "\"");
            w->AddChild(std::move(child));
        }
    }
    return w;
}

// Walks the whole tree because a group may span several branches, which Build cannot see while it
// handles one widget. Toggles that are off or have no group are skipped, and a group with none on
// passes.
void CheckToggleGroups(const Widget& w, std::map<std::string, std::string>& onByGroup, const std::string& source) {
    if (w.Kind() == WidgetKind::Toggle) {
        auto& t = static_cast<const WidgetToggle&>(w);
        if (t.IsOn() && !t.group.empty()) {
            // emplace keeps an existing entry, so on a clash the iterator still holds the path of
            // the toggle found first, which the message names.
            auto [it, fresh] = onByGroup.emplace(t.group, t.Path());
            if (!fresh)
                throw std::runtime_error(source + ": " + t.Path() + ": toggle group \"" + t.group + "\" already has " +
                                         it->second + " on");
        }
    }
    for (size_t i = 0; i < w.ChildCount(); ++i) CheckToggleGroups(*w.Child(i), onByGroup, source);
}

}  // namespace

void WidgetLayout::SetTextBinder(Binder binder) { TextBinder() = std::move(binder); }

std::unique_ptr<Widget> WidgetLayout::FromJson(const Json& layout, const std::string& sourceName) {
    // A root without a rect gets the full reference canvas.
    std::unique_ptr<Widget> root = Build(layout, sourceName, "", 0, {Widget::CanvasWidth, Widget::CanvasHeight});
    std::map<std::string, std::string> onByGroup;
    CheckToggleGroups(*root, onByGroup, sourceName);
    return root;
}

std::unique_ptr<Widget> WidgetLayout::Parse(std::string_view text, const std::string& sourceName) {
    Json json;
    try {
        // Only the parsing is inside the try: errors from FromJson already carry the source name
        // and pass through unchanged.
        json = Json::parse(text);
    } catch (const Json::exception& e) {
        throw std::runtime_error(sourceName + ": not valid JSON: " + e.what());
    }
    return FromJson(json, sourceName);
}

std::unique_ptr<Widget> WidgetLayout::Load(std::string_view resourcePath) {
    auto file = Resources::ResolveFile(resourcePath);
    // An unresolved path and a file whose text cannot be loaded end in the same exception. Later
    // messages name the resolved file, not the resource path.
    auto text = file ? Resources::LoadText(resourcePath) : std::nullopt;
    if (!text) throw std::runtime_error(std::string(resourcePath) + ": layout not found");
    return Parse(*text, *file);
}

}  // namespace engine
