/*
 * Sends a particle effect back to its pool once its particle system reports that it has stopped.
 */
#include "game/gameplay/components/CPoolParticleReturner.h"

#include "engine/core/TypeRegistration.h"
#include "engine/pool/ObjectPool.h"
#include "engine/render/ParticleSystem.h"

namespace Twirlo::Components {

void CPoolParticleReturner::OnEnable()
{
    auto* particles = GetSceneObject().GetBehaviour<Engine::ParticleSystem>();
    if (!particles)
    {
        LogError("no particle system on " + GetSceneObject().Name() + ": it is never returned to the pool");
        return;
    }
    // OnDisable clears _stopped, so each enable starts with one fresh subscription and respawns
    // don't stack up several despawns for one stop.
    particles->OnStopped
        .Subscribe([this] {
            if (Engine::ObjectPool* pool = Engine::ObjectPool::Find("MainPool"))
                pool->Despawn(GetSceneObject());
        })
        .AddTo(_stopped);
}

} // namespace Twirlo::Components

ENGINE_REGISTER_TYPE(Twirlo::Components::CPoolParticleReturner, Engine::Behaviour)
