/*
 * Turns a registered coil's first Explode into a burst of rings and a delayed lose event.
 * OnEntityRegistered ties both the subscription and the timer to the entity, and ExplodeTwirlo
 * passes the listed links to BurstLink. BurstLink hides the link before it asks FlyingRings for a
 * ring, so a missing config or ring costs only the visual.
 */
#include "game/gameplay/systems/ESTwirloExplosion.h"

#include "engine/core/Random.h"
#include "engine/physics/Rigidbody.h"
#include "engine/reactive/Timers.h"
#include "framework/core/managers/ManagersContainer.h"
#include "framework/ecs/SystemDeclarations.h"
#include "game/app/Events.h"
#include "game/gameplay/components/CTwirlo.h"
#include "game/gameplay/geometry/CoilGeometry.h"
#include "game/gameplay/systems/FlyingRings.h"
#include "game/managers/MConfig.h"

namespace Twirlo::Systems {

using Components::CTwirlo;
using Components::CTwirloLink;
using Vantor::Core::ECS::Entity;

Engine::AsyncTask<> ESTwirloExplosion::OnSystemEnable()
{
    _mConfig = co_await Vantor::Core::ManagersCore::Managers::ResolveAsync<AppManagers::MConfig>();
}

void ESTwirloExplosion::OnEntityRegistered(Entity* entity)
{
    CTwirlo* coil = entity->EComponent<CTwirlo>();
    if (!coil)
        return;
    AddToEntityDisposable(entity, coil->Explode.AsStream().First().Subscribe([this, entity] {
        ExplodeTwirlo(entity);
        // In the entity's bag: a coil that leaves play within the second raises nothing.
        AddToEntityDisposable(
            entity, Engine::Timers::Timer(LoseDelay).Subscribe([] { Events::LoseConditionReached.Fire(); }));
    }));
}

void ESTwirloExplosion::ExplodeTwirlo(Entity* entity)
{
    // Dereferenced without a test: the entity must carry a CTwirlo, which OnEntityRegistered has
    // checked before it subscribes.
    CTwirlo& coil = *entity->EComponent<CTwirlo>();
    // By index: nothing here changes the lists, and an index walk stays sound even if a handler did.
    for (std::size_t i = 0; i < coil.ActiveLinks.size(); ++i)
        BurstLink(entity, *coil.ActiveLinks[i]);
    // Links added by pickups are in both lists, so 5 active links of which 2 are consumable ask
    // for 7 rings; hiding a link again changes nothing.
    for (std::size_t i = 0; i < coil.ConsumableLinks.size(); ++i)
        BurstLink(entity, *coil.ConsumableLinks[i]);
}

void ESTwirloExplosion::BurstLink(Entity* entity, CTwirloLink& link)
{
    link.GetSceneObject().SetActive(false);
    const Configs::CoreConfig* core = _mConfig ? _mConfig->Core() : nullptr;
    if (!core)
        return;
    const Engine::Transform& pose = link.GetTransform();
    Engine::Rigidbody* ring =
        FlyingRings::Spawn(*core, link.CurrentColor, pose.Position(), pose.Rotation(), *this, *entity);
    if (!ring)
        return;
    using namespace Geometry;
    // One draw sets all three pushes: r = 200 gives 200 along plus or minus Depth, 300 upwards and
    // a torque of 200. The side and the spin axis are separate even chances.
    const float r = Engine::Random::Range(MinRingForce, MaxRingForce);
    ring->AddForce(r * (Engine::Random::Value() > 0.5f ? Depth : -Depth));
    ring->AddForce((r + ExtraUpForce) * Up);
    ring->AddTorque(r * (Engine::Random::Value() > 0.5f ? Up : Right));
}

} // namespace Twirlo::Systems

VANTOR_REGISTER_SYSTEM(Twirlo::Systems::ESTwirloExplosion, Vantor::Core::ECS::OnEntitySystem,
                       .RegisterAutomatically(4).OnEntitiesWithComponents<Twirlo::Components::CTwirlo>())
