/*
 * Holds the code behind the colour scheme data: how an entry is copied, how a scheme's colouring
 * is found, and which enum names and fields are registered. Registration ties the JSON text to
 * these types, while SchemeOf reads the map that loading fills.
 */
#include "game/managers/configs/ColorSchemesConfig.h"

#include "engine/core/TypeRegistration.h"
#include "engine/reactive/ObservableFieldCodec.h"

namespace Twirlo::Configs {

// Only the plain colour is read from the other entry, because copying the observable itself would
// involve its subscribers.
MaterialColor::MaterialColor(const MaterialColor& other)
    : MaterialName(other.MaterialName), TargetMaterial(other.TargetMaterial),
      ShemeColor(other.ShemeColor.Value())
{
}

MaterialColor& MaterialColor::operator=(const MaterialColor& other)
{
    MaterialName = other.MaterialName;
    TargetMaterial = other.TargetMaterial;
    // Goes through Value() for the same reason as the copy constructor.
    ShemeColor = other.ShemeColor.Value();
    return *this;
}

const ColorScheme* ColorSchemesConfig::SchemeOf(ColorSchemes scheme) const
{
    const auto it = MaterialsSchemes.find(scheme);
    // A scheme without an entry and one mapped to null both give nullptr, so callers have a single
    // case to test.
    return it == MaterialsSchemes.end() ? nullptr : it->second;
}

} // namespace Twirlo::Configs

using Twirlo::Configs::ColorScheme;
using Twirlo::Configs::ColorSchemesConfig;
using Twirlo::Configs::MaterialColor;

// These strings are the spelling used in data files, so changing one breaks files that already
// contain it.
ENGINE_REGISTER_ENUM(Twirlo::Configs::ColorSchemes,
                     {{"ColorScheme1", Twirlo::Configs::ColorSchemes::ColorScheme1},
                      {"ColorScheme2", Twirlo::Configs::ColorSchemes::ColorScheme2},
                      {"ColorScheme3", Twirlo::Configs::ColorSchemes::ColorScheme3}})
ENGINE_REGISTER_ENUM(
    Twirlo::Configs::ColorSchemeChangeLogic,
    {{"RandomEveryLevel", Twirlo::Configs::ColorSchemeChangeLogic::RandomEveryLevel},
     {"RandomEveryXCompletedLevels", Twirlo::Configs::ColorSchemeChangeLogic::RandomEveryXCompletedLevels},
     {"ChangeWithLevelProgression", Twirlo::Configs::ColorSchemeChangeLogic::ChangeWithLevelProgression}})
ENGINE_REGISTER_TYPE(Twirlo::Configs::MaterialColor, void,
                     ENGINE_FIELD(MaterialName) ENGINE_FIELD(TargetMaterial) ENGINE_FIELD(ShemeColor))
ENGINE_REGISTER_TYPE(Twirlo::Configs::ColorScheme, Engine::ConfigAsset,
                     ENGINE_FIELD(ColoredMaterialsList) ENGINE_FIELD(SchemeColors))
ENGINE_REGISTER_TYPE(Twirlo::Configs::ColorSchemesConfig, Engine::ConfigAsset,
                     ENGINE_FIELD(ForceSpecificScheme) ENGINE_FIELD(ForcedScheme) ENGINE_FIELD(ChangeLogic)
                         ENGINE_FIELD(Interval) ENGINE_FIELD(MaterialsSchemes))
