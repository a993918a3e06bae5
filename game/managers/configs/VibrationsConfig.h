// VibrationsConfig: the haptic feedback of the game, by occasion.
#pragma once

#include "engine/core/ConfigAsset.h"

#include <map>

namespace Twirlo {

enum class VibrationsTypes
{
    UIButtonClick = 0,
    RoundWin = 1,
    RoundLose = 2
};

/// The platform's haptic presets.
enum class HapticTypes : int
{
    Selection = 0,
    Success = 1,
    Warning = 2,
    Failure = 3,
    LightImpact = 4,
    MediumImpact = 5,
    HeavyImpact = 6,
    None = 7
};

} // namespace Twirlo

namespace Twirlo::Configs {

/// One vibration: a platform preset, or a custom pulse of a duration and strength.
struct VibrationParameters
{
    HapticTypes HapticType = HapticTypes::Selection;
    bool UseCustom = false; ///< play Duration and Strength instead of the preset
    int Duration = 0;       ///< milliseconds
    int Strength = 0;       ///< 1 (faintest) .. 255 (strongest)
};

class VibrationsConfig : public Engine::ConfigAsset
{
public:
    std::map<VibrationsTypes, VibrationParameters> Vibrations;
};

} // namespace Twirlo::Configs
