/*
 * Gathers the components found on a scene object, tracks which of them are enabled, and keeps the
 * container's list of live entities with its announcements. Enabling an entity adds it to that
 * list and disabling takes it out. The enabled set is rebuilt only in UpdateRegistration, normally
 * from the late tick, so the arrival announcement goes out with the set of the last rebuild, which
 * is still empty if there has been none.
 */
#include "framework/ecs/Entity.h"

#include "engine/core/TypeRegistration.h"
#include "framework/ecs/EntitiesContainer.h"
#include "framework/ecs/EntityComponent.h"

namespace Vantor::Core::ECS {

void Entity::OnCreate()
{
    std::vector<EntityComponent<void>*> components;
    GetSceneObject().GetBehaviours(components);
    // Applied to the object, typeid gives the concrete class, the same key that EComponent<T>
    // looks up with typeid(T).
    for (EntityComponent<void>* c : components)
        AddComponent(typeid(*c), c);
    _entitiesContainer = EntitiesContainer::Instance();
}

void Entity::OnEnable()
{
    if (EntitiesContainer* container = _entitiesContainer.Get())
        container->RegisterEntity(*this);
}

void Entity::OnDisable()
{
    if (EntitiesContainer* container = _entitiesContainer.Get())
        container->UnregisterEntity(*this);
}

void Entity::OnLateTick()
{
    if (!NeedToUpdateRegistration)
        return;
    // Cleared before the update: a handler that enables or disables a component during the
    // announcement raises the flag again, and that request must last until the next late tick.
    NeedToUpdateRegistration = false;
    UpdateRegistration();
}

void Entity::UpdateRegistration()
{
    if (!GetSceneObject().ActiveSelf())
        return;
    _enabledComponents.clear();
    for (const auto& [type, component] : _allComponents)
        if (const Engine::Behaviour* c = component.Get(); c && c->Enabled())
            _enabledComponents.insert(type);
    if (EntitiesContainer* container = _entitiesContainer.Get())
        container->UpdateEntityRegistration(*this);
}

Engine::Behaviour* Entity::FindComponent(std::type_index type) const
{
    // The class must match exactly, so asking for a base class finds nothing. The entry of a
    // destroyed component gives nullptr, which lets AddEComponent attach a new one and
    // AddComponent refill the entry.
    for (const auto& [t, component] : _allComponents)
        if (t == type)
            return component.Get();
    return nullptr;
}

void Entity::AddComponent(std::type_index type, Engine::Behaviour* component)
{
    for (auto& [t, existing] : _allComponents)
    {
        if (t == type)
        {
            // One component per class: a second one of the same class stays out of the entity.
            if (!existing)
                existing = component;
            return;
        }
    }
    _allComponents.emplace_back(type, Engine::Handle<Engine::Behaviour>(component));
    // Room for every component enabled at once: an entity that first registers in a round (a spare link
    // of the coil taken into play) builds its set without allocating.
    _enabledComponents.reserve(_allComponents.size());
}

// --- EntitiesContainer ---

void EntitiesContainer::RegisterEntity(Entity& e)
{
    if (e._registered)
        return;
    // Flag and list both change before the announcement, so handlers already see the entity as
    // registered.
    e._registered = true;
    _registeredEntities.push_back(&e);
    EntityRegistered.Fire(&e);
}

void EntitiesContainer::UnregisterEntity(Entity& e)
{
    if (!e._registered)
        return;
    e._registered = false;
    std::erase(_registeredEntities, &e);
    EntityUnregistered.Fire(&e);
}

void EntitiesContainer::UpdateEntityRegistration(Entity& e)
{
    if (e._registered)
        EntityRegistrationUpdated.Fire(&e);
}

std::vector<Entity*> EntitiesContainer::GetAllEntitiesWithComponent(std::type_index componentType) const
{
    std::vector<Entity*> out;
    for (Entity* e : _registeredEntities)
        if (e->EnabledComponents().contains(componentType))
            out.push_back(e);
    return out;
}

} // namespace Vantor::Core::ECS

ENGINE_REGISTER_TYPE(Vantor::Core::ECS::Entity, Engine::Behaviour)
ENGINE_REGISTER_TYPE(Vantor::Core::ECS::EntitiesContainer, Engine::Behaviour)
