/*
 * Takes one ring from a named pool, colours it and returns its body, stilled, for the caller to
 * throw. A missing template, pool or body, or a throwing spawn, is logged and yields nullptr; a
 * missing renderer or colour entry is logged too, but the ring still flies.
 */
#include "game/gameplay/systems/FlyingRings.h"

#include "engine/core/EnumNames.h"
#include "engine/physics/Rigidbody.h"
#include "engine/pool/ObjectPool.h"
#include "engine/render/MeshRenderer.h"
#include "framework/base/MBWithLog.h"
#include "game/managers/configs/CoreConfig.h"

#include <exception>
#include <string>

namespace Twirlo::Systems {

Engine::Rigidbody* FlyingRings::Spawn(const Configs::CoreConfig& core, LinkColor color,
                                      const glm::vec3& position, const glm::quat& rotation,
                                      const Vantor::Utilities::MBSystemWithLog& system,
                                      const Engine::Behaviour& entity)
{
    if (!core.RingFx.IsValid())
    {
        system.ELogError("CoreConfig.RingFx is not stated", entity);
        return nullptr;
    }
    Engine::ObjectPool* pool = Engine::ObjectPool::Find(PoolName);
    if (!pool)
    {
        system.ELogError(std::string("No pool named ") + PoolName + ": the ring is not spawned", entity);
        return nullptr;
    }
    Engine::SceneObject* ring = nullptr;
    try
    {
        // Past this block the pointer is never null: it is the address of a returned reference,
        // and the catch leaves the method.
        ring = &pool->Spawn(core.RingFx, position, rotation).Owner();
    } catch (const std::exception& e) // a broken template: the round goes on without the ring
    {
        system.ELogError(std::string("Couldn't spawn the ring: ") + e.what(), entity);
        return nullptr;
    }

    // Without a material entry the ring keeps the look it was spawned with.
    if (auto* renderer = ring->GetBehaviour<Engine::MeshRenderer>(); !renderer)
        system.ELogError(core.RingFx.Path() + " has no MeshRenderer", entity);
    else if (const Configs::LinkColorMaterials* materials = core.MaterialsOf(color))
        renderer->SetMaterial(materials->NotInTwirloMaterial);
    else
        system.ELogError("CoreConfig.LinkColorsMaterials has no entry for " +
                             std::string(Engine::EnumNames<LinkColor>::NameOf(color)),
                         entity);

    auto* body = ring->GetBehaviour<Engine::Rigidbody>();
    // The ring is already spawned here, so this nullptr, unlike the earlier ones, leaves one in
    // the scene.
    if (!body)
    {
        system.ELogError(core.RingFx.Path() + " has no Rigidbody: the ring is not thrown", entity);
        return nullptr;
    }
    // A reused pool instance may still carry motion from its last flight, which would add to the
    // new throw.
    body->SetVelocity(glm::vec3(0.0f));
    body->SetAngularVelocity(glm::vec3(0.0f));
    return body;
}

} // namespace Twirlo::Systems
