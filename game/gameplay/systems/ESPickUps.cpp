/*
 * Lets the coil collect coins and link bundles by touch. Both systems pass their trigger collider
 * and a collect callback to OnFirstLinkContact in the base, which runs the callback for the first
 * collider on the coil's layer. The callback plays the shared effect, hands over the reward (round
 * coins through MGame, or links fired at the player's coil) and destroys the pickup.
 * OnSystemEnable has to set the layer before entities register, since each subscription copies it.
 */
#include "game/gameplay/systems/ESPickUps.h"

#include "engine/app/Application.h"
#include "engine/core/Time.h"
#include "engine/core/World.h"
#include "engine/physics/Collider.h"
#include "engine/physics/LayerMask.h"
#include "engine/pool/ObjectPool.h"
#include "engine/reactive/Ticks.h"
#include "engine/render/ParticleSystem.h"
#include "framework/core/managers/ManagersContainer.h"
#include "framework/ecs/SystemDeclarations.h"
#include "game/gameplay/components/CPickUps.h"
#include "game/gameplay/components/CTwirlo.h"
#include "game/managers/MConfig.h"
#include "game/managers/MGame.h"
#include "game/managers/MWorld.h"

#include <glm/gtc/quaternion.hpp>

namespace Twirlo::Systems {

using Components::CPickUpCoin;
using Components::CPickUpLinks;
using Vantor::Core::ECS::Entity;
using Vantor::Core::ManagersCore::Managers;

template <class F>
void ESPickUpBase::OnFirstLinkContact(Entity* entity, Engine::Collider* trigger, F collect)
{
    if (!trigger)
    {
        ELogError("the pickup has no trigger collider: it can never be collected", *entity);
        return;
    }
    const int layer = _twirloLayer;
    // The layer filter must stand before First: the other way round, any other collider entering
    // the trigger would use up the single event and the pickup could no longer be collected. First
    // also means that several links entering together collect the pickup once.
    AddToEntityDisposable(entity, trigger->OnTriggerEnter()
                                      .AsStream()
                                      .Where([layer](Engine::Collider* other) {
                                          return other && other->GetSceneObject().Layer() == layer;
                                      })
                                      .First()
                                      .Subscribe([collect](Engine::Collider*) { collect(); }));
}

void ESPickUpBase::PlayCollectFx(const glm::vec3& position, const glm::vec4& color)
{
    const Configs::CoreConfig* core = _mConfig ? _mConfig->Core() : nullptr;
    Engine::ObjectPool* pool = Engine::ObjectPool::Find("MainPool");
    // The effect is optional: without a config, a valid prefab or the pool it is skipped, and the
    // callers still go on to give the reward.
    if (!core || !core->CollectFx.IsValid() || !pool)
        return;
    Engine::Transform& fx = pool->Spawn(core->CollectFx, position, glm::quat(1, 0, 0, 0));
    if (auto* particles = fx.Owner().GetBehaviour<Engine::ParticleSystem>())
    {
        // The colour is set before Play so that the first particles already carry it.
        particles->StartColor = color;
        particles->Play();
    }
}

// --- coins ---

Engine::AsyncTask<> ESPickUpCoins::OnSystemEnable()
{
    // The layer is looked up ahead of the first wait, so it is known even while the managers are
    // still being resolved.
    _twirloLayer = Engine::LayerMask::NameToLayer("TwirloLinks");
    _world = co_await Managers::ResolveAsync<AppManagers::MWorld>();
    _game = co_await Managers::ResolveAsync<AppManagers::MGame>();
    _mConfig = co_await Managers::ResolveAsync<AppManagers::MConfig>();
}

void ESPickUpCoins::OnEntityRegistered(Entity* entity)
{
    CPickUpCoin* coin = entity->EComponent<CPickUpCoin>();
    if (!coin)
        return;
    OnFirstLinkContact(entity, coin->PickUpCollider.Get(), [this, coin] {
        const Configs::CoreConfig* core = _mConfig ? _mConfig->Core() : nullptr;
        // White stands in for the effect colour when there is no config.
        PlayCollectFx(coin->GetTransform().Position(), core ? core->CoinPickupFxColor : glm::vec4(1));
        // Adds to what the round has gathered so far: 10 plus a coin worth 5 gives 15. Without the
        // game manager the coin still disappears, but nothing is added.
        if (AppManagers::MGame* game = _game.Get())
            game->AdditionalRoundReward = game->AdditionalRoundReward.Value() + coin->CoinsAmount;
        // Comes last because the lines above still read the coin's position and amount.
        Engine::Application::Current().GetWorld().Destroy(coin->GetSceneObject());
    });
    AddToEntityDisposable(entity, Engine::Ticks::EveryPhysicsStep().Subscribe([coin] {
        if (Engine::SceneObject* part = coin->RotatingPartT.Get())
        {
            Engine::Transform& t = part->GetTransform();
            // RotationSpeed is in degrees per second: 90 with a physics step of 0.02 s turns the
            // part by 1.8 degrees.
            const float degrees = coin->RotationSpeed * Engine::Time::FixedDeltaTime();
            // Multiplying on the right turns the part about its own Y axis, so a tilted part spins
            // around its tilted axis.
            t.SetRotation(t.Rotation() * glm::angleAxis(glm::radians(degrees), glm::vec3(0, 1, 0)));
        }
    }));
}

// --- link bundles ---

Engine::AsyncTask<> ESPickUpLinks::OnSystemEnable()
{
    _twirloLayer = Engine::LayerMask::NameToLayer("TwirloLinks");
    _world = co_await Managers::ResolveAsync<AppManagers::MWorld>();
    _mConfig = co_await Managers::ResolveAsync<AppManagers::MConfig>();
}

void ESPickUpLinks::OnEntityRegistered(Entity* entity)
{
    CPickUpLinks* bundle = entity->EComponent<CPickUpLinks>();
    if (!bundle)
        return;
    OnFirstLinkContact(entity, bundle->PickUpCollider.Get(), [this, bundle] {
        const Configs::CoreConfig* core = _mConfig ? _mConfig->Core() : nullptr;
        PlayCollectFx(bundle->GetTransform().Position(),
                      core ? core->RingPickupFxColor : glm::vec4(0, 1, 0, 1));
        Components::CTwirlo* coil = _world ? _world->Player.Value().Get() : nullptr;
        const std::size_t colors = bundle->Colors.size();
        // Colours repeat when there are more links than colours: Purple and Blue with LinksAmount
        // 5 give Purple, Blue, Purple, Blue, Purple. An empty list gives Green for each link and
        // avoids a modulo by zero. With no coil, or an amount of 0 or less, no link is added, yet
        // the bundle is still destroyed.
        for (int i = 0; coil && i < bundle->LinksAmount; ++i)
            coil->AddConsumableLinkToFront.Fire(colors ? bundle->Colors[static_cast<std::size_t>(i) % colors]
                                                       : LinkColor::Green);
        Engine::Application::Current().GetWorld().Destroy(bundle->GetSceneObject());
    });
}

} // namespace Twirlo::Systems

// The base has no component filter and is not registered automatically; the two systems below name
// it as their parent and add both for themselves.
VANTOR_REGISTER_SYSTEM(Twirlo::Systems::ESPickUpBase, Vantor::Core::ECS::OnEntitySystem, )
VANTOR_REGISTER_SYSTEM(Twirlo::Systems::ESPickUpCoins, Twirlo::Systems::ESPickUpBase,
                       .RegisterAutomatically(2).OnEntitiesWithComponents<Twirlo::Components::CPickUpCoin>())
VANTOR_REGISTER_SYSTEM(Twirlo::Systems::ESPickUpLinks, Twirlo::Systems::ESPickUpBase,
                       .RegisterAutomatically(3).OnEntitiesWithComponents<Twirlo::Components::CPickUpLinks>())
