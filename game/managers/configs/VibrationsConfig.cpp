/*
 * Registers the vibration table, its key and preset enums, and the parameters stored for each
 * occasion. The occasion is the map's key, so one occasion has at most one vibration. The
 * parameters hold a preset and a custom pulse side by side, with UseCustom telling which applies.
 */
#include "game/managers/configs/VibrationsConfig.h"

#include "engine/core/TypeRegistration.h"

using Twirlo::HapticTypes;
using Twirlo::VibrationsTypes;
using Twirlo::Configs::VibrationParameters;

// The names are listed by hand next to their values, so an enumerator added to the header needs a
// line here.
ENGINE_REGISTER_ENUM(Twirlo::VibrationsTypes, {{"UIButtonClick", VibrationsTypes::UIButtonClick},
                                               {"RoundWin", VibrationsTypes::RoundWin},
                                               {"RoundLose", VibrationsTypes::RoundLose}})
ENGINE_REGISTER_ENUM(Twirlo::HapticTypes, {{"Selection", HapticTypes::Selection},
                                           {"Success", HapticTypes::Success},
                                           {"Warning", HapticTypes::Warning},
                                           {"Failure", HapticTypes::Failure},
                                           {"LightImpact", HapticTypes::LightImpact},
                                           {"MediumImpact", HapticTypes::MediumImpact},
                                           {"HeavyImpact", HapticTypes::HeavyImpact},
                                           {"None", HapticTypes::None}})

ENGINE_REGISTER_TYPE(Twirlo::Configs::VibrationParameters, void,
                     ENGINE_FIELD(HapticType) ENGINE_FIELD(UseCustom) ENGINE_FIELD(Duration)
                         ENGINE_FIELD(Strength))

ENGINE_REGISTER_TYPE(Twirlo::Configs::VibrationsConfig, Engine::ConfigAsset, ENGINE_FIELD(Vibrations))
