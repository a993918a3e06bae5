#include "game/managers/MData.h"

#include "engine/core/TypeRegistration.h"

namespace Twirlo::AppManagers {

Engine::AsyncTask<> MData::ManagerInitialization()
{
    BindBoolRP(SoundEnabled, "SoundEnabled", true, false);
    BindBoolRP(VibrationEnabled, "VibrationEnabled", true, false);
    BindIntRP(Level, "Level", 0, false);
    BindIntRP(Money, "Money", 0, false);
    BindBoolRP(TutorialCompleted, "TutorialCompleted", false, false);
    BindIntRP(GamesPlayed, "GamesPlayed", 0, false);
    BindIntRP(RoundsPlayed, "RoundsPlayed", 0, false);
    BindIntRP(WinsInARow, "WinsInARow", 0, false);
    BindIntRP(LosesInARow, "LosesInARow", 0, false);
    LevelIndicator = Level.Value();
    co_return;
}

} // namespace Twirlo::AppManagers

ENGINE_REGISTER_TYPE(Twirlo::AppManagers::MData, Engine::Behaviour)
