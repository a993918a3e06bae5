// OpenMainMenuOperation: back to the main menu after a round (the round-end window's confirmation).
//
//   {"type": "Twirlo::AppOperations::OpenMainMenuOperation"}   (beside Vantor's Operations behaviour)
//
// With AppParameters::LoadLevelInMenu the menu shows a level behind it: if one is loaded
// (MWorld::LevelLoaded) the menu just opens; otherwise the screen is covered over 0.5 s, the level for the
// player's progress is loaded, and the menu opens while the cover clears over 0.5 s. Without it the level is
// unloaded and the menu opens. An error of the level load ends the run (reported to whoever awaits it).
#pragma once

#include "framework/core/operations/OperationBase.h"

namespace Twirlo::AppOperations {

class OpenMainMenuOperation final : public Vantor::Core::OperationsCore::OperationBase<>
{
public:
    /// Seconds of the cover's fade in and out around a level load.
    static constexpr float FadeDuration = 0.5f;

    Engine::AsyncTask<> Run() override;
};

} // namespace Twirlo::AppOperations
