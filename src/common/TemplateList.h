#pragma once
// The game's one entry point for named assets (object templates, text assets, sprites). It remembers
// every asset it loaded under its name, also a miss, so a missing asset is looked up only once, and it
// serves sprites registered in advance.
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <typeindex>
#include <vector>

namespace game {

// A text resource, such as the ally configuration or the enemy roster.
struct TextAsset {
    std::string text;
};

// A picture by name; the front end owns the pixels.
struct Sprite {
    std::string name;
};

class TemplateList {
public:
    // Null for the empty name. T is engine::NodeTemplate, TextAsset or Sprite. An asset of another type
    // under the same name is an error (std::logic_error).
    template <class T>
    static std::shared_ptr<T> Load(std::string_view name) {
        return std::static_pointer_cast<T>(LoadAny(name, std::type_index(typeid(T)), &LoadFromResources<T>));
    }
    static void LoadSprite(const std::string& name, std::shared_ptr<Sprite> sprite);
    static void ClearDictionaries();
    // Resource look-ups made so far (misses included); the cache keeps this from growing on repeats.
    static size_t ResourceLookups();

private:
    using Loader = std::shared_ptr<void> (*)(std::string_view);
    static std::shared_ptr<void> LoadAny(std::string_view name, std::type_index type, Loader loader);
    template <class T>
    static std::shared_ptr<void> LoadFromResources(std::string_view name);
};

template <>
std::shared_ptr<void> TemplateList::LoadFromResources<TextAsset>(std::string_view name);
template <>
std::shared_ptr<void> TemplateList::LoadFromResources<Sprite>(std::string_view name);

}  // namespace game

namespace engine {
class NodeTemplate;
}
template <>
std::shared_ptr<void> game::TemplateList::LoadFromResources<engine::NodeTemplate>(std::string_view name);
