// OnLevelLoadedOperation: after a level has loaded, the camera follows the coil.
//
//   {"type": "Twirlo::AppOperations::OnLevelLoadedOperation"}   (beside Vantor's Operations behaviour)
//
// Run() resolves MCamera and MWorld, waits until MWorld::Player holds a living coil (at once if it does
// already; without limit otherwise, so a level without a coil leaves the camera where it is) and starts
// the camera's follow of the coil's CameraFocus. A missing manager is logged and the run completes.
#pragma once

#include "framework/core/operations/OperationBase.h"

namespace Twirlo::AppOperations {

class OnLevelLoadedOperation final : public Vantor::Core::OperationsCore::OperationBase<>
{
public:
    Engine::AsyncTask<> Run() override;
};

} // namespace Twirlo::AppOperations
