/*
 * Keeps one process-wide cache from asset name to loaded asset. Load<T> in the header passes its
 * type and the matching LoadFromResources<T> to LoadAny, which asks the cache first and runs that
 * loader only when the name has no entry. Sprites registered through LoadSprite go into the same
 * cache, so a later load by that name finds them without a look-up.
 */
#include "common/TemplateList.h"

#include <stdexcept>

#include "engine/NodeTemplate.h"
#include "engine/Resources.h"

namespace game {

namespace {

struct Entry {
    std::type_index type{typeid(void)};
    std::shared_ptr<void> asset;
};

struct Registry {
    std::map<std::string, Entry, std::less<>> cache;
    std::vector<std::string> spriteNames;
    std::vector<std::shared_ptr<Sprite>> spriteValues;
    size_t lookups = 0;
};

Registry& Reg() {
    // Built on the first call, so code that runs during static initialisation can use it too.
    static Registry registry;
    return registry;
}

}  // namespace

std::shared_ptr<void> TemplateList::LoadAny(std::string_view name, std::type_index type, Loader loader) {
    if (name.empty()) return nullptr;
    Registry& reg = Reg();
    if (auto it = reg.cache.find(name); it != reg.cache.end()) {
        if (it->second.type != type)
            throw std::logic_error("TemplateList: \"" + std::string(name) + "\" is cached as another kind of asset");
        return it->second.asset;
    }
    ++reg.lookups;
    std::shared_ptr<void> asset = loader(name);
    // A null result is stored as well, which is how a miss is remembered until ClearDictionaries.
    // A loader that throws never gets here and leaves no entry.
    reg.cache.emplace(std::string(name), Entry{type, asset});
    return asset;
}

template <>
std::shared_ptr<void> TemplateList::LoadFromResources<TextAsset>(std::string_view name) {
    auto text = engine::Resources::LoadText(name);
    if (!text) return nullptr;
    return std::make_shared<TextAsset>(TextAsset{std::move(*text)});
}

template <>
std::shared_ptr<void> TemplateList::LoadFromResources<Sprite>(std::string_view name) {
    if (!engine::Resources::ResolveFile(name)) return nullptr;
    return std::make_shared<Sprite>(Sprite{std::string(name)});
}

void TemplateList::LoadSprite(const std::string& name, std::shared_ptr<Sprite> sprite) {
    Registry& reg = Reg();
    for (const auto& n : reg.spriteNames)
        if (n == name) return;
    reg.spriteNames.push_back(name);
    reg.spriteValues.push_back(sprite);
    // Assignment, not emplace: the sprite replaces a miss remembered under this name.
    reg.cache[name] = Entry{std::type_index(typeid(Sprite)), sprite};
}

void TemplateList::ClearDictionaries() {
    Registry& reg = Reg();
    reg.cache.clear();
    reg.spriteNames.clear();
    reg.spriteValues.clear();
}

size_t TemplateList::ResourceLookups() { return Reg().lookups; }

}  // namespace game

template <>
std::shared_ptr<void> game::TemplateList::LoadFromResources<engine::NodeTemplate>(std::string_view name) {
    return engine::NodeTemplate::Load(name);
}
