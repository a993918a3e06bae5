// EntitiesContainer: the live entities, and the channels that announce their arrival, change and departure.
#pragma once

#include "engine/reactive/EventChannel.h"
#include "framework/core/utilities/Singleton.h"

#include <typeindex>
#include <vector>

namespace Vantor::Core::ECS {

class Entity;

class EntitiesContainer final : public Utilities::Singleton<EntitiesContainer>
{
public:
    Engine::EventChannel<Entity*> EntityRegistered;          ///< an entity was added
    Engine::EventChannel<Entity*> EntityRegistrationUpdated; ///< a registered entity rebuilt its enabled set
    Engine::EventChannel<Entity*> EntityUnregistered;        ///< an entity was removed

    /// Adds `e` and fires EntityRegistered; nothing if it is registered already.
    void RegisterEntity(Entity& e);
    /// Removes `e` and fires EntityUnregistered; nothing if it is not registered.
    void UnregisterEntity(Entity& e);
    /// Fires EntityRegistrationUpdated if `e` is registered.
    void UpdateEntityRegistration(Entity& e);

    /// The registered entities, in the order they registered.
    const std::vector<Entity*>& RegisteredEntities() const noexcept { return _registeredEntities; }
    /// A new list of the registered entities whose enabled components include `componentType`.
    std::vector<Entity*> GetAllEntitiesWithComponent(std::type_index componentType) const;

private:
    std::vector<Entity*> _registeredEntities;
};

} // namespace Vantor::Core::ECS
