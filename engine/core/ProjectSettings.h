// ProjectSettings: the project-wide settings in "project.json" at the assets root.
//
//   {"scenes": ["Boot", "MainScene"], "layers": {"Default": 0, "UI": 5, "Ground": 8}}
//
// "scenes" lists the scenes of the game, the first being the one it starts with. "layers" names physics
// layers 0..31 (scene files may give a layer by name). Without a project file, or without "layers", the
// layers are Default (0) and UI (5); without "scenes" the list is empty. "ignoredLayerPairs" lists pairs of
// named layers whose colliders never meet: no trigger event and no contact between them, and the physics
// world spends nothing on them (queries still see every layer their mask names):
//
//   "ignoredLayerPairs": [["TwirloLinks", "TwirloLinks"], ["TwirloLinks", "Ground"]]
//
// Without it every pair of layers meets. Other top-level keys are left to the modules that read them.
#pragma once

#include <array>
#include <cstdint>
#include <nlohmann/json_fwd.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace Engine {

class AssetDatabase;
class LoadContext;

class ProjectSettings
{
public:
    static constexpr int LayerCount = 32;
    static constexpr const char* FileName = "project.json";

    /// The defaults: layers Default (0) and UI (5), no scenes.
    ProjectSettings();

    /// Reads "project.json" from `assets` (the defaults when it does not exist); throws AssetError.
    static ProjectSettings Load(AssetDatabase& assets);

    /// The scenes in the order listed.
    const std::vector<std::string>& Scenes() const noexcept { return _scenes; }
    /// The first listed scene, the one the game starts with; nullopt when none is listed.
    std::optional<std::string> FirstScene() const;
    /// True when `name` is a listed scene.
    bool HasScene(std::string_view name) const;

    /// The layer named `name`, or nullopt.
    std::optional<int> LayerByName(std::string_view name) const;
    /// The name of layer `layer`; empty when unnamed or out of range.
    const std::string& LayerName(int layer) const;
    /// The named layers' names, in layer order (for messages and tools).
    std::vector<std::string> LayerNames() const;

    /// Whether colliders on layers `a` and `b` meet (trigger events, contacts); layers out of range meet all.
    bool LayersMeet(int a, int b) const noexcept;
    /// The layers that colliders on `layer` meet, one bit per layer (every bit for a layer out of range).
    std::uint32_t LayersMetBy(int layer) const noexcept;

private:
    void ReadIgnoredLayerPairs(const nlohmann::json& pairs, LoadContext& context);

    std::vector<std::string> _scenes;
    std::array<std::string, LayerCount> _layers;
    std::array<std::uint32_t, LayerCount> _meets; // row a, bit b: layers a and b meet
};

} // namespace Engine
