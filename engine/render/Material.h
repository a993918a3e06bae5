// Material: how a surface is drawn, a shader and its named colour properties.
//
// A material is a config asset ("materials/LinkRed.json"):
//
//   {"type": "Engine::Material",
//    "fields": {"Shader": "Lit", "Colors": {"_Color": "#FFCC00", "_EmissionColor": [0, 0, 0, 1]}}}
//
// Materials are shared: the asset database loads each path once, and every renderer that names the path
// draws with the same object, so SetColor on it recolours all of them. Revision() counts the changes made
// since loading, for renderers that cache what they upload.
#pragma once

#include "engine/core/ConfigAsset.h"
#include "engine/core/Reflect.h"

#include <cstdint>
#include <glm/glm.hpp>
#include <map>
#include <string>
#include <string_view>

namespace Engine {

class Material : public ConfigAsset
{
public:
    using ColorMap = std::map<std::string, glm::vec4, std::less<>>;

    static constexpr std::string_view MainColorName = "_Color";             ///< the surface colour
    static constexpr std::string_view EmissionColorName = "_EmissionColor"; ///< added after lighting (RGB)

    /// The shader's name; "Lit" unless the asset says otherwise.
    std::string Shader = "Lit";

    /// True when the material has the colour property `name`.
    bool HasColor(std::string_view name) const;
    /// The colour property `name` (RGBA); throws std::out_of_range naming the material when it has none.
    const glm::vec4& GetColor(std::string_view name) const;
    /// The colour property `name` as renderers draw it: the material's own, else white for "_Color" and
    /// black (no glow) for "_EmissionColor" or any other name.
    glm::vec4 DrawnColor(std::string_view name) const;
    /// Sets (or adds) the colour property `name`; every user of this material sees the new colour. Setting a
    /// property the material already has allocates nothing, so it may be animated every frame.
    void SetColor(std::string_view name, const glm::vec4& rgba);
    /// Every colour property by name.
    const ColorMap& Colors() const noexcept { return _colors; }
    /// The number of SetColor calls that changed something since the material was made.
    std::uint64_t Revision() const noexcept { return _revision; }

private:
    template <class>
    friend struct ::Engine::Reflect;
    ColorMap _colors;
    std::uint64_t _revision = 0;
};

} // namespace Engine
