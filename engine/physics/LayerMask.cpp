/*
 * Turns layer names into layer numbers and masks by two routes that treat an unknown name
 * differently. Calls from code use the running application's settings, warn once and carry on with
 * -1 or no bit. Field loading uses the settings of its LoadContext, so it needs no running
 * application here, and reports an unknown name as a load failure listing the valid layers.
 */
#include "engine/physics/LayerMask.h"

#include "engine/app/Application.h"
#include "engine/core/AssetDatabase.h"
#include "engine/core/EngineContext.h"
#include "engine/core/Log.h"
#include "engine/core/ProjectSettings.h"

#include <algorithm>
#include <nlohmann/json.hpp>
#include <optional>
#include <stdexcept>
#include <vector>

namespace Engine {
namespace {

const ProjectSettings& CurrentSettings()
{
    if (!Application::HasCurrent())
        throw std::logic_error("layer names are resolved through the running Application, and none exists");
    return Application::Current().Assets().Settings();
}

/// Warns about an unknown layer name the first time this application asks for it.
void WarnUnknownOnce(std::string_view name, const ProjectSettings& settings)
{
    // A type local to this function keys the context's state, so no other code can name it and
    // share the list.
    struct Slot // the names warned about in this context
    {
        std::vector<std::string> Warned;
    };
    auto& warned = ContextState<Slot>().Warned;
    if (std::find(warned.begin(), warned.end(), name) != warned.end())
        return;
    warned.emplace_back(name);
    std::string known;
    // The separator is added only once `known` has text, so Ground and Obstacle give "Ground,
    // Obstacle".
    for (const std::string& n : settings.LayerNames())
        known += (known.empty() ? "" : ", ") + n;
    Log::Warning("Unknown physics layer '" + std::string(name) + "'; the project's layers are: " + known);
}

} // namespace

int LayerMask::NameToLayer(std::string_view name)
{
    const ProjectSettings& settings = CurrentSettings();
    if (const std::optional<int> layer = settings.LayerByName(name))
        return *layer;
    WarnUnknownOnce(name, settings);
    return -1;
}

LayerMask LayerMask::GetMask(std::initializer_list<std::string_view> names)
{
    LayerMask mask;
    // An unknown name gives -1, and Of(-1) is the empty mask, so the others survive: layer 3 plus
    // an unknown name is 8 | 0 = 8. An empty list gives an empty mask without needing an
    // application.
    for (std::string_view name : names)
        mask = mask | Of(NameToLayer(name));
    return mask;
}

std::string LayerMask::LayerToName(int layer)
{
    return CurrentSettings().LayerName(layer);
}

void FieldCodec<LayerMask>::Read(const nlohmann::json& value, LayerMask& out, LoadContext& context)
{
    const ProjectSettings& settings = context.Assets().Settings();
    const auto layerOf = [&](const nlohmann::json& name) {
        if (!name.is_string())
            detail::FailExpected(context, "a layer name", name);
        const auto& text = name.get_ref<const std::string&>();
        const std::optional<int> layer = settings.LayerByName(text);
        if (!layer)
        {
            std::string known;
            for (const std::string& n : settings.LayerNames())
                known += (known.empty() ? "" : ", ") + n;
            // Fail must not return, because the line after this block dereferences `layer`.
            context.Fail("unknown layer '" + text + "'; layers: " + known);
        }
        return LayerMask::Of(*layer);
    };
    if (value.is_number())
    {
        // Read into a local, so `out` changes only after the number has been accepted.
        std::uint32_t bits = 0;
        FieldCodec<std::uint32_t>::Read(value, bits, context);
        out = LayerMask(bits);
    }
    else if (value.is_string())
        out = layerOf(value);
    else if (value.is_array())
    {
        // `out` is assigned after every element has resolved, so a failing name leaves no partial
        // mask. An empty array gives the empty mask.
        LayerMask mask;
        for (std::size_t i = 0; i < value.size(); ++i)
        {
            // Named so that it lives until the end of the iteration; a temporary would be gone
            // before layerOf could report a failure at this index.
            const auto guard = context.Enter(i);
            mask = mask | layerOf(value[i]);
        }
        out = mask;
    }
    else
        detail::FailExpected(context, "a layer mask (bits, a layer name or an array of layer names)", value);
}

} // namespace Engine
