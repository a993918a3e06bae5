/*
 * Runs start-up as one coroutine in which each awaited step finishes before the next begins.
 * Managers are registered before the systems are initialised and before MWorld or MConfig is
 * resolved. AppInitialized is set once the optional level is loaded but before the menu opens, so
 * the loading screen's fade can overlap the menu's opening.
 */
#include "game/app/AppCore.h"

#include "engine/core/Handle.h"
#include "engine/core/Log.h"
#include "engine/core/Time.h"
#include "engine/core/TypeRegistration.h"
#include "engine/debug/DebugPanel.h"
#include "engine/platform/Platform.h"
#include "framework/core/managers/ManagersContainer.h"
#include "framework/core/operations/Operations.h"
#include "framework/ecs/BaseSystem.h"
#include "framework/ui/UIM.h"
#include "game/app/AppParameters.h"
#include "game/app/DevPanel.h"
#include "game/app/operations/PreloadOperation.h"
#include "game/managers/MConfig.h"
#include "game/managers/MWorld.h"
#include "game/ui/UIWMain.h"

namespace Twirlo::AppCore {

using AppManagers::MConfig;
using AppManagers::MWorld;
using Vantor::Core::ECS::Systems;
using Vantor::Core::ManagersCore::Managers;
using Vantor::Core::OperationsCore::Operations;
using Vantor::Core::UI::UIM;

void AppCore::SetAppParameters()
{
    Engine::Time::SetTargetFrameRate(TargetFrameRate);
    if (Engine::Platform::IsDevelopmentBuild())
        return;
    Engine::Platform::SetMultiTouchEnabled(false);
    Engine::Log::SetEnabled(false);
}

Engine::AsyncTask<> AppCore::StartUp()
{
    SetAppParameters();
    co_await Operations::Run<AppOperations::PreloadOperation>();
    co_await Managers::AllManagersRegistration();
    co_await Systems::AllSystemsInitialization();
    if (AppParameters::LoadLevelInMenu())
    {
        const Engine::Handle<MWorld> world = co_await Managers::ResolveAsync<MWorld>();
        if (!world)
            throw std::runtime_error("MWorld is not resolved: the level behind the menu cannot be loaded");
        co_await world->LoadLevel();
    }
    AppInitialized = true;

    const Engine::Handle<MConfig> config = co_await Managers::ResolveAsync<MConfig>();
    // Unlike a missing MWorld when a level is wanted, a missing config does not stop start-up: the
    // panel is skipped and the menu still opens.
    if (config && (config->Dev()->EnableDevPanel || Engine::DebugPanel::ForcedOn()))
        StartDevPanel();

    co_await UIM::OpenWindow<UI::UIWMain>();
    co_await UIM::FadeOut(MenuFadeOutDuration);
    // Set after the fade has been awaited, so the cover does not change colour while it is still
    // clearing.
    UIM::SetFadeColor({0.0f, 0.0f, 0.0f, 1.0f});
}

} // namespace Twirlo::AppCore

ENGINE_REGISTER_TYPE(Twirlo::AppCore::AppCore, Engine::Behaviour)
