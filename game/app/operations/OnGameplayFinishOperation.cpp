/*
 * Run does nothing but wait for Pause, so whoever awaits it goes on only after that delay.
 */
#include "game/app/operations/OnGameplayFinishOperation.h"

#include "engine/async/Awaitables.h"
#include "engine/core/TypeRegistration.h"

namespace Twirlo::AppOperations {

Engine::AsyncTask<> OnGameplayFinishOperation::Run()
{
    co_await Engine::Delay(Pause);
}

} // namespace Twirlo::AppOperations

ENGINE_REGISTER_TYPE(Twirlo::AppOperations::OnGameplayFinishOperation, Engine::Behaviour)
