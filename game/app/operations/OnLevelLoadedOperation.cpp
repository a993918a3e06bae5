#include "game/app/operations/OnLevelLoadedOperation.h"

#include "engine/async/Awaitables.h"
#include "engine/core/TypeRegistration.h"
#include "game/gameplay/geometry/LevelFloor.h"
#include "game/managers/MCamera.h"
#include "game/managers/MWorld.h"

namespace Twirlo::AppOperations {

using AppManagers::MCamera;
using AppManagers::MWorld;
using Components::CTwirlo;
using Vantor::Core::ManagersCore::Managers;

Engine::AsyncTask<> OnLevelLoadedOperation::Run()
{
    // Held as handles across the waits: either manager may go while the next one is awaited.
    const Engine::Handle<MCamera> camera = co_await Managers::ResolveAsync<MCamera>();
    const Engine::Handle<MWorld> world = co_await Managers::ResolveAsync<MWorld>();
    if (!camera || !world)
    {
        LogError(!camera ? "MCamera is not resolved" : "MWorld is not resolved");
        co_return;
    }
    const Engine::Handle<CTwirlo> player = co_await Engine::FirstValue(
        world->Player.AsStream().Where([](const Engine::Handle<CTwirlo>& coil) { return coil.IsAlive(); }));
    CTwirlo* coil = player.Get();
    if (!camera || !coil)
        co_return;
    if (!coil->CameraFocus)
        LogWarning("the coil '" + coil->Name() + "' has no CameraFocus: the camera does not follow it");
    camera->FollowFloorY = Geometry::LevelFloorY(); // a coil that falls off the level drops out of view
    camera->StartFollow(coil->CameraFocus, player); // a long burst does not carry the lead end out of sight
}

} // namespace Twirlo::AppOperations

ENGINE_REGISTER_TYPE(Twirlo::AppOperations::OnLevelLoadedOperation, Engine::Behaviour)
