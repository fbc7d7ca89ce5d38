#pragma once
// Object templates: a node tree described as JSON under resources/, instantiated on demand.
//   { "name": "Boss", "position": [0,0,0], "rotation": [0,0,0], "scale": [1,1,1],
//     "components": { "Enemy": {}, "ShipLook": { ... } }, "children": [ { ... } ] }
// A component type with a registered factory becomes that component; any other type becomes a
// DataComponent that keeps its JSON for whoever reads it (the front end draws ship looks from it).
#include <functional>
#include <memory>
#include <nlohmann/json_fwd.hpp>
#include <string>
#include <string_view>
#include <vector>

#include "engine/Node.h"

namespace engine {

class DataComponent : public Component {
public:
    DataComponent(std::string type, std::shared_ptr<const nlohmann::ordered_json> data)
        : type(std::move(type)), data(std::move(data)) {}
    std::string type;
    std::shared_ptr<const nlohmann::ordered_json> data;
};

class NodeTemplate {
public:
    // Throws std::runtime_error naming the source and the entry when the description is malformed.
    static std::shared_ptr<NodeTemplate> Parse(const std::string& text, const std::string& sourceName);
    // Null when the resource does not exist; throws like Parse when it is malformed. The source is the
    // file the resource path resolved to.
    static std::shared_ptr<NodeTemplate> Load(std::string_view path);

    // A new node tree under parent (the scene root when null), components made by their factories.
    Node* Instantiate(Node* parent = nullptr) const;

    using Factory = std::function<void(Node& node, const nlohmann::ordered_json& data)>;
    static void RegisterComponent(const std::string& type, Factory factory);

    const std::string& Name() const { return _name; }
    const std::string& Source() const { return _source; }
    // The JSON of a component of the root node, or null.
    const nlohmann::ordered_json* ComponentData(std::string_view type) const;

private:
    std::string _name;
    std::string _source;
    std::shared_ptr<const nlohmann::ordered_json> _root;  // the whole description
};

}  // namespace engine
