#include "game/managers/configs/DynamicDifficultyConfig.h"

#include "engine/core/TypeRegistration.h"

using Twirlo::Configs::DynamicDifficultyConfig;

ENGINE_REGISTER_TYPE(Twirlo::Configs::DynamicDifficultyConfig, Engine::ConfigAsset,
                     .Field("MinMaxDifficulties", &DynamicDifficultyConfig::MinMaxDifficulties)
                         .Field("MatchesCoundStartAfter", &DynamicDifficultyConfig::MatchesCoundStartAfter)
                         .Field("WinsInARowToIncreaseDifficulty",
                                &DynamicDifficultyConfig::WinsInARowToIncreaseDifficulty)
                         .Field("LosesInARowToDecreaseDifficulty",
                                &DynamicDifficultyConfig::LosesInARowToDecreaseDifficulty))
