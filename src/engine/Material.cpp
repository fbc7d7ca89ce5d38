/*
 * Keeps a material's named parameters in two vectors searched linearly by name. A setter
 * overwrites the entry it finds or appends a new one, so each name stays unique and the first-set
 * order holds; the getters answer with a fallback when the search finds nothing.
 */
#include "engine/Material.h"

#include <algorithm>

namespace engine {

namespace {

template <class List>
auto FindByName(List& list, std::string_view name) {
    return std::find_if(list.begin(), list.end(), [name](const auto& p) { return p.name == name; });
}

}  // namespace

Material::Material(std::string shaderName) : shader(std::move(shaderName)) {}

void Material::SetFloat(std::string_view name, float value) {
    auto it = FindByName(_floats, name);
    if (it != _floats.end()) it->value = value;
    else _floats.push_back({std::string(name), value});
}

float Material::GetFloat(std::string_view name, float fallback) const {
    auto it = FindByName(_floats, name);
    return it != _floats.end() ? it->value : fallback;
}

bool Material::HasFloat(std::string_view name) const { return FindByName(_floats, name) != _floats.end(); }

void Material::SetTexture(std::string_view name, std::string_view textureName) {
    auto it = FindByName(_textures, name);
    // assign can reuse the capacity the string already has, unlike building a new one.
    if (it != _textures.end()) it->texture.assign(textureName);
    else _textures.push_back({std::string(name), std::string(textureName)});
}

const std::string& Material::GetTexture(std::string_view name) const {
    // Static, so the returned reference outlives the call when no entry matches.
    static const std::string none;
    auto it = FindByName(_textures, name);
    return it != _textures.end() ? it->texture : none;
}

bool Material::HasTexture(std::string_view name) const { return FindByName(_textures, name) != _textures.end(); }

}  // namespace engine
