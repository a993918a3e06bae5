// OnGameplayFinishOperation: run by the round flow when a round has ended, before it announces the result;
// a pause of 0.5 s of game time between the winning or losing moment and the round-end screen.
//
//   {"type": "Twirlo::AppOperations::OnGameplayFinishOperation"}   (beside Vantor's Operations behaviour)
#pragma once

#include "framework/core/operations/OperationBase.h"

namespace Twirlo::AppOperations {

class OnGameplayFinishOperation final : public Vantor::Core::OperationsCore::OperationBase<>
{
public:
    static constexpr double Pause = 0.5;

    Engine::AsyncTask<> Run() override;
};

} // namespace Twirlo::AppOperations
