// Systems: behaviours holding the game logic for every entity whose enabled components match a filter.
//
// BaseSystem gives each system an asynchronous start-up (OnSystemEnable, typically waiting for managers),
// and per-frame, physics-step and late ticks (OnSystemUpdate, OnSystemFixedUpdate, OnSystemLateUpdate)
// that run only once the system is initialised. Concrete systems override only those and, for entity
// systems, OnEntityRegistered / OnEntityUnregistered and the additional-component lists; the engine
// reactions are final here. Declarations (automatic creation, component filters, tags, required systems)
// are given with VANTOR_REGISTER_SYSTEM (SystemDeclarations.h).
#pragma once

#include "engine/async/AsyncTask.h"
#include "engine/async/Cancellation.h"
#include "engine/reactive/ObservableValue.h"
#include "engine/reactive/SubscriptionBag.h"
#include "framework/base/MBWithLog.h"
#include "framework/core/utilities/ProhibitedMethods.h"

#include <optional>
#include <string>
#include <vector>

namespace Vantor::Core::ECS {

class BaseSystem : public Utilities::MBSystemWithLog
{
public:
    /// Subscriptions that live while the system is enabled.
    Engine::SubscriptionBag LifetimeDisposables;

    const std::vector<std::string>& Tags() const noexcept { return _tags; }
    /// True while the system has finished its start-up (it turns false when the next start-up begins).
    const Engine::ObservableValue<bool>& Initialized() const noexcept { return _initialized; }

    /// Creates every system class declared for automatic creation on the SystemsContainer's object.
    /// The engine runs it once per application run, right after the first scene has loaded.
    static void RegisterAutomatically();

    /// The engine reactions T hides with methods of its own (found at compile time).
    template <class T>
    static std::vector<const char*> HiddenReactionsOf()
    {
        return VANTOR_HIDDEN_REACTIONS(T, BaseSystem);
    }

protected:
    BaseSystem() = default;

    /// The start-up: OnSystemEnable, then initialised unless cancelled meanwhile.
    virtual Engine::AsyncTask<> Initialization(Engine::CancellationToken token);

    virtual Engine::AsyncTask<> OnSystemEnable(); ///< the concrete system's start-up
    virtual void OnSystemDisable() {}             ///< the concrete system's shut-down
    virtual void OnSystemUpdate() {}              ///< per-frame work, once initialised
    virtual void OnSystemFixedUpdate() {}         ///< physics-step work, once initialised
    virtual void OnSystemLateUpdate() {}          ///< late-tick work, once initialised

    // Framework slots for the entity-system layers; concrete systems leave them alone.
    virtual void FrameworkCreated() {}
    virtual void FrameworkBeforeEnable() {}
    virtual void FrameworkBeforeDisable() {}
    virtual void FrameworkAfterDisable() {}

    void OnCreate() final;
    void OnFirstFrame() final { CheckDependentSystems(); }
    void OnEnable() final;
    void OnDisable() final;
    void OnDestroy() final;
    void OnTick() final;
    void OnPhysicsTick() final;
    void OnLateTick() final;

    Engine::ObservableValue<bool> _initialized{false};

private:
    Engine::AsyncTask<> EnableFlow();
    void CheckDependentSystems();

    std::vector<std::string> _tags;
    std::optional<Engine::CancellationSource> _initializationCT;
};

/// Waits for every catalogued system to be initialised (see SystemsContainer).
struct Systems
{
    static Engine::AsyncTask<> AllSystemsInitialization();
};

} // namespace Vantor::Core::ECS
