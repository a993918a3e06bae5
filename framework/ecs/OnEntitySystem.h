// OnEntitySystem: a system that takes on every registered entity whose enabled components include all of
// its required classes and none of its excluded ones, with one subscription bag per handled entity.
//
// Matching happens when the system's start-up ends (all suited registered entities) and then on every
// announcement of the entities container; a handled entity that stops suiting (or leaves the container) is
// dropped through UnregisterEntity, which disposes its bag and calls OnEntityUnregistered.
#pragma once

#include "framework/ecs/BaseSystem.h"
#include "framework/ecs/EntitiesContainer.h"
#include "framework/ecs/Entity.h"
#include "framework/ecs/TypeSet.h"

#include <memory>
#include <typeindex>
#include <unordered_map>
#include <vector>

namespace Vantor::Core::ECS {

class OnEntitySystem : public BaseSystem
{
public:
    /// The entities this system handles now.
    const std::vector<Entity*>& AffectedEntities() const noexcept { return _affectedEntities; }

    /// Puts `disposable` into the bag of `entity`; if the system does not handle `entity`, it is dropped
    /// (and so disposed at once: a subscription for an entity the system does not handle ends).
    void AddToEntityDisposable(Entity* entity, Engine::Subscription disposable);
    /// True when the entity's enabled components hold every required class and no excluded one.
    bool IsEntitySuited(const Entity& entity) const;
    /// Stops handling `entity`: its bag is disposed, then OnEntityUnregistered (also if it was not handled).
    void UnregisterEntity(Entity* entity);

    const TypeSet& RequiredComponents() const noexcept { return _requiredComponents; }
    const TypeSet& ExcludedComponents() const noexcept { return _excludedComponents; }

protected:
    virtual void OnEntityRegistered(Entity* entity) { (void)entity; }   ///< an entity starts being handled
    virtual void OnEntityUnregistered(Entity* entity) { (void)entity; } ///< an entity stops being handled
    virtual std::vector<std::type_index> AdditionalRequiredComponents() { return {}; }
    virtual std::vector<std::type_index> AdditionalExcludedComponents() { return {}; }

    Engine::AsyncTask<> Initialization(Engine::CancellationToken token) override;
    void FrameworkCreated() override;
    void FrameworkBeforeEnable() override;
    void FrameworkAfterDisable() override;

private:
    void TakeOn(Entity* entity);
    bool Handles(Entity* entity) const { return _affectedIndex.contains(entity); }
    void AddAffected(Entity* entity);
    void RemoveAffected(Entity* entity);

    std::vector<Entity*> _affectedEntities;
    std::unordered_map<Entity*, std::size_t> _affectedIndex; // position in _affectedEntities
    TypeSet _requiredComponents;
    TypeSet _excludedComponents;
    Engine::Handle<EntitiesContainer> _entitiesContainer;
    std::unordered_map<Entity*, std::unique_ptr<Engine::SubscriptionBag>> _entitiesDisposables;
};

/// A system over one component class T, which is always required.
template <class T>
class OnComponentSystem : public OnEntitySystem
{
public:
    const std::vector<T*>& AffectedComponents() const noexcept { return _affectedComponents; }

protected:
    virtual void OnComponentRegistered(T* component) { (void)component; }
    virtual void OnComponentUnregistered(T* component) { (void)component; }

    void OnEntityRegistered(Entity* entity) final
    {
        T* component = entity->EComponent<T>();
        OnComponentRegistered(component);
        _affectedComponents.push_back(component);
    }
    void OnEntityUnregistered(Entity* entity) final
    {
        T* component = entity->EComponent<T>();
        std::erase(_affectedComponents, component);
        OnComponentUnregistered(component);
    }
    std::vector<std::type_index> AdditionalRequiredComponents() final { return {typeid(T)}; }
    void FrameworkBeforeEnable() override
    {
        _affectedComponents.clear();
        OnEntitySystem::FrameworkBeforeEnable();
    }
    void FrameworkBeforeDisable() override { _affectedComponents.clear(); }

private:
    std::vector<T*> _affectedComponents;
};

/// Bagging a subscription for an entity in one expression.
struct SystemsEntityDisposableExtension
{
    /// Puts `disposable` into the bag `system` keeps for `entity` and returns a view of it, so the same
    /// subscription can go into further bags in one expression:
    ///   SystemsEntityDisposableExtension::AddToEntityDisposable(channel.Subscribe(f), this, entity)
    ///       .AddTo(coil.StepDisposable);
    /// Whichever bag is cleared first ends it. Throws std::invalid_argument naming "disposable", "system"
    /// or "entity" (tested in that order) when one is empty.
    static Engine::SubscriptionRef AddToEntityDisposable(Engine::Subscription disposable,
                                                         OnEntitySystem* system, Entity* entity);
};

} // namespace Vantor::Core::ECS
