/*
 * Gives up the round first and only then opens the menu, so the level is not unloaded or replaced
 * under a round still in play.
 */
#include "game/app/operations/LeaveToMenuOperation.h"

#include "engine/core/Handle.h"
#include "engine/core/TypeRegistration.h"
#include "framework/core/managers/ManagersContainer.h"
#include "framework/core/operations/Operations.h"
#include "game/app/operations/OpenMainMenuOperation.h"
#include "game/managers/MGame.h"

#include <stdexcept>

namespace Twirlo::AppOperations {

using Vantor::Core::ManagersCore::Managers;
using Vantor::Core::OperationsCore::Operations;

Engine::AsyncTask<> LeaveToMenuOperation::Run()
{
    const Engine::Handle<AppManagers::MGame> game = co_await Managers::ResolveAsync<AppManagers::MGame>();
    // Thrown, not logged, so whoever awaits the run learns that the round was not left and no menu
    // opened.
    if (!game)
        throw std::runtime_error("MGame is not resolved: the round cannot be left");
    game->AbandonRound();
    co_await Operations::Run<OpenMainMenuOperation>();
}

} // namespace Twirlo::AppOperations

ENGINE_REGISTER_TYPE(Twirlo::AppOperations::LeaveToMenuOperation, Engine::Behaviour)
