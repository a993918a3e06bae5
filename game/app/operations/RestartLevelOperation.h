// RestartLevelOperation: the pause panel's restart: the round in progress is given up without a result and
// the level of the player's progress is played again from its start.
//
//   {"type": "Twirlo::AppOperations::RestartLevelOperation"}   (beside Vantor's Operations behaviour)
//
// MGame::AbandonRound, then MGame::LaunchRound, which covers the screen, loads the level afresh and starts
// the round. With AppParameters::LoadLevelInMenu a launch plays the level already shown, so the operation
// reloads it itself first: the screen is covered over 0.5 s, the level is loaded, and the cover clears over
// 1 s while the round starts. An error of the level load ends the run (reported to whoever awaits it).
#pragma once

#include "framework/core/operations/OperationBase.h"

namespace Twirlo::AppOperations {

class RestartLevelOperation final : public Vantor::Core::OperationsCore::OperationBase<>
{
public:
    Engine::AsyncTask<> Run() override;
};

} // namespace Twirlo::AppOperations
