// PreloadOperation: run by the start-up before the managers are awaited; there is nothing to preload, so it
// completes at once.
//
//   {"type": "Twirlo::AppOperations::PreloadOperation"}   (beside Vantor's Operations behaviour)
#pragma once

#include "framework/core/operations/OperationBase.h"

namespace Twirlo::AppOperations {

class PreloadOperation final : public Vantor::Core::OperationsCore::OperationBase<>
{
public:
    Engine::AsyncTask<> Run() override { co_return; }
};

} // namespace Twirlo::AppOperations
