// SystemsContainer: the live systems by class, switching them by tag, and waiting for their start-ups.
#pragma once

#include "engine/async/AsyncTask.h"
#include "engine/core/Handle.h"
#include "framework/core/utilities/Singleton.h"

#include <optional>
#include <string>
#include <typeindex>
#include <utility>
#include <vector>

namespace Vantor::Core::ECS {

class BaseSystem;

class SystemsContainer final : public Utilities::Singleton<SystemsContainer>
{
public:
    /// Catalogues `system` under `systemType`; a second system of a class is refused with an error.
    void AddSystemToCatalog(BaseSystem* system, std::type_index systemType);
    void RemoveSystemFromCatalog(std::type_index systemType);
    bool CheckIfSystemCataloged(std::type_index systemType) const;
    /// Catalogued and its behaviour enabled.
    bool CheckIfSystemEnabled(std::type_index systemType) const;
    BaseSystem* Find(std::type_index systemType) const;

    void EnableSystemsWithTag(const std::string& tag);
    void DisableSystemsWithTag(const std::string& tag);
    void EnableAllRegisteredSystems();
    void DisableAllRegisteredSystems();

    /// Completes once the system of class T is initialised (an uncatalogued class logs and completes).
    template <class T>
    Engine::AsyncTask<> SystemInitializationAwaiter()
    {
        return SystemInitializationAwaiter(typeid(T));
    }
    Engine::AsyncTask<> SystemInitializationAwaiter(std::type_index systemType);
    Engine::AsyncTask<> SystemsWithTagInitializationAwaiter(std::string tag);
    /// Completes once every catalogued system is initialised; no time-out.
    Engine::AsyncTask<> AllSystemsInitializationAwaiter();

    /// The catalogued systems in cataloguing order (empty entries are skipped by every operation).
    std::vector<BaseSystem*> Catalog() const;

private:
    std::vector<BaseSystem*> WithTag(const std::optional<std::string>& tag) const;
    Engine::AsyncTask<> AwaitInitialized(std::optional<std::string> tag);

    std::vector<std::pair<std::type_index, Engine::Handle<BaseSystem>>> _systemsCatalog;
};

} // namespace Vantor::Core::ECS
