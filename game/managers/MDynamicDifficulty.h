// MDynamicDifficulty: keeps the player's win and loss streaks in MData's RoundsPlayed, WinsInARow and
// LosesInARow.
//
//   {"type": "Twirlo::AppManagers::MDynamicDifficulty",
//    "fields": {"_difConfig": {"asset": "configs/DynamicDifficulty.json"}}}
//
// Every finished round (Events::RoundFinished) counts towards RoundsPlayed; once more than
// MatchesCoundStartAfter rounds are played, a win extends the win streak and ends the loss streak (and the
// other way round). A streak that reaches its threshold starts both streaks again from zero. Each change is
// stored at once, through MData's bindings. The difficulty hooks change nothing yet: no level or tuning value
// depends on the difficulty.
//
// Start-up without the config logs "[DynamicDifficultyManager]: Difficulty config is not stated" and gives
// up registration; the counters then never change.
#pragma once

#include "engine/core/Handle.h"
#include "engine/core/Reflect.h"
#include "framework/core/managers/Manager.h"
#include "game/managers/configs/DynamicDifficultyConfig.h"

namespace Twirlo::AppManagers {

class MData;

class MDynamicDifficulty final : public Vantor::Core::ManagersCore::Manager<MDynamicDifficulty>
{
public:
    /// Counts one finished round and updates the streaks (see the header comment).
    void AdjustDifficulty(bool roundWon);
    /// Reached when a win streak hits its threshold; changes nothing.
    void IncreaseDifficulty() {}
    /// Reached when a loss streak hits its threshold; changes nothing.
    void DecreaseDifficulty() {}

protected:
    Engine::AsyncTask<> ManagerInitialization() override;

private:
    template <class>
    friend struct ::Engine::Reflect;

    const Configs::DynamicDifficultyConfig* _difConfig = nullptr;
    Engine::Handle<MData> _data;
};

} // namespace Twirlo::AppManagers
