// OnGameplayStartOperation: run by the round flow when a round is launched, before the win and lose
// conditions are armed; completes at once.
//
//   {"type": "Twirlo::AppOperations::OnGameplayStartOperation"}   (beside Vantor's Operations behaviour)
#pragma once

#include "framework/core/operations/OperationBase.h"

namespace Twirlo::AppOperations {

class OnGameplayStartOperation final : public Vantor::Core::OperationsCore::OperationBase<>
{
public:
    Engine::AsyncTask<> Run() override { co_return; }
};

} // namespace Twirlo::AppOperations
