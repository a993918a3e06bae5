// Curves: the curve presets of the game, looked up by kind.
//
// The table is a copy of the project's CurvesConfig presets (the configuration manager's), taken on first
// use and kept for the rest of the run.
#pragma once

#include "engine/core/AnimationCurve.h"
#include "game/managers/configs/CurvesConfig.h"

#include <optional>

namespace Twirlo {

class Curves
{
public:
    /// The curve stored for `type`, or nothing (with an error) when the project has none.
    static std::optional<Engine::AnimationCurve> GetPreset(CurveType type);
};

} // namespace Twirlo
