// RoundResults: how a round ended, as the analytics events report it.
#pragma once

namespace Twirlo::Analytics {

enum class RoundResults
{
    Win = 0,
    Lose = 1,
    Leave = 2,
};

} // namespace Twirlo::Analytics
