/*
 * Finds a curve preset by its type and registers the preset names and the map that holds them.
 */
#include "game/managers/configs/CurvesConfig.h"

#include "engine/core/TypeRegistration.h"

namespace Twirlo::Configs {

const Engine::AnimationCurve* CurvesConfig::Curve(CurveType type) const
{
    const auto it = CurvePresets.find(type);
    // Points at the curve inside the config, which must outlive its use.
    return it == CurvePresets.end() ? nullptr : &it->second;
}

} // namespace Twirlo::Configs

ENGINE_REGISTER_ENUM(Twirlo::CurveType,
                     {{"Preset1", Twirlo::CurveType::Preset1}, {"Preset2", Twirlo::CurveType::Preset2}})

ENGINE_REGISTER_TYPE(Twirlo::Configs::CurvesConfig, Engine::ConfigAsset, ENGINE_FIELD(CurvePresets))
