#pragma once
// Builds a widget tree from a JSON layout (resources/UI/*.json). One widget is an object:
//   { "name": "GoldText", "type": "text", "rect": [40, 30, 600, 80], "text": "$ 0", "children": [ ... ] }
// Keys of every widget: "name" (required, no '/', unique among its siblings), "type" (default
// "panel"), "rect" [x, y, width, height] in canvas units relative to the parent (default: the parent's
// size at 0, 0; the root defaults to the whole 1080 x 1920 canvas), "visible", "enabled", "raycast",
// "alpha", "anchor" (where a top-level group goes on a canvas of another size: see WidgetCanvas),
// "children", and "comment" (ignored, for whoever edits the file).
// Per type:
//   text    "text", "color" ("#RRGGBB[AA]"), "fontSize", "align" (left | center | right), "wrap"
//   image   "sprite", "color", "fill" (0..1), "fillMethod" (none | horizontal | vertical | radial), "clockwise"
//   button  "sprite", "color"
//   toggle  "sprite", "color", "group", "isOn", "allowSwitchOff"
//   slider  "min", "max", "value", "wholeNumbers", "sprite", "fillSprite", "color", "fillColor"
//   scroll  "contentSize" [width, height]
//   panel, group (transparency group): no keys of their own
// Anything else, a value of the wrong kind, or two toggles of one group both on is an error that names
// the source and the widget's path.
#include <functional>
#include <memory>
#include <nlohmann/json_fwd.hpp>
#include <string>
#include <string_view>

#include "engine/Widget.h"

namespace engine {

class WidgetText;

class WidgetLayout {
public:
    // Called for every text that names a "word", as it is built: binds the text to its key and returns
    // an empty string, or says what is wrong with the word (the layout then fails with it). The game
    // installs one while its language table lives; without one the text keeps its "text".
    using Binder = std::function<std::string(WidgetText&)>;
    static void SetTextBinder(Binder binder);

    // Throws std::runtime_error("source: path: problem").
    static std::unique_ptr<Widget> Parse(std::string_view text, const std::string& sourceName);
    static std::unique_ptr<Widget> FromJson(const nlohmann::ordered_json& layout, const std::string& sourceName);
    // A layout by resource path ("UI/HUD"); throws when it is missing or malformed, naming the file.
    static std::unique_ptr<Widget> Load(std::string_view resourcePath);
};

}  // namespace engine
