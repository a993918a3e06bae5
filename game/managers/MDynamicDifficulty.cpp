/*
 * Counts finished rounds and tracks win and loss streaks in MData, adjusting the difficulty when a
 * streak reaches its configured length. The handler is subscribed only after MData resolves, and
 * the counters live there rather than in this manager.
 */
#include "game/managers/MDynamicDifficulty.h"

#include "engine/core/Log.h"
#include "engine/core/TypeRegistration.h"
#include "framework/core/managers/ManagersContainer.h"
#include "game/app/Events.h"
#include "game/managers/MData.h"

namespace Twirlo::AppManagers {

using Vantor::Core::ManagersCore::Managers;

Engine::AsyncTask<> MDynamicDifficulty::ManagerInitialization()
{
    if (!_difConfig)
    {
        Engine::Log::Error("[DynamicDifficultyManager]: Difficulty config is not stated");
        AbortRegistration();
        co_return;
    }
    _data = co_await Managers::ResolveAsync<MData>();
    Events::RoundFinished.Subscribe([this](bool won) { AdjustDifficulty(won); }).AddTo(LifetimeDisposables);
}

void MDynamicDifficulty::AdjustDifficulty(bool roundWon)
{
    MData* data = _data.Get();
    if (!data || !_difConfig)
        return;
    data->RoundsPlayed = MData::AddWithin(data->RoundsPlayed.Value(), 1, std::numeric_limits<int>::max());
    // The round just counted is included: with a threshold of 3, rounds one to three leave the
    // streaks untouched and the fourth is the first to count.
    if (data->RoundsPlayed.Value() <= _difConfig->MatchesCoundStartAfter)
        return;
    if (roundWon)
    {
        data->WinsInARow = MData::AddWithin(data->WinsInARow.Value(), 1, std::numeric_limits<int>::max());
        data->LosesInARow = 0;
        // Clearing the streak makes the next step need a full new one: with a limit of 2, four
        // straight wins raise the difficulty twice.
        if (data->WinsInARow.Value() >= _difConfig->WinsInARowToIncreaseDifficulty)
        {
            data->WinsInARow = 0;
            data->LosesInARow = 0;
            IncreaseDifficulty();
        }
        return;
    }
    data->WinsInARow = 0;
    data->LosesInARow = MData::AddWithin(data->LosesInARow.Value(), 1, std::numeric_limits<int>::max());
    if (data->LosesInARow.Value() >= _difConfig->LosesInARowToDecreaseDifficulty)
    {
        data->WinsInARow = 0;
        data->LosesInARow = 0;
        DecreaseDifficulty();
    }
}

} // namespace Twirlo::AppManagers

ENGINE_REGISTER_TYPE(Twirlo::AppManagers::MDynamicDifficulty, Engine::Behaviour, ENGINE_FIELD(_difConfig))
