// DynamicDifficultyConfig: how the game adapts its difficulty to the player's recent results.
#pragma once

#include "engine/core/ConfigAsset.h"

#include <glm/glm.hpp>

namespace Twirlo::Configs {

class DynamicDifficultyConfig : public Engine::ConfigAsset
{
public:
    /// The lowest (x) and highest (y) difficulty, whole numbers.
    glm::vec2 MinMaxDifficulties{0.0f, 0.0f};
    /// Matches played before the difficulty starts to adapt.
    int MatchesCoundStartAfter = 0;
    /// Wins in a row after which the difficulty rises; at least 1.
    int WinsInARowToIncreaseDifficulty = 1;
    /// Losses in a row after which the difficulty falls; at least 1.
    int LosesInARowToDecreaseDifficulty = 1;
};

} // namespace Twirlo::Configs
