// Managers: the long-lived services of the game, found by class through the registry.
//
// Manager<> is the common base under which managers are stored; Manager<T> (T the concrete class, as in
// `class MGame : public Manager<MGame>`) runs the life every manager follows:
//   created   → catalogued in ManagersContainer
//   enabled   → ManagerInitialization() runs (asynchronously), then the manager registers and is resolvable;
//               a start-up that a disabling overtakes never registers, even if the manager is enabled again
//   disabled  → unregistered, LifetimeDisposables cleared, OnManagerDisable()
//   destroyed → removed from the catalogue
// Concrete managers override only ManagerInitialization() and OnManagerDisable(): the engine reactions are
// final here, so declaring one is a compile error; a same-named method that merely hides one is reported
// at construction as "Prohibited method declared!".
#pragma once

#include "engine/async/AsyncTask.h"
#include "engine/reactive/SubscriptionBag.h"
#include "framework/base/MBWithLog.h"
#include "framework/core/utilities/ProhibitedMethods.h"

#include <cstdint>

namespace Vantor::Core::ManagersCore {

template <class T = void>
class Manager;

/// The common base of all managers. Its four lifecycle slots do nothing; Manager<T> fills them.
template <>
class Manager<void> : public Utilities::MBWithLog
{
protected:
    void OnCreate() override {}
    void OnEnable() override {}
    void OnDisable() override {}
    void OnDestroy() override {}
};

template <class T>
class Manager : public Manager<void>
{
public:
    /// Subscriptions that live while the manager is enabled; cleared when it is disabled.
    Engine::SubscriptionBag LifetimeDisposables;

    /// Registers now, before start-up has finished (for a manager others must reach early).
    void ForceRegistration();
    /// Gives up: the manager will not become resolvable; its lifetime bag is cleared.
    void AbortRegistration();

protected:
    Manager();

    /// The concrete manager's asynchronous start-up. Default: completes at once.
    virtual Engine::AsyncTask<> ManagerInitialization();
    /// The concrete manager's shut-down. Default: nothing.
    virtual void OnManagerDisable() {}

    void OnCreate() final;
    void OnEnable() final;
    void OnFirstFrame() final {}
    void OnDisable() final;
    void OnDestroy() final;

private:
    /// Reports methods of T that hide one of the engine's lifecycle reactions.
    void CheckForIncorrectMethods() const;
    Engine::AsyncTask<> EnableFlow();

    bool _skipRegistrationOnEnable = false;
    /// Bumped by every enabling and disabling; a start-up registers only if it is unchanged since it began.
    std::uint64_t _startUpSerial = 0;
};

} // namespace Vantor::Core::ManagersCore

#include "framework/core/managers/ManagersContainer.h"

namespace Vantor::Core::ManagersCore {

template <class T>
Manager<T>::Manager()
{
    CheckForIncorrectMethods();
}

template <class T>
void Manager<T>::CheckForIncorrectMethods() const
{
    for (const char* name : VANTOR_HIDDEN_LIFECYCLE_REACTIONS(T, Manager<T>))
        Engine::Log::Error("[Manager]: Prohibited method declared! Manager = " +
                           Engine::TypeRegistry::QualifiedNameOf(typeid(T)) + "; methodName = " + name);
}

template <class T>
Engine::AsyncTask<> Manager<T>::ManagerInitialization()
{
    co_return;
}

template <class T>
void Manager<T>::OnCreate()
{
    if (auto* container = ManagersContainer::Instance())
        container->AddManagerToCatalog(typeid(*this));
}

template <class T>
void Manager<T>::OnEnable()
{
    EnableFlow().Forget();
}

template <class T>
Engine::AsyncTask<> Manager<T>::EnableFlow()
{
    const std::uint64_t enabling = ++_startUpSerial;
    _skipRegistrationOnEnable = false;
    co_await ManagerInitialization();
    // A start-up outlived by a disabling (or a later enabling, with a start-up of its own) must not register:
    // the manager is resolvable only from the end of the current enabling's start-up to its disabling.
    if (enabling != _startUpSerial || _skipRegistrationOnEnable)
        co_return;
    if (auto* container = ManagersContainer::Instance())
        container->template RegisterManager<T>(static_cast<T*>(this));
}

template <class T>
void Manager<T>::OnDisable()
{
    ++_startUpSerial; // ends the say of a start-up still running
    // Tidying up only: during shut-down the container is gone and there is nothing to unregister from.
    if (auto* container = ManagersContainer::Existing())
        container->template UnregisterManager<T>(static_cast<T*>(this));
    LifetimeDisposables.Clear();
    OnManagerDisable();
}

template <class T>
void Manager<T>::OnDestroy()
{
    if (auto* container = ManagersContainer::Existing())
        container->RemoveManagerFromCatalog(typeid(*this));
}

template <class T>
void Manager<T>::ForceRegistration()
{
    _skipRegistrationOnEnable = true;
    auto* container = ManagersContainer::Instance();
    if (!container)
        return;
    if (container->template Resolve<T>())
    {
        Engine::Log::Info("[Manager]: Manager " + Engine::TypeRegistry::QualifiedNameOf(typeid(T)) +
                          " is already registered.");
        return;
    }
    container->template RegisterManager<T>(static_cast<T*>(this));
}

template <class T>
void Manager<T>::AbortRegistration()
{
    _skipRegistrationOnEnable = true;
    LifetimeDisposables.Clear();
    if (auto* container = ManagersContainer::Instance())
        container->template UnregisterManager<T>(static_cast<T*>(this));
}

} // namespace Vantor::Core::ManagersCore
