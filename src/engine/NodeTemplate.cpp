/*
 * Turns JSON text into a reusable description and builds node trees from it on demand. Parsing
 * checks the shape of the whole tree up front, so building reads fields without checking them
 * again. The checked JSON is then shared, unchanged, by the template and the data components it
 * creates. Component factories live in one process-wide table consulted during building, so a type
 * registered after a template was parsed still takes effect at its next instantiation.
 */
#include "engine/NodeTemplate.h"

#include <map>
#include <nlohmann/json.hpp>
#include <stdexcept>

#include "engine/Resources.h"

namespace engine {

using Json = nlohmann::ordered_json;

namespace {

// A function-local static is built on first use, so registrations made during static
// initialisation find it ready.
std::map<std::string, NodeTemplate::Factory, std::less<>>& Factories() {
    static std::map<std::string, NodeTemplate::Factory, std::less<>> factories;
    return factories;
}

[[noreturn]] void Fail(const std::string& source, const std::string& entry, const std::string& what) {
    throw std::runtime_error(source + ": " + entry + ": " + what);
}

// Only a missing key yields the fallback; a present but malformed one throws. Integers are
// accepted and converted to float.
glm::vec3 ReadVec3(const Json& node, const char* key, glm::vec3 fallback, const std::string& source,
                   const std::string& entry) {
    auto it = node.find(key);
    if (it == node.end()) return fallback;
    if (!it->is_array() || it->size() != 3) Fail(source, entry, std::string("\"") + key + "\" must be an array of 3 numbers");
    glm::vec3 v;
    for (int i = 0; i < 3; ++i) {
        if (!(*it)[i].is_number()) Fail(source, entry, std::string("\"") + key + "\" must be an array of 3 numbers");
        v[i] = (*it)[i].get<float>();
    }
    return v;
}

// Recurses with a growing entry path, so an error in the first child of the third child reads
// "root/children[2]/children[0]". What a component holds is not checked here.
void Check(const Json& node, const std::string& source, const std::string& entry) {
    if (!node.is_object()) Fail(source, entry, "a node must be a JSON object");
    if (auto it = node.find("name"); it != node.end() && !it->is_string()) Fail(source, entry, "\"name\" must be a string");
    // The vectors are discarded; these calls are made only for their throw.
    ReadVec3(node, "position", {}, source, entry);
    ReadVec3(node, "rotation", {}, source, entry);
    ReadVec3(node, "scale", {}, source, entry);
    if (auto it = node.find("components"); it != node.end() && !it->is_object())
        Fail(source, entry, "\"components\" must be an object of component type to data");
    if (auto it = node.find("children"); it != node.end()) {
        if (!it->is_array()) Fail(source, entry, "\"children\" must be an array");
        for (size_t i = 0; i < it->size(); ++i) Check((*it)[i], source, entry + "/children[" + std::to_string(i) + "]");
    }
}

// Relies on Check having passed, hence the empty source and entry given to ReadVec3.
Node* Build(const std::shared_ptr<const Json>& whole, const Json& desc, Node* parent, const std::string& fallbackName) {
    std::string name = desc.value("name", fallbackName);
    Node* node = Node::Create(name, parent);
    node->SetLocalPosition(ReadVec3(desc, "position", glm::vec3(0.0f), "", ""));
    node->SetLocalEulerAngles(ReadVec3(desc, "rotation", glm::vec3(0.0f), "", ""));
    node->SetLocalScale(ReadVec3(desc, "scale", glm::vec3(1.0f), "", ""));
    if (auto it = desc.find("components"); it != desc.end()) {
        // The ordered JSON type keeps the order of the text, so components are added as written. A
        // factory runs with the node's transform set but before its children exist.
        for (auto c = it->begin(); c != it->end(); ++c) {
            auto& factories = Factories();
            auto f = factories.find(c.key());
            if (f != factories.end()) f->second(*node, c.value());
            else  // shares the template's JSON: instances copy nothing
                node->AddComponent<DataComponent>(c.key(), std::shared_ptr<const Json>(whole, &c.value()));
        }
    }
    if (auto it = desc.find("children"); it != desc.end())
        for (const auto& child : *it) Build(whole, child, node, "Node");
    return node;
}

}  // namespace

std::shared_ptr<NodeTemplate> NodeTemplate::Parse(const std::string& text, const std::string& sourceName) {
    Json json;
    try {
        json = Json::parse(text);
    } catch (const Json::exception& e) {
        throw std::runtime_error(sourceName + ": not valid JSON: " + e.what());
    }
    Check(json, sourceName, "root");
    auto t = std::make_shared<NodeTemplate>();
    t->_source = sourceName;
    // Without a slash, find_last_of gives npos and adding 1 wraps to 0, so the whole source name
    // is used. This must precede the move of json below.
    t->_name = json.value("name", sourceName.substr(sourceName.find_last_of('/') + 1));
    t->_root = std::make_shared<const Json>(std::move(json));
    return t;
}

std::shared_ptr<NodeTemplate> NodeTemplate::Load(std::string_view path) {
    auto file = Resources::ResolveFile(path);
    auto text = file ? Resources::LoadText(path) : std::nullopt;
    if (!text) return nullptr;
    // Errors name the file, so whoever reads them knows what to open; a template without a name of
    // its own is still named after its resource path.
    auto t = Parse(*text, *file);
    if (!t->_root->contains("name")) t->_name = std::string(path.substr(path.find_last_of('/') + 1));
    return t;
}

Node* NodeTemplate::Instantiate(Node* parent) const { return Build(_root, *_root, parent, _name); }

// Registering a type again replaces its earlier factory.
void NodeTemplate::RegisterComponent(const std::string& type, Factory factory) { Factories()[type] = std::move(factory); }

// The pointer refers into the shared JSON, so it is valid only as long as that document is kept
// alive.
const nlohmann::ordered_json* NodeTemplate::ComponentData(std::string_view type) const {
    auto it = _root->find("components");
    if (it == _root->end()) return nullptr;
    auto c = it->find(std::string(type));
    return c == it->end() ? nullptr : &*c;
}

}  // namespace engine
