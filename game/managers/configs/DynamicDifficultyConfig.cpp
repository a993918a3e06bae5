/*
 * Registers the difficulty tuning values as fields of a config asset. They are stored here as
 * plain numbers, with no range checks.
 */
#include "game/managers/configs/DynamicDifficultyConfig.h"

#include "engine/core/TypeRegistration.h"

using Twirlo::Configs::DynamicDifficultyConfig;

ENGINE_REGISTER_TYPE(Twirlo::Configs::DynamicDifficultyConfig, Engine::ConfigAsset,
                     ENGINE_FIELD(MinMaxDifficulties) ENGINE_FIELD(MatchesCoundStartAfter)
                         ENGINE_FIELD(WinsInARowToIncreaseDifficulty)
                             ENGINE_FIELD(LosesInARowToDecreaseDifficulty))
