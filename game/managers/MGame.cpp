#include "game/managers/MGame.h"

#include "engine/core/TypeRegistration.h"
#include "framework/core/managers/ManagersContainer.h"
#include "game/managers/MConfig.h"
#include "game/managers/MData.h"
#include "game/managers/MWorld.h"

namespace Twirlo::AppManagers {

using Vantor::Core::ManagersCore::Managers;

Engine::AsyncTask<> MGame::ManagerInitialization()
{
    _mWorld = co_await Managers::ResolveAsync<MWorld>();
    _data = co_await Managers::ResolveAsync<MData>();
    _config = co_await Managers::ResolveAsync<MConfig>();
}

} // namespace Twirlo::AppManagers

ENGINE_REGISTER_TYPE(Twirlo::AppManagers::MGame, Engine::Behaviour)
