/*
 * Keeps a material's colours by name and counts the changes made through SetColor, so a renderer
 * can compare revisions to learn whether what it cached is stale. The map's transparent comparator
 * lets lookups use a string_view without building a string.
 */
#include "engine/render/Material.h"

#include "engine/core/TypeRegistration.h"

#include <stdexcept>

namespace Engine {

bool Material::HasColor(std::string_view name) const
{
    return _colors.find(name) != _colors.end();
}

const glm::vec4& Material::GetColor(std::string_view name) const
{
    const auto it = _colors.find(name);
    if (it == _colors.end())
    {
        const std::string which = AssetPath().empty() ? std::string("a material made in code") : AssetPath();
        throw std::out_of_range("material " + which + " has no colour '" + std::string(name) + "'");
    }
    return it->second;
}

glm::vec4 Material::DrawnColor(std::string_view name) const
{
    if (const auto it = _colors.find(name); it != _colors.end())
        return it->second;
    return name == MainColorName ? glm::vec4(1.0f) : glm::vec4(0.0f, 0.0f, 0.0f, 1.0f);
}

void Material::SetColor(std::string_view name, const glm::vec4& rgba)
{
    const auto it = _colors.find(name);
    if (it == _colors.end())
        _colors.emplace(std::string(name), rgba);
    else if (it->second != rgba)
        it->second = rgba;
    else
        return;
    // Reached only when a colour was added or altered: setting an equal one returns above, so
    // caches keyed on the revision stay valid.
    ++_revision;
}

} // namespace Engine

ENGINE_REGISTER_TYPE(Engine::Material, Engine::ConfigAsset, ENGINE_FIELD(Shader) ENGINE_PUBLIC_FIELD(_colors))
