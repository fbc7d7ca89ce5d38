#pragma once
// How an enemy ship looks, read from the "ShipLook" component of its template. Plain data: the front
// end builds a seeded low-poly mesh from it, so a model is a few numbers instead of a mesh file. Every
// field is described in resources/Enemy/README.md.
#include <cstdint>
#include <glm/vec3.hpp>
#include <nlohmann/json_fwd.hpp>
#include <string>
#include <string_view>

namespace engine {
class NodeTemplate;
}

namespace game {

class ShipLook {
public:
    enum class Hull { Dart, Wedge, Saucer, Crab, Spindle, Hammer, Ring, Beetle, Manta, Trident };
    enum class Cockpit { None, Bubble, Slit, Eye };

    struct Rgb {
        uint8_t r = 0, g = 0, b = 0;
        glm::vec3 ToVec3() const;  // each channel in [0, 1]
        bool operator==(const Rgb&) const = default;
    };

    struct Wings {
        int count = 0;       // arranged radially around the hull's long axis
        float span = 0;      // tip to tip, relative to the hull length
        float sweep = 0;     // degrees, positive swept back
        float chord = 0.3f;  // depth at the root, relative to the hull length
        bool operator==(const Wings&) const = default;
    };

    struct Engines {
        int count = 1;
        float size = 0.1f;  // nozzle radius relative to the hull length
        bool operator==(const Engines&) const = default;
    };

    Hull hull = Hull::Dart;
    float size = 4;      // hull length in scene units
    float width = 0.5f;  // relative to the length
    float height = 0.2f; // relative to the length
    Rgb primary;
    Rgb secondary;
    Rgb glow;
    Wings wings;
    Engines engines;
    int fins = 0;
    int turrets = 0;
    Cockpit cockpit = Cockpit::Bubble;
    float detail = 0.5f;
    uint32_t seed = 0;
    bool shimmer = false;
    float pulse = 0;  // glow breathing in Hz, 0 for steady

    bool operator==(const ShipLook&) const = default;

    // Checks every field (required ones, ranges, "#RRGGBB" colours, no unknown keys). Throws
    // std::runtime_error naming the source and the field.
    static ShipLook Parse(const nlohmann::ordered_json& data, const std::string& source);
    // The look of a template's "ShipLook" component; throws naming the template when there is none.
    static ShipLook FromTemplate(const engine::NodeTemplate& shipTemplate);
    // The look in a resource that is either a ship template (its "ShipLook" component) or a look on its
    // own, as the front end reads the player's ship "Player/PlayerShip". Throws naming the file and the
    // field, or the resource path when there is no such resource.
    static ShipLook Load(std::string_view resourcePath);

    static std::string_view HullName(Hull hull);
    static std::string_view CockpitName(Cockpit cockpit);
    // Number of separately built parts (wings, engines, fins, turrets): a measure of how busy a ship is.
    int PartCount() const;
};

}  // namespace game
