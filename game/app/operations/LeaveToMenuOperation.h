// LeaveToMenuOperation: the pause panel's main menu: the round in progress is given up without a result and
// the main menu opens. The one way out of a round to the menu that is not a round's end.
//
//   {"type": "Twirlo::AppOperations::LeaveToMenuOperation"}   (beside Vantor's Operations behaviour)
//
// MGame::AbandonRound, then OpenMainMenuOperation (which unloads the level, or shows one behind the menu
// with AppParameters::LoadLevelInMenu). No Events::RoundFinished, no reward, no progress.
#pragma once

#include "framework/core/operations/OperationBase.h"

namespace Twirlo::AppOperations {

class LeaveToMenuOperation final : public Vantor::Core::OperationsCore::OperationBase<>
{
public:
    Engine::AsyncTask<> Run() override;
};

} // namespace Twirlo::AppOperations
