// CurvesConfig: the shared easing curves of the game, by kind.
#pragma once

#include "engine/core/AnimationCurve.h"
#include "engine/core/ConfigAsset.h"

#include <cstdint>
#include <map>

namespace Twirlo {

/// The curve presets of the game; data names them ("Preset1").
enum class CurveType : std::int32_t
{
    Preset1 = 0,
    Preset2 = 1
};

} // namespace Twirlo

namespace Twirlo::Configs {

class CurvesConfig : public Engine::ConfigAsset
{
public:
    std::map<CurveType, Engine::AnimationCurve> CurvePresets;

    /// The curve of `type`, or nullptr when the config gives none.
    const Engine::AnimationCurve* Curve(CurveType type) const;
};

} // namespace Twirlo::Configs
