/*
 * Matches entities against a system's required and excluded classes and keeps the handled ones in
 * step with the container's announcements. FrameworkCreated fills both class sets, Initialization
 * takes on the entities that already suit and then subscribes, and from there TakeOn and
 * UnregisterEntity make the changes. The list of handled entities, the map of their positions and
 * the map of bags must agree again once a change is complete.
 */
#include "framework/ecs/OnEntitySystem.h"

#include "framework/core/extensions/IEnumerableExtension.h"
#include "framework/ecs/EntitiesContainer.h"
#include "framework/ecs/SystemDeclarations.h"

#include <stdexcept>

namespace Vantor::Core::ECS {

using Extensions::IEnumerableExtension;

void OnEntitySystem::FrameworkCreated()
{
    // Looked up by the concrete class, so a derived system gets its own declarations merged with
    // those of its bases.
    const SystemDeclarations declarations = SystemDeclarations::Of(typeid(*this));
    for (const auto& t : declarations.RequiredComponents)
        _requiredComponents.insert(t);
    for (const auto& t : AdditionalRequiredComponents())
        _requiredComponents.insert(t);
    for (const auto& t : declarations.ExcludedComponents)
        _excludedComponents.insert(t);
    for (const auto& t : AdditionalExcludedComponents())
        _excludedComponents.insert(t);
    _entitiesContainer = EntitiesContainer::Instance();
}

void OnEntitySystem::FrameworkBeforeEnable()
{
    _affectedEntities.clear();
    _affectedIndex.clear();
}

void OnEntitySystem::FrameworkAfterDisable()
{
    // The bags go first, in the order of the handled entities (never in hash order, so runs repeat
    // exactly); a disposal may still look at the handled entities. No OnEntityUnregistered here.
    auto bags = std::move(_entitiesDisposables);
    // A moved-from map has no guaranteed content, so it is emptied explicitly. A subscription
    // added while the bags are cleared then finds no bag and is dropped.
    _entitiesDisposables.clear();
    // Walks a copy, because a disposal may change the list of handled entities.
    for (Entity* entity : std::vector<Entity*>(_affectedEntities))
        if (auto it = bags.find(entity); it != bags.end())
            it->second->Clear();
    _affectedEntities.clear();
    _affectedIndex.clear();
}

bool OnEntitySystem::IsEntitySuited(const Entity& entity) const
{
    // With A and B required and C excluded, an enabled set of A, B, D suits, while A, D lacks B
    // and A, B, C holds an excluded class.
    const TypeSet& enabled = entity.EnabledComponents();
    return IEnumerableExtension::ContainsAllItems(enabled, _requiredComponents) &&
           !IEnumerableExtension::ContainsAnyItems(enabled, _excludedComponents);
}

Engine::AsyncTask<> OnEntitySystem::Initialization(Engine::CancellationToken token)
{
    _initialized = false;
    co_await OnSystemEnable();
    // A start-up cancelled during OnSystemEnable ends here, with _initialized still false and no
    // channel subscribed.
    token.ThrowIfCancellationRequested();
    EntitiesContainer* container = _entitiesContainer.Get();
    if (!container)
    {
        _initialized = true;
        co_return;
    }

    // Entities found now are in the set before their OnEntityRegistered runs.
    std::vector<Entity*> suited;
    // Collected into a list of its own first, because OnEntityRegistered may register or remove
    // entities and so change the container's list. Nothing is awaited from here to the
    // subscriptions, so no frame passes between them.
    for (Entity* e : container->RegisteredEntities())
        if (IsEntitySuited(*e))
            suited.push_back(e);
    for (Entity* e : suited)
        AddAffected(e);
    for (Entity* e : suited)
    {
        _entitiesDisposables[e] = std::make_unique<Engine::SubscriptionBag>();
        OnEntityRegistered(e);
    }

    container->EntityRegistered
        .Subscribe([this](Entity* e) {
            if (IsEntitySuited(*e))
                TakeOn(e);
        })
        .AddTo(LifetimeDisposables);
    container->EntityUnregistered
        .Subscribe([this](Entity* e) {
            if (IsEntitySuited(*e))
                UnregisterEntity(e);
        })
        .AddTo(LifetimeDisposables);
    container->EntityRegistrationUpdated
        .Subscribe([this](Entity* e) {
            // An entity that fits and is already handled is left alone, so its bag and
            // subscriptions survive updates that concern other components.
            const bool fits = IsEntitySuited(*e);
            if (fits && !Handles(e))
                TakeOn(e);
            else if (!fits && Handles(e))
                UnregisterEntity(e);
        })
        .AddTo(LifetimeDisposables);
    // Set last, so whoever waits for it finds the first entities taken on and the channels
    // subscribed.
    _initialized = true;
}

void OnEntitySystem::TakeOn(Entity* entity)
{
    if (Handles(entity))
        return;
    // The bag must exist before the hook, or subscriptions that OnEntityRegistered adds for this
    // entity would be dropped. Unlike in the initial pass, the entity joins AffectedEntities only
    // after the hook.
    _entitiesDisposables[entity] = std::make_unique<Engine::SubscriptionBag>();
    OnEntityRegistered(entity);
    AddAffected(entity);
}

void OnEntitySystem::UnregisterEntity(Entity* entity)
{
    RemoveAffected(entity);
    if (auto it = _entitiesDisposables.find(entity); it != _entitiesDisposables.end())
    {
        // The bag leaves the map before it is cleared, so a disposal that calls back into this
        // method does not find it again.
        std::unique_ptr<Engine::SubscriptionBag> bag = std::move(it->second);
        _entitiesDisposables.erase(it);
        bag->Clear();
    }
    OnEntityUnregistered(entity);
}

void OnEntitySystem::AddToEntityDisposable(Entity* entity, Engine::Subscription disposable)
{
    if (auto it = _entitiesDisposables.find(entity); it != _entitiesDisposables.end())
        it->second->Add(std::move(disposable));
}

void OnEntitySystem::AddAffected(Entity* entity)
{
    if (Handles(entity))
        return;
    _affectedIndex.emplace(entity, _affectedEntities.size());
    _affectedEntities.push_back(entity);
}

void OnEntitySystem::RemoveAffected(Entity* entity)
{
    const auto it = _affectedIndex.find(entity);
    if (it == _affectedIndex.end())
        return;
    const std::size_t index = it->second;
    _affectedIndex.erase(it);
    // Keep the order of the others: handled entities are few, and order makes runs repeatable.
    _affectedEntities.erase(_affectedEntities.begin() + static_cast<std::ptrdiff_t>(index));
    // Entities behind the gap moved up by one. Removing B from A, B, C, D gives index 1 and the
    // list A, C, D, so C is set to 1 and D to 2.
    for (std::size_t i = index; i < _affectedEntities.size(); ++i)
        _affectedIndex[_affectedEntities[i]] = i;
}

Engine::SubscriptionRef
SystemsEntityDisposableExtension::AddToEntityDisposable(Engine::Subscription disposable,
                                                        OnEntitySystem* system, Entity* entity)
{
    if (!disposable.IsActive())
        throw std::invalid_argument("disposable");
    if (!system)
        throw std::invalid_argument("system");
    if (!entity)
        throw std::invalid_argument("entity");
    // The view has to be made before the move, which hands the subscription over and leaves
    // nothing here to refer to.
    Engine::SubscriptionRef view(disposable);
    system->AddToEntityDisposable(entity, std::move(disposable));
    return view;
}

} // namespace Vantor::Core::ECS
