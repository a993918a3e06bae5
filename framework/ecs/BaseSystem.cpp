/*
 * Carries a system from creation to destruction around one flag, _initialized, which gates the
 * three ticks. Creation collects tags and catalogues the system; an enabling launches an
 * asynchronous start-up that raises the flag when it succeeds, and a disabling cancels that
 * start-up through its token. Required systems are checked when start-up completes, and a missing
 * one is logged without stopping the system.
 */
#include "framework/ecs/BaseSystem.h"

#include "engine/async/Awaitables.h"
#include "engine/core/TypeRegistry.h"
#include "framework/ecs/SystemDeclarations.h"
#include "framework/ecs/SystemsContainer.h"

#include <algorithm>

namespace Vantor::Core::ECS {

void BaseSystem::OnCreate()
{
    const SystemDeclarations declarations = SystemDeclarations::Of(typeid(*this));
    for (const char* name : declarations.HiddenReactions)
        LogError("Prohibited method declared! System = " +
                 Engine::TypeRegistry::QualifiedNameOf(typeid(*this)) + "; methodName = " + name);
    _initialized = false;
    // A tag declared twice is kept once, at its first position.
    for (const std::string& tag : declarations.Tags)
        if (std::find(_tags.begin(), _tags.end(), tag) == _tags.end())
            _tags.push_back(tag);
    if (auto* container = SystemsContainer::Instance())
        container->AddSystemToCatalog(this, typeid(*this));
    FrameworkCreated();
}

void BaseSystem::OnEnable()
{
    FrameworkBeforeEnable();
    EnableFlow().Forget();
}

Engine::AsyncTask<> BaseSystem::EnableFlow()
{
    // A new source for each enabling, because OnDisable cancels and discards the previous one; a
    // token cancelled earlier cannot stop this start-up.
    _initializationCT.emplace();
    co_await Initialization(_initializationCT->Token());
    CheckDependentSystems();
}

Engine::AsyncTask<> BaseSystem::Initialization(Engine::CancellationToken token)
{
    _initialized = false;
    co_await OnSystemEnable();
    // OnSystemEnable is not given the token, so it runs on even after a disabling. The check then
    // throws, which leaves the flag false and also skips the dependency check in EnableFlow.
    token.ThrowIfCancellationRequested();
    _initialized = true;
}

Engine::AsyncTask<> BaseSystem::OnSystemEnable()
{
    co_return;
}

void BaseSystem::OnDisable()
{
    FrameworkBeforeDisable();
    if (_initializationCT)
    {
        _initializationCT->Cancel();
        _initializationCT->Dispose();
        _initializationCT.reset();
    }
    // Cleared before the concrete shut-down runs, so OnSystemDisable can no longer count on these
    // subscriptions. The _initialized flag is left as it is here; the next start-up lowers it.
    LifetimeDisposables.Clear();
    OnSystemDisable();
    FrameworkAfterDisable();
}

void BaseSystem::OnDestroy()
{
    // Tidying up only: during shut-down the container is gone and there is nothing to remove from.
    if (auto* container = SystemsContainer::Existing())
        container->RemoveSystemFromCatalog(typeid(*this));
}

void BaseSystem::OnTick()
{
    if (_initialized.Value())
        OnSystemUpdate();
}

void BaseSystem::OnPhysicsTick()
{
    if (_initialized.Value())
        OnSystemFixedUpdate();
}

void BaseSystem::OnLateTick()
{
    if (_initialized.Value())
        OnSystemLateUpdate();
}

void BaseSystem::CheckDependentSystems()
{
    auto* container = SystemsContainer::Instance();
    if (!container)
        return;
    for (const std::type_index& required : SystemDeclarations::Of(typeid(*this)).RequiredSystems)
        if (!container->CheckIfSystemEnabled(required))
            LogError("Missing required system! EntitySystem = " +
                     Engine::TypeRegistry::QualifiedNameOf(typeid(*this)) +
                     "; requiredSystem = " + Engine::TypeRegistry::QualifiedNameOf(required));
}

void BaseSystem::RegisterAutomatically()
{
    auto* container = SystemsContainer::Instance();
    if (!container)
        return;
    for (const Engine::TypeInfo* type : SystemDeclarations::AutomaticSystems())
    {
        // A system already placed in the scene has catalogued itself in its OnCreate, so this test
        // keeps a second copy from being added.
        if (container->CheckIfSystemCataloged(type->Type))
        {
            Engine::Log::Info("System " + type->QualifiedName + " is already registered.");
            continue;
        }
        container->GetSceneObject().AddBehaviour(type->CreateBehaviour());
    }
}

Engine::AsyncTask<> Systems::AllSystemsInitialization()
{
    // Without a container there is nothing to wait for, and the task completes at once.
    if (auto* container = SystemsContainer::Instance())
        co_await container->AllSystemsInitializationAwaiter();
}

} // namespace Vantor::Core::ECS
