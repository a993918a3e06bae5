// The colour schemes: which scheme colours which shared materials how, and how the game moves between them.
//
//   configs/ColorSchemes.json:
//   {"type": "Twirlo::Configs::ColorSchemesConfig",
//    "fields": {"ChangeLogic": "ChangeWithLevelProgression", "Interval": 1,
//               "MaterialsSchemes": {"ColorScheme1": "configs/schemes/Sunset.json", ...}}}
//
//   configs/schemes/Sunset.json:
//   {"type": "Twirlo::Configs::ColorScheme",
//    "fields": {"ColoredMaterialsList": ["materials/Step.json"],
//               "SchemeColors": [{"MaterialName": "Step", "TargetMaterial": "materials/Step.json",
//                                 "ShemeColor": "#F7C59F"}]}}
//
// MColorSchemes applies them; `twirlo-assets check [--fix]` keeps a ColorScheme's two lists in step
// (ConfigValidation.h).
#pragma once

#include "engine/core/ConfigAsset.h"
#include "engine/reactive/ObservableValue.h"
#include "engine/render/Material.h"

#include <glm/glm.hpp>
#include <map>
#include <string>
#include <vector>

namespace Twirlo::Configs {

/// The schemes; their number is the number of entries.
enum class ColorSchemes
{
    ColorScheme1 = 0,
    ColorScheme2 = 1,
    ColorScheme3 = 2
};

/// How the active scheme changes over the game.
enum class ColorSchemeChangeLogic
{
    RandomEveryLevel = 0,            ///< another scheme at every level load
    RandomEveryXCompletedLevels = 1, ///< another scheme at the level load after every Interval-th win
    ChangeWithLevelProgression = 2   ///< (level index div Interval) mod 3
};

/// The colour one material takes in a scheme.
struct MaterialColor
{
    std::string MaterialName; ///< the material's name, for people reading the data
    Engine::Material* TargetMaterial = nullptr;
    Engine::ObservableValue<glm::vec4> ShemeColor{glm::vec4(1.0f)}; ///< its "_Color" in the scheme

    MaterialColor() = default;
    /// A copy starts with the same colour and no subscribers.
    MaterialColor(const MaterialColor& other);
    MaterialColor& operator=(const MaterialColor& other);
};

/// One scheme's colouring of shared materials: one SchemeColors entry per listed material.
class ColorScheme : public Engine::ConfigAsset
{
public:
    std::vector<Engine::Material*> ColoredMaterialsList; ///< each at most once
    std::vector<MaterialColor> SchemeColors;
};

class ColorSchemesConfig : public Engine::ConfigAsset
{
public:
    bool ForceSpecificScheme = false; ///< always ForcedScheme, never changing
    ColorSchemes ForcedScheme = ColorSchemes::ColorScheme1;
    ColorSchemeChangeLogic ChangeLogic = ColorSchemeChangeLogic::RandomEveryLevel;
    /// Wins per change (RandomEveryXCompletedLevels) or levels per scheme (ChangeWithLevelProgression).
    int Interval = 1;
    /// The material colouring of each scheme; a scheme may have none.
    std::map<ColorSchemes, const ColorScheme*> MaterialsSchemes;

    /// The scheme's colouring, or nullptr.
    const ColorScheme* SchemeOf(ColorSchemes scheme) const;
};

} // namespace Twirlo::Configs
