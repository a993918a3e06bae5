// Entity: the behaviour that makes a scene object an entity of the ECS layer.
//
// An entity collects the components on its own scene object and keeps the set of classes of those that
// were enabled at its last registration update. Components flag the entity when their enabled state may
// have changed; the entity rebuilds the set and announces it once per frame, in its late tick, so systems
// see at most one change per entity per frame.
#pragma once

#include "engine/core/Behaviour.h"
#include "engine/core/Handle.h"
#include "framework/ecs/TypeSet.h"

#include <typeindex>
#include <utility>
#include <vector>

namespace Vantor::Core::ECS {

template <class T>
class EntityComponent;
class EntitiesContainer;

class Entity final : public Engine::Behaviour
{
public:
    /// Set by components when their enabled state may have changed; consumed in the late tick.
    bool NeedToUpdateRegistration = false;

    /// The entity's component of exactly class T, or nullptr.
    template <class T>
    T* EComponent() const
    {
        return static_cast<T*>(FindComponent(typeid(T)));
    }
    /// The existing component of class T, or a new one attached to the scene object (created and enabled at
    /// once).
    template <class T>
    T* AddEComponent()
    {
        if (T* existing = EComponent<T>())
            return existing;
        T& added = GetSceneObject().template AddBehaviour<T>();
        AddComponent(typeid(T), &added);
        return &added;
    }
    /// Enables the component of class T; nothing if the entity has none.
    template <class T>
    void EnableComponent()
    {
        if (auto* c = FindComponent(typeid(T)))
            c->SetEnabled(true);
    }
    /// Disables the component of class T; nothing if the entity has none.
    template <class T>
    void DisableComponent()
    {
        if (auto* c = FindComponent(typeid(T)))
            c->SetEnabled(false);
    }

    /// Rebuilds the enabled set and announces it (nothing while the scene object is inactive itself).
    void UpdateRegistration();
    /// The classes of the components enabled at the last registration update.
    const TypeSet& EnabledComponents() const noexcept { return _enabledComponents; }

    bool IsRegistered() const noexcept { return _registered; }

protected:
    void OnCreate() override;
    void OnEnable() override;
    void OnDisable() override;
    void OnLateTick() override;

private:
    friend class EntitiesContainer;
    Engine::Behaviour* FindComponent(std::type_index type) const;
    void AddComponent(std::type_index type, Engine::Behaviour* component);

    Engine::Handle<EntitiesContainer> _entitiesContainer; // empty once the container is gone (shut-down)
    std::vector<std::pair<std::type_index, Engine::Handle<Engine::Behaviour>>> _allComponents;
    TypeSet _enabledComponents;
    bool _registered = false;
};

} // namespace Vantor::Core::ECS
