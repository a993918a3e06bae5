/*
 * Keeps two separate records: a map from class to manager handle, which lookups read, and a list
 * of run-time classes, which the start-up wait walks. Registering fills the map and then publishes
 * a numbered value, and that value is what wakes a coroutine suspended in ResolveAsync.
 * Cataloguing alone makes nothing resolvable; it only decides which classes
 * AllManagersRegistrationAwaiter waits for.
 */
#include "framework/core/managers/ManagersContainer.h"

#include "engine/async/Awaitables.h"
#include "engine/core/TypeRegistration.h"
#include "framework/core/managers/Manager.h"

#include <algorithm>
#include <stdexcept>

namespace Vantor::Core::ManagersCore {
namespace {
std::string FullName(std::type_index type)
{
    return Engine::TypeRegistry::QualifiedNameOf(type);
}
} // namespace

void ManagersContainer::Register(std::type_index type, Manager<void>* manager)
{
    if (!manager)
        throw std::invalid_argument("manager");
    // The handle of a destroyed manager reads as null, so a leftover entry does not block a
    // newcomer; the assignment below overwrites it.
    if (FindByKey(type))
    {
        Engine::Log::Error("[ManagersContainer]: Couldn't register manager " + FullName(type) + " -> " +
                           manager->GetSceneObject().Name() +
                           "! Another instance of this manager is already registered.");
        return;
    }
    _registeredManagers[type] = Engine::Handle<Manager<void>>(manager);
    // Published only after the map holds the entry: the filter in ResolveAsync looks the manager
    // up again and would drop this registration if the map were still without it.
    _newRegisteredManager = Registration{manager, ++_registrations};
}

void ManagersContainer::Unregister(std::type_index type, Manager<void>* manager)
{
    if (!manager)
        throw std::invalid_argument("manager");
    _registeredManagers.erase(type);
}

Manager<void>* ManagersContainer::FindByKey(std::type_index type) const
{
    const auto it = _registeredManagers.find(type);
    return it == _registeredManagers.end() ? nullptr : it->second.Get();
}

Manager<void>* ManagersContainer::Find(std::type_index type) const
{
    if (Manager<void>* underKey = FindByKey(type))
        return underKey;
    // A subclass of a manager class registers under that class but is catalogued under its own.
    for (const auto& [key, handle] : _registeredManagers)
        if (Manager<void>* m = handle.Get(); m && std::type_index(typeid(*m)) == type)
            return m;
    return nullptr;
}

Engine::AsyncTask<Manager<void>*> ManagersContainer::ResolveAsync(std::type_index managerType, float timeOut)
{
    if (Manager<void>* found = Find(managerType))
        co_return found;
    // The filter below tests Target first because Find also returns null for an absent manager:
    // with a default Registration, null would equal null and the wait would end with no manager.
    auto timeout = Engine::CancellationSource::WithTimeout(timeOut, Engine::TimeKind::Real);
    // A registration counts only while it stands: a manager that registered and was disabled since is not
    // handed out. Comparing with what stands also keeps a destroyed target's stale pointer from being read.
    auto registered = _newRegisteredManager.AsStream().Where(
        [this, managerType](const Registration& r) { return r.Target && Find(managerType) == r.Target; });
    Manager<void>* result = nullptr;
    bool timedOut = false;
    try
    {
        // Expiry arrives as OperationCanceled and leaves result null, so callers test the pointer
        // instead of catching.
        result = (co_await Engine::FirstValue(registered, timeout.Token())).Target;
    } catch (const Engine::OperationCanceled&)
    {
        timedOut = true;
    }
    timeout.Dispose();
    if (timedOut)
        Engine::Log::Error("[ManagersContainer]: Awaiting for " + FullName(managerType) +
                           " Manager timed out!");
    co_return result;
}

void ManagersContainer::AddManagerToCatalog(std::type_index managerType)
{
    if (std::find(_catalogedManagersTypes.begin(), _catalogedManagersTypes.end(), managerType) !=
        _catalogedManagersTypes.end())
    {
        Engine::Log::Error("[ManagersContainer]: Couldn't add " + FullName(managerType) +
                           " manager to catalog Another instance of this manager is already added.");
        return;
    }
    _catalogedManagersTypes.push_back(managerType);
}

void ManagersContainer::RemoveManagerFromCatalog(std::type_index managerType)
{
    // Removing a class that is not in the list does nothing.
    std::erase(_catalogedManagersTypes, managerType);
}

Engine::AsyncTask<> ManagersContainer::AllManagersRegistrationAwaiter()
{
    // A snapshot: managers catalogued while this walks are not waited for.
    const std::vector<std::type_index> types = _catalogedManagersTypes;
    // Each class gets its own full limit, so three managers that do not register can hold this up
    // for about 90 seconds. A time-out is only logged, and the walk goes on. Iterating the copy
    // also stays valid when the catalogue changes during an await.
    for (const std::type_index& type : types)
        co_await ResolveAsync(type, DEFAULT_TIMEOUT);
}

Engine::AsyncTask<> Managers::AllManagersRegistration()
{
    if (auto* c = ManagersContainer::Instance())
        co_await c->AllManagersRegistrationAwaiter();
}

} // namespace Vantor::Core::ManagersCore

ENGINE_REGISTER_TYPE(Vantor::Core::ManagersCore::ManagersContainer, Engine::Behaviour)
