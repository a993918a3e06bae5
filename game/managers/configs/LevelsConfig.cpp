#include "game/managers/configs/LevelsConfig.h"

#include "engine/core/TypeRegistration.h"

#include <algorithm>
#include <cstdint>
#include <limits>

namespace Twirlo::Configs {

int LevelsConfig::GetRoundReward(int roundIndex) const
{
    const std::int64_t cap = MaxRoundReward;
    const std::int64_t base = DefaultRoundReward;
    if (roundIndex <= 0 || RoundRewardIncreaseInterval <= 0)
        return static_cast<int>(std::min(base, cap));
    // One increase per started interval of I levels (I = RoundRewardIncreaseInterval): index 0 pays the
    // default, indices 1..I one increase more, I+1..2I two, and so on, that is ceil(index / I) increases.
    // An interval of 0 or less pays the default for every index (it would otherwise never step). Computed
    // in 64 bits, so large indices and increases cannot overflow before the cap applies.
    const std::int64_t interval = RoundRewardIncreaseInterval;
    const std::int64_t steps = (std::int64_t{roundIndex} + interval - 1) / interval;
    const std::int64_t reward = base + std::int64_t{RoundRewardIncreasePerInterval} * steps;
    const std::int64_t capped = std::min(reward, cap);
    return static_cast<int>(std::max<std::int64_t>(capped, std::numeric_limits<int>::min()));
}

} // namespace Twirlo::Configs

using Twirlo::Configs::LevelsConfig;
using Twirlo::Configs::OnAllCompletedChoose;

ENGINE_REGISTER_ENUM(Twirlo::Configs::OnAllCompletedChoose,
                     {{"RandomFromAll", OnAllCompletedChoose::RandomFromAll},
                      {"LoopAll", OnAllCompletedChoose::LoopAll},
                      {"RandomFromInterval", OnAllCompletedChoose::RandomFromInterval},
                      {"LoopInterval", OnAllCompletedChoose::LoopInterval}})

ENGINE_REGISTER_TYPE(Twirlo::Configs::LevelsConfig, Engine::ConfigAsset,
                     ENGINE_FIELD(WhenAllLevelsCompletedChoose) ENGINE_FIELD(Interval)
                         ENGINE_FIELD(LevelSpawnPosition) ENGINE_FIELD(Levels)
                             ENGINE_FIELD(DefaultRoundReward) ENGINE_FIELD(RoundRewardIncreasePerInterval)
                                 ENGINE_FIELD(RoundRewardIncreaseInterval) ENGINE_FIELD(MaxRoundReward))
