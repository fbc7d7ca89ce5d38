#pragma once
// What a visual is drawn with: a shader name plus named float and cube-texture parameters. Plain data:
// game code writes the parameters (the warp drives the sky's blend and narrowing), the front end reads
// them into its shader by the same names. Writing an existing parameter never allocates, so effects can
// update a material every frame.
#include <string>
#include <string_view>
#include <vector>

#include "engine/Node.h"

namespace engine {

class Material : public Component {
public:
    struct FloatParameter {
        std::string name;
        float value = 0;
    };
    struct TextureParameter {
        std::string name;
        std::string texture;  // the resource name of the texture, e.g. a cube map's name
    };

    Material() = default;
    explicit Material(std::string shaderName);

    // The front end picks its program by this name.
    std::string shader;

    void SetFloat(std::string_view name, float value);
    // fallback when the parameter was never set.
    float GetFloat(std::string_view name, float fallback = 0) const;
    bool HasFloat(std::string_view name) const;

    void SetTexture(std::string_view name, std::string_view textureName);
    // Empty when the parameter was never set.
    const std::string& GetTexture(std::string_view name) const;
    bool HasTexture(std::string_view name) const;
    // Room for that many parameters, so setting them the first time later allocates nothing.
    void ReserveParameters(size_t floats, size_t textures) {
        _floats.reserve(floats);
        _textures.reserve(textures);
    }

    // In the order the parameters were first set.
    const std::vector<FloatParameter>& Floats() const { return _floats; }
    const std::vector<TextureParameter>& Textures() const { return _textures; }

private:
    std::vector<FloatParameter> _floats;
    std::vector<TextureParameter> _textures;
};

}  // namespace engine
