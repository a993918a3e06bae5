/*
 * Reads the project settings file into scene names, layer names and a table of which layers meet,
 * and answers queries on them. Load starts from the defaults and replaces just the sections the
 * file contains, checking values under context guards so that an error carries its JSON path. The
 * queries accept layer numbers out of range and give a fallback answer instead of failing.
 */
#include "engine/core/ProjectSettings.h"

#include "engine/core/AssetDatabase.h"
#include "engine/core/FieldCodec.h"
#include "engine/core/LoadContext.h"

#include <algorithm>

namespace Engine {

ProjectSettings::ProjectSettings()
{
    // Bit b of _meets[a] says whether layer a meets layer b. All bits start set, so every layer
    // meets every layer, itself included, until a pair is ignored.
    _meets.fill(~std::uint32_t{0});
    _layers[0] = "Default";
    _layers[5] = "UI";
}

ProjectSettings ProjectSettings::Load(AssetDatabase& assets)
{
    ProjectSettings settings;
    // A missing file is no error: the project runs on the defaults.
    if (!assets.Exists(FileName))
        return settings;
    const nlohmann::json& root = assets.ReadJson(FileName);
    LoadContext context(assets, FileName);
    if (!root.is_object())
        detail::FailExpected(context, "an object", root);

    if (auto it = root.find("scenes"); it != root.end())
    {
        auto guard = context.Enter("scenes");
        FieldCodec<std::vector<std::string>>::Read(*it, settings._scenes, context);
        for (std::size_t i = 0; i < settings._scenes.size(); ++i)
        {
            auto item = context.Enter(i);
            const std::string& name = settings._scenes[i];
            if (name.empty())
                context.Fail("a scene name cannot be empty");
            // Searches just the entries before i, so the later of two equal names is reported:
            // ["A", "B", "A"] fails at /scenes/2.
            if (std::find(settings._scenes.begin(), settings._scenes.begin() + static_cast<std::ptrdiff_t>(i),
                          name) != settings._scenes.begin() + static_cast<std::ptrdiff_t>(i))
                context.Fail("scene '" + name + "' is listed twice");
        }
    }

    if (auto it = root.find("layers"); it != root.end())
    {
        auto guard = context.Enter("layers");
        if (!it->is_object())
            detail::FailExpected(context, "an object of layer names and numbers", *it);
        // A "layers" section replaces the default names altogether, so a file that wants "Default"
        // or "UI" must list them. Clearing also frees numbers 0 and 5, which would otherwise count
        // as already named below.
        settings._layers = {};
        for (const auto& [name, value] : it->items())
        {
            auto item = context.Enter(name);
            if (name.empty())
                context.Fail("a layer name cannot be empty");
            int layer = 0;
            FieldCodec<int>::Read(value, layer, context);
            if (layer < 0 || layer >= LayerCount)
                context.Fail("layer " + std::to_string(layer) + " is out of range [0, 31]");
            std::string& slot = settings._layers[static_cast<std::size_t>(layer)];
            if (!slot.empty())
                context.Fail("layer " + std::to_string(layer) + " is already named '" + slot + "'");
            slot = name;
        }
    }

    // Must follow the layers section, because the pairs are resolved through the names it has just
    // set.
    if (auto it = root.find("ignoredLayerPairs"); it != root.end())
        settings.ReadIgnoredLayerPairs(*it, context);
    return settings;
}

void ProjectSettings::ReadIgnoredLayerPairs(const nlohmann::json& pairs, LoadContext& context)
{
    auto guard = context.Enter("ignoredLayerPairs");
    if (!pairs.is_array())
        detail::FailExpected(context, "an array of pairs of layer names", pairs);
    for (std::size_t i = 0; i < pairs.size(); ++i)
    {
        auto item = context.Enter(i);
        if (!pairs[i].is_array())
            detail::FailExpected(context, "a pair of layer names", pairs[i]);
        if (pairs[i].size() != 2)
            context.Fail("expected a pair of layer names, got an array of " +
                         std::to_string(pairs[i].size()) + (pairs[i].size() == 1 ? " element" : " elements"));
        std::array<int, 2> layers{};
        for (std::size_t k = 0; k < 2; ++k)
        {
            auto side = context.Enter(k);
            std::string name;
            FieldCodec<std::string>::Read(pairs[i][k], name, context);
            const auto layer = LayerByName(name);
            if (!layer)
                context.Fail("no layer is named '" + name + "'");
            layers[k] = *layer;
        }
        // Both directions are cleared to keep the table symmetric: for layers 0 and 5, bit 5
        // leaves _meets[0] and bit 0 leaves _meets[5]. A pair naming one layer twice stops that
        // layer meeting itself, and a repeated pair changes nothing.
        _meets[static_cast<std::size_t>(layers[0])] &= ~(std::uint32_t{1} << layers[1]);
        _meets[static_cast<std::size_t>(layers[1])] &= ~(std::uint32_t{1} << layers[0]);
    }
}

bool ProjectSettings::LayersMeet(int a, int b) const noexcept
{
    // The range test on b must come first, since shifting by a negative or too large count is
    // undefined. A layer out of range on either side meets everything.
    return b < 0 || b >= LayerCount || (LayersMetBy(a) >> b & 1u) != 0;
}

std::uint32_t ProjectSettings::LayersMetBy(int layer) const noexcept
{
    if (layer < 0 || layer >= LayerCount)
        return ~std::uint32_t{0};
    return _meets[static_cast<std::size_t>(layer)];
}

std::optional<std::string> ProjectSettings::FirstScene() const
{
    if (_scenes.empty())
        return std::nullopt;
    return _scenes.front();
}

bool ProjectSettings::HasScene(std::string_view name) const
{
    return std::find(_scenes.begin(), _scenes.end(), name) != _scenes.end();
}

std::optional<int> ProjectSettings::LayerByName(std::string_view name) const
{
    // Unnamed layers hold empty strings, so without this test an empty name would match the first
    // of them, layer 1 under the defaults.
    if (name.empty())
        return std::nullopt;
    for (int i = 0; i < LayerCount; ++i)
        if (_layers[static_cast<std::size_t>(i)] == name)
            return i;
    return std::nullopt;
}

const std::string& ProjectSettings::LayerName(int layer) const
{
    // Static, so that the returned reference outlives the call.
    static const std::string none;
    if (layer < 0 || layer >= LayerCount)
        return none;
    return _layers[static_cast<std::size_t>(layer)];
}

std::vector<std::string> ProjectSettings::LayerNames() const
{
    std::vector<std::string> names;
    // Names come in layer order with the gaps left out, so a position is not a layer number: the
    // defaults give "UI" at position 1, though its layer is 5.
    for (const std::string& n : _layers)
        if (!n.empty())
            names.push_back(n);
    return names;
}

} // namespace Engine
