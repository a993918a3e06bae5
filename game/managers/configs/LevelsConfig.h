// LevelsConfig: the level templates of the game, what follows once every level is completed, and the
// reward of a round.
#pragma once

#include "engine/core/ConfigAsset.h"
#include "engine/core/ObjectTemplate.h"

#include <glm/glm.hpp>
#include <vector>

namespace Twirlo::Configs {

/// Which level comes next once the player has completed every level.
enum class OnAllCompletedChoose
{
    RandomFromAll = 0,      ///< any level, at random
    LoopAll = 1,            ///< from the first level again, in order
    RandomFromInterval = 2, ///< a random level of Interval
    LoopInterval = 3        ///< the levels of Interval, in order, over and over
};

class LevelsConfig : public Engine::ConfigAsset
{
public:
    OnAllCompletedChoose WhenAllLevelsCompletedChoose = OnAllCompletedChoose::RandomFromAll;
    /// The first and last index into Levels (both included) that the interval choices use.
    glm::ivec2 Interval{0, 0};
    glm::vec3 LevelSpawnPosition{0.0f};
    std::vector<Engine::ObjectTemplate> Levels;
    int DefaultRoundReward = 50;
    int RoundRewardIncreasePerInterval = 10;
    /// Levels per reward increase; 0 (or less) keeps the reward at DefaultRoundReward.
    int RoundRewardIncreaseInterval = 0;
    int MaxRoundReward = 500;

    /// The reward for the round with this index (0 for the first round): DefaultRoundReward plus one
    /// RoundRewardIncreasePerInterval per completed interval of RoundRewardIncreaseInterval levels, never
    /// above MaxRoundReward.
    int GetRoundReward(int roundIndex) const;
};

} // namespace Twirlo::Configs
