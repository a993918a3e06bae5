// ManagersContainer and Managers: the registry through which any code finds a manager by its class.
//
// A manager is catalogued when created and registered once its start-up has finished; Resolve<T>() finds a
// registered manager at once, ResolveAsync<T>() waits up to 30 seconds for it to register (then logs a
// time-out and yields nullptr). AllManagersRegistration() waits until every catalogued manager has
// registered or timed out, one after another in catalogue order.
#pragma once

#include "engine/async/AsyncTask.h"
#include "engine/core/Handle.h"
#include "engine/reactive/ObservableValue.h"
#include "framework/core/utilities/Singleton.h"

#include <cstdint>
#include <typeindex>
#include <unordered_map>
#include <vector>

namespace Vantor::Core::ManagersCore {

template <class T>
class Manager;

class ManagersContainer final : public Utilities::Singleton<ManagersContainer>
{
public:
    static constexpr float DEFAULT_TIMEOUT = 30.0f;

    /// Adds `manager` under the key T. A second manager of the same class is refused with an error.
    template <class T>
    void RegisterManager(T* manager)
    {
        Register(typeid(T), manager);
    }
    /// Removes the entry under the key T, whichever instance it holds.
    template <class T>
    void UnregisterManager(T* manager)
    {
        Unregister(typeid(T), manager);
    }
    /// The registered manager of class T (registered under T, or of run-time class T), or nullptr; never
    /// waits, never logs.
    template <class T>
    T* Resolve() const
    {
        return static_cast<T*>(Find(typeid(T)));
    }
    /// The manager of class T (as Resolve<T> finds it), waiting up to `timeOut` seconds (real time) for it to
    /// register.
    template <class T>
    Engine::AsyncTask<T*> ResolveAsync(float timeOut)
    {
        Manager<void>* m = co_await ResolveAsync(typeid(T), timeOut);
        co_return static_cast<T*>(m);
    }
    /// The same by a run-time type.
    Engine::AsyncTask<Manager<void>*> ResolveAsync(std::type_index managerType, float timeOut);

    void AddManagerToCatalog(std::type_index managerType);
    void RemoveManagerFromCatalog(std::type_index managerType);
    const std::vector<std::type_index>& CatalogedManagerTypes() const noexcept
    {
        return _catalogedManagersTypes;
    }

    /// Completes when every catalogued manager has registered or timed out.
    Engine::AsyncTask<> AllManagersRegistrationAwaiter();

private:
    /// One registration; the serial makes every registration a new value, also a repeated one.
    struct Registration
    {
        Manager<void>* Target = nullptr;
        std::uint64_t Serial = 0;
        bool operator==(const Registration&) const = default;
    };

    void Register(std::type_index type, Manager<void>* manager);
    void Unregister(std::type_index type, Manager<void>* manager);
    /// The manager registered under `type`, else the registered one whose run-time class is `type`.
    Manager<void>* Find(std::type_index type) const;
    Manager<void>* FindByKey(std::type_index type) const;

    std::unordered_map<std::type_index, Engine::Handle<Manager<void>>> _registeredManagers;
    Engine::ObservableValue<Registration> _newRegisteredManager;
    std::vector<std::type_index> _catalogedManagersTypes;
    std::uint64_t _registrations = 0;
};

/// The registry's operations from anywhere.
struct Managers
{
    template <class T>
    static T* Resolve()
    {
        auto* c = ManagersContainer::Instance();
        return c ? c->template Resolve<T>() : nullptr;
    }
    template <class T>
    static Engine::AsyncTask<T*> ResolveAsync()
    {
        auto* c = ManagersContainer::Instance();
        if (!c)
            co_return nullptr;
        co_return co_await c->template ResolveAsync<T>(ManagersContainer::DEFAULT_TIMEOUT);
    }
    static Engine::AsyncTask<> AllManagersRegistration();
};

} // namespace Vantor::Core::ManagersCore
