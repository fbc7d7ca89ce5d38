/*
 * Turns JSON into a checked ShipLook, or throws an error that names the source and the field. Load
 * and FromTemplate only find the right JSON object, and both end in Parse. Parse uses one
 * FieldReader per JSON object; each reader notes the keys it was asked for, and its RejectUnknown
 * must come after the last read of that object. Optional fields fall back to the defaults already
 * set in the ShipLook.
 */
#include "shipmesh/ShipLook.h"

#include <array>
#include <cstdio>
#include <nlohmann/json.hpp>
#include <stdexcept>

#include "engine/NodeTemplate.h"
#include "engine/Resources.h"

namespace game {

using Json = nlohmann::ordered_json;

namespace {

// The position in this list is cast to ShipLook::Hull and back, so the order must match the enum:
// "saucer" is index 2, Hull::Saucer.
constexpr std::array<std::string_view, 10> hullNames = {"dart",    "wedge",  "saucer", "crab",   "spindle",
                                                        "hammer",  "ring",   "beetle", "manta",  "trident"};
// Tied to ShipLook::Cockpit by position in the same way.
constexpr std::array<std::string_view, 4> cockpitNames = {"none", "bubble", "slit", "eye"};

// %g drops trailing zeros, so a limit of 1.5 reads "1.5" in a message where std::to_string would
// give "1.500000".
std::string Number(double value) {
    char text[32];
    std::snprintf(text, sizeof text, "%g", value);
    return text;
}

template <size_t N>
std::string Choices(const std::array<std::string_view, N>& names) {
    std::string text;
    for (size_t i = 0; i < N; ++i) {
        if (i) text += ", ";
        text += names[i];
    }
    return text;
}

// Reads the fields of one JSON object, remembering which keys were used so that a misspelt key is
// reported instead of silently falling back to a default.
class FieldReader {
public:
    // The object and the source are kept by reference and must outlive the reader; only the prefix
    // is its own copy.
    FieldReader(const Json& object, const std::string& source, std::string prefix)
        : _object(object), _source(source), _prefix(std::move(prefix)) {}

    // The prefix gives the full path of a nested field, as in: ShipLook "wings.span": is missing.
    // Being noreturn, it lets callers go on without handling a failed check.
    [[noreturn]] void Fail(const std::string& field, const std::string& what) const {
        throw std::runtime_error(_source + ": ShipLook \"" + _prefix + field + "\": " + what);
    }

    // The key is noted even when it is absent. With required set, the result is never null,
    // because Fail throws first.
    const Json* Find(const std::string& field, bool required) {
        _used.push_back(field);
        auto it = _object.find(field);
        if (it == _object.end()) {
            if (required) Fail(field, "is missing");
            return nullptr;
        }
        return &*it;
    }

    float Real(const std::string& field, double min, double max, bool required, float fallback = 0) {
        const Json* value = Find(field, required);
        if (!value) return fallback;
        // Whole numbers pass too, so "size": 4 is as good as 4.0.
        if (!value->is_number()) Fail(field, "must be a number");
        double v = value->get<double>();
        // Both limits are allowed. The comparison is made in double, before narrowing: 0.02 as a
        // float is slightly below 0.02, so checking afterwards would refuse an engine size exactly
        // at its minimum.
        if (v < min || v > max) Fail(field, Number(v) + " is out of range [" + Number(min) + ", " + Number(max) + "]");
        return static_cast<float>(v);
    }

    int64_t Integer(const std::string& field, int64_t min, int64_t max, bool required, int64_t fallback = 0) {
        const Json* value = Find(field, required);
        if (!value) return fallback;
        // A number written with a decimal point is refused even when its value is whole, as in
        // 4.0.
        if (!value->is_number_integer()) Fail(field, "must be a whole number");
        // Unsigned values above the signed range are out of every range we use.
        if (value->is_number_unsigned() && value->get<uint64_t>() > static_cast<uint64_t>(max))
            Fail(field, value->dump() + " is out of range [" + std::to_string(min) + ", " + std::to_string(max) + "]");
        // The large unsigned values are gone by now, so this conversion cannot wrap to a negative
        // number.
        int64_t v = value->get<int64_t>();
        if (v < min || v > max)
            Fail(field, std::to_string(v) + " is out of range [" + std::to_string(min) + ", " + std::to_string(max) + "]");
        return v;
    }

    bool Flag(const std::string& field, bool fallback) {
        const Json* value = Find(field, false);
        if (!value) return fallback;
        if (!value->is_boolean()) Fail(field, "must be true or false");
        return value->get<bool>();
    }

    ShipLook::Rgb Colour(const std::string& field) {
        const Json* value = Find(field, true);
        if (!value->is_string()) Fail(field, "must be a colour string \"#RRGGBB\"");
        const std::string& text = value->get_ref<const std::string&>();
        auto hex = [](char c) -> int {
            if (c >= '0' && c <= '9') return c - '0';
            if (c >= 'a' && c <= 'f') return c - 'a' + 10;
            if (c >= 'A' && c <= 'F') return c - 'A' + 10;
            return -1;
        };
        // The length is tested first, so the loop below can index up to 6.
        bool ok = text.size() == 7 && text[0] == '#';
        for (size_t i = 1; ok && i < 7; ++i) ok = hex(text[i]) >= 0;
        if (!ok) Fail(field, "\"" + text + "\" is not a colour \"#RRGGBB\"");
        // Each channel is two hex digits starting at i: "#FF8000" gives 15 * 16 + 15 = 255, then 8
        // * 16 + 0 = 128, then 0.
        auto channel = [&](size_t i) { return static_cast<uint8_t>(hex(text[i]) * 16 + hex(text[i + 1])); };
        return {channel(1), channel(3), channel(5)};
    }

    // Gives the position of the text in names, which callers cast to an enum. The match is
    // case-sensitive, and both failing paths end in Fail, so no return is needed after them.
    template <size_t N>
    int Choice(const std::string& field, const std::array<std::string_view, N>& names, bool required, int fallback) {
        const Json* value = Find(field, required);
        if (!value) return fallback;
        if (value->is_string()) {
            const std::string& text = value->get_ref<const std::string&>();
            for (size_t i = 0; i < N; ++i)
                if (names[i] == text) return static_cast<int>(i);
            Fail(field, "\"" + text + "\" is not one of " + Choices(names));
        }
        Fail(field, "must be one of " + Choices(names));
    }

    // The reference points into the JSON being read, so a nested FieldReader can hold it as long
    // as that JSON lives.
    const Json& Object(const std::string& field) {
        const Json* value = Find(field, true);
        if (!value->is_object()) Fail(field, "must be an object");
        return *value;
    }

    // Call after reading every field.
    void RejectUnknown() const {
        // Looks at this object's own keys only. A nested object counts as known once Object has
        // asked for it, so its contents need a reader and a RejectUnknown of their own.
        for (auto it = _object.begin(); it != _object.end(); ++it) {
            bool known = false;
            for (const auto& used : _used) known = known || used == it.key();
            if (!known) Fail(it.key(), "is not a ShipLook field");
        }
    }

private:
    const Json& _object;
    const std::string& _source;
    std::string _prefix;
    std::vector<std::string> _used;
};

}  // namespace

glm::vec3 ShipLook::Rgb::ToVec3() const { return glm::vec3(r, g, b) / 255.0f; }

// Fields are read in a fixed order and the first fault throws, so a file with several faults
// reports one at a time.
ShipLook ShipLook::Parse(const Json& data, const std::string& source) {
    if (!data.is_object()) throw std::runtime_error(source + ": ShipLook must be an object");
    ShipLook look;
    FieldReader fields(data, source, "");
    look.hull = static_cast<Hull>(fields.Choice("hull", hullNames, true, 0));
    look.size = fields.Real("size", 1, 30, true);
    look.width = fields.Real("width", 0.1, 3, true);
    look.height = fields.Real("height", 0.05, 1.5, true);
    look.primary = fields.Colour("primary");
    look.secondary = fields.Colour("secondary");
    look.glow = fields.Colour("glow");

    FieldReader wings(fields.Object("wings"), source, "wings.");
    look.wings.count = static_cast<int>(wings.Integer("count", 0, 8, true));
    look.wings.span = wings.Real("span", 0, 4, true);
    look.wings.sweep = wings.Real("sweep", -60, 80, true);
    // The default passed in is the one ShipLook declares, 0.3, so defaults are kept in one place.
    look.wings.chord = wings.Real("chord", 0.05, 1, false, look.wings.chord);
    // A span of 0 passes the range check because a ship without wings may use it. Failing through
    // the wings reader names the field "wings.span".
    if (look.wings.count > 0 && look.wings.span <= 0) wings.Fail("span", "must be above 0 when there are wings");
    wings.RejectUnknown();

    FieldReader engines(fields.Object("engines"), source, "engines.");
    look.engines.count = static_cast<int>(engines.Integer("count", 0, 8, true));
    look.engines.size = engines.Real("size", 0.02, 0.5, true);
    engines.RejectUnknown();

    look.fins = static_cast<int>(fields.Integer("fins", 0, 12, false, look.fins));
    look.turrets = static_cast<int>(fields.Integer("turrets", 0, 8, false, look.turrets));
    look.cockpit = static_cast<Cockpit>(fields.Choice("cockpit", cockpitNames, false, static_cast<int>(look.cockpit)));
    look.detail = fields.Real("detail", 0, 1, false, look.detail);
    // The upper limit is the largest uint32_t, so the cast loses nothing.
    look.seed = static_cast<uint32_t>(fields.Integer("seed", 0, UINT32_MAX, true));
    look.shimmer = fields.Flag("shimmer", look.shimmer);
    look.pulse = fields.Real("pulse", 0, 4, false, look.pulse);
    // Must stay after the last read above, or a valid key read later would be refused as unknown.
    fields.RejectUnknown();
    return look;
}

ShipLook ShipLook::FromTemplate(const engine::NodeTemplate& shipTemplate) {
    const Json* data = shipTemplate.ComponentData("ShipLook");
    if (!data) throw std::runtime_error(shipTemplate.Source() + ": no \"ShipLook\" component");
    return Parse(*data, shipTemplate.Source());
}

ShipLook ShipLook::Load(std::string_view resourcePath) {
    const auto file = engine::Resources::ResolveFile(resourcePath);
    // A path that does not resolve and a file that cannot be loaded both leave text empty and
    // share the error below. Past that check, file holds a value too.
    const auto text = file ? engine::Resources::LoadText(resourcePath) : std::nullopt;
    if (!text) throw std::runtime_error(std::string(resourcePath) + ": no such resource");
    Json json;
    try {
        json = Json::parse(*text);
    } catch (const Json::exception& e) {
        throw std::runtime_error(*file + ": not valid JSON: " + e.what());
    }
    // A "components" key marks a ship template; anything else is taken as a bare look. JSON that
    // is not an object also goes on to Parse, which refuses it.
    if (json.is_object() && json.contains("components")) {
        const Json& components = json["components"];
        if (!components.is_object() || !components.contains("ShipLook"))
            throw std::runtime_error(*file + ": no \"ShipLook\" component");
        return Parse(components["ShipLook"], *file);
    }
    return Parse(json, *file);
}

// The value indexes the table directly, so it must be one of the declared enumerators.
std::string_view ShipLook::HullName(Hull hull) { return hullNames[static_cast<size_t>(hull)]; }

std::string_view ShipLook::CockpitName(Cockpit cockpit) { return cockpitNames[static_cast<size_t>(cockpit)]; }

int ShipLook::PartCount() const { return wings.count + engines.count + fins + turrets; }

}  // namespace game
