/*
 * Abandons the current round and launches another, first reloading the level under a cover when
 * the menu setting keeps a level loaded. Without that setting the launch follows at once. The
 * steps are strictly ordered: abandon, cover, load, wait for the coil, launch; only the uncovering
 * runs beside the launch.
 */
#include "game/app/operations/RestartLevelOperation.h"

#include "engine/async/Awaitables.h"
#include "engine/core/Handle.h"
#include "engine/core/TypeRegistration.h"
#include "framework/core/extensions/AsyncTaskExtension.h"
#include "framework/core/managers/ManagersContainer.h"
#include "framework/ecs/Entity.h"
#include "framework/ui/UIM.h"
#include "game/app/AppParameters.h"
#include "game/gameplay/components/CTwirlo.h"
#include "game/managers/MGame.h"
#include "game/managers/MWorld.h"

#include <functional>
#include <stdexcept>
#include <string>

namespace Twirlo::AppOperations {

using AppManagers::MGame;
using AppManagers::MWorld;
using Vantor::Core::Extensions::AsyncTaskExtension;
using Vantor::Core::ManagersCore::Managers;
using Vantor::Core::UI::UIM;

namespace {

// The name goes into the error text, so one check serves both managers. It is repeated after
// waits, as a handle may have emptied meanwhile.
template <class T>
T& Alive(const Engine::Handle<T>& manager, const char* name)
{
    if (!manager)
        throw std::runtime_error(std::string(name) + " is not resolved: the level cannot be restarted");
    return *manager;
}

/// Reloads the level shown behind the menu, under the cover, until the coil systems have taken its coil on
/// (they start its first step when the round starts).
Engine::AsyncTask<> ReloadUnderCover(Engine::Handle<MWorld> world)
{
    co_await UIM::Fade(MGame::LaunchFadeDuration);
    co_await Alive(world, "MWorld").LoadLevel();
    // The handle is captured by value and read anew on each check. No world or no coil counts as
    // done, so a level without a coil does not wait forever; a coil whose entity is still null
    // keeps waiting.
    const std::function<bool()> coilTakenOn = [world] {
        const Components::CTwirlo* coil = world ? world->Player.Value().Get() : nullptr;
        const Vantor::Core::ECS::Entity* entity = coil ? coil->Entity() : nullptr;
        return !coil || (entity && entity->EnabledComponents().contains(typeid(Components::CTwirlo)));
    };
    co_await Engine::WaitUntil(coilTakenOn);
    // Not awaited, so the round launches while the cover clears.
    AsyncTaskExtension::RunParallel(UIM::FadeOut(MGame::LaunchFadeOutDuration));
}

} // namespace

Engine::AsyncTask<> RestartLevelOperation::Run()
{
    const Engine::Handle<MGame> game = co_await Managers::ResolveAsync<MGame>();
    Alive(game, "MGame").AbandonRound();
    if (AppCore::AppParameters::LoadLevelInMenu())
        co_await ReloadUnderCover(co_await Managers::ResolveAsync<MWorld>());
    // The manager is checked again because the reload above may have taken many frames.
    co_await Alive(game, "MGame").LaunchRound();
}

} // namespace Twirlo::AppOperations

ENGINE_REGISTER_TYPE(Twirlo::AppOperations::RestartLevelOperation, Engine::Behaviour)
