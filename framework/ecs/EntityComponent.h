// EntityComponent: data and editor references of an entity, acted on by systems.
//
// Concrete components derive from EntityComponent<T> (T the class itself) and override only
// OnComponentCreation, OnComponentEnable and OnComponentDisable: the engine reactions and ticks are final
// here. A component finds or attaches the Entity on its scene object on its first frame, and flags it
// whenever its enabled state changes, so the change reaches the systems in that frame's late tick.
#pragma once

#include "engine/reactive/SubscriptionBag.h"
#include "framework/base/MBWithLog.h"
#include "framework/core/utilities/ProhibitedMethods.h"
#include "framework/ecs/EntitiesContainer.h"
#include "framework/ecs/Entity.h"

#include <vector>

namespace Vantor::Core::ECS {

template <class T = void>
class EntityComponent;

template <>
class EntityComponent<void> : public Utilities::MBWithLog
{
public:
    /// Subscriptions that live while the component is enabled; cleared when it is disabled.
    Engine::SubscriptionBag LifetimeDisposables;

    void Enable() { SetEnabled(true); }   ///< enables the component if it is not
    void Disable() { SetEnabled(false); } ///< disables the component if it is enabled
    /// The entity on the same scene object (set on the component's first frame), or nullptr.
    class Entity* Entity() const noexcept { return _parentEntity.Get(); }

protected:
    Engine::Handle<class Entity> _parentEntity;
};

template <class T>
class EntityComponent : public EntityComponent<void>
{
public:
    /// Every registered entity whose enabled components include T.
    static std::vector<class Entity*> GetAllEntities()
    {
        auto* container = EntitiesContainer::Instance();
        return container ? container->GetAllEntitiesWithComponent(typeid(T)) : std::vector<class Entity*>{};
    }

protected:
    EntityComponent() { CheckForIncorrectMethods(); }

    virtual void OnComponentCreation() {} ///< when the component is created
    virtual void OnComponentEnable() {}   ///< when the component is enabled
    virtual void OnComponentDisable() {}  ///< when the component is disabled

    void OnCreate() final { OnComponentCreation(); }
    void OnEnable() final
    {
        OnComponentEnable();
        FlagEntity();
    }
    void OnFirstFrame() final
    {
        class Entity* entity = GetSceneObject().template GetBehaviour<class Entity>();
        if (!entity)
            entity = &GetSceneObject().template AddBehaviour<class Entity>();
        _parentEntity = entity;
        entity->NeedToUpdateRegistration = true;
    }
    void OnDisable() final
    {
        LifetimeDisposables.Clear();
        FlagEntity();
        OnComponentDisable();
    }
    void OnDestroy() final {}
    // Components do no per-tick work: the engine's default takes them off the tick lists.
    void OnTick() final { Behaviour::OnTick(); }
    void OnLateTick() final { Behaviour::OnLateTick(); }
    void OnPhysicsTick() final { Behaviour::OnPhysicsTick(); }

private:
    void FlagEntity()
    {
        if (class Entity* entity = _parentEntity.Get())
            entity->NeedToUpdateRegistration = true;
    }
    void CheckForIncorrectMethods() const
    {
        for (const char* name : VANTOR_HIDDEN_REACTIONS(T, EntityComponent<T>))
            Engine::Log::Error("[EntityComponent]: Prohibited method declared! EntityComponent = " +
                               Engine::TypeRegistry::QualifiedNameOf(typeid(T)) + "; methodName = " + name);
    }
};

} // namespace Vantor::Core::ECS
