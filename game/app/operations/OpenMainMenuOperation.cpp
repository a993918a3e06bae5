/*
 * Picks one of three ways to the menu, depending on whether a level belongs behind it and whether
 * one is already loaded. Only the way that loads a level covers the screen.
 */
#include "game/app/operations/OpenMainMenuOperation.h"

#include "engine/core/Handle.h"
#include "engine/core/TypeRegistration.h"
#include "framework/core/managers/ManagersContainer.h"
#include "framework/ui/UIM.h"
#include "game/app/AppParameters.h"
#include "game/managers/MWorld.h"
#include "game/ui/UIWMain.h"

#include <stdexcept>

namespace Twirlo::AppOperations {

using AppManagers::MWorld;
using Vantor::Core::ManagersCore::Managers;
using Vantor::Core::UI::UIM;

namespace {

/// The world manager, which must outlive the operation's waits.
MWorld& Alive(const Engine::Handle<MWorld>& world)
{
    // Called again after a wait, because a handle that was good before the fade may be empty after
    // it.
    if (!world)
        throw std::runtime_error("MWorld is not resolved: the main menu cannot be opened");
    return *world;
}

} // namespace

Engine::AsyncTask<> OpenMainMenuOperation::Run()
{
    const Engine::Handle<MWorld> world = co_await Managers::ResolveAsync<MWorld>();
    if (!AppCore::AppParameters::LoadLevelInMenu())
    {
        co_await Alive(world).UnloadLevel();
        co_await UIM::OpenWindow<UI::UIWMain>();
        co_return;
    }
    if (Alive(world).LevelLoaded.Value())
    {
        co_await UIM::OpenWindow<UI::UIWMain>();
        co_return;
    }
    co_await UIM::Fade(FadeDuration);
    co_await Alive(world).LoadLevel();
    // Both tasks are made before either is awaited, so the opening and the fade overlap; awaiting
    // both keeps the run from completing until each has finished.
    Engine::AsyncTask<> open = UIM::OpenWindow<UI::UIWMain>();
    Engine::AsyncTask<> uncover = UIM::FadeOut(FadeDuration);
    co_await open;
    co_await uncover;
}

} // namespace Twirlo::AppOperations

ENGINE_REGISTER_TYPE(Twirlo::AppOperations::OpenMainMenuOperation, Engine::Behaviour)
