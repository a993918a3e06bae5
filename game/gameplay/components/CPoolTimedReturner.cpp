#include "game/gameplay/components/CPoolTimedReturner.h"

#include "engine/core/Time.h"
#include "engine/core/TypeRegistration.h"
#include "engine/core/World.h"
#include "engine/pool/ObjectPool.h"

#include <cmath>
#include <string>

namespace Twirlo::Components {

void CPoolTimedReturner::OnEnable()
{
    if (!(Lifetime > 0.0f) || !std::isfinite(Lifetime)) // a return inside the spawn itself would undo it
    {
        LogError(GetSceneObject().Name() + ": Lifetime must be a number of seconds above zero, not " +
                 std::to_string(Lifetime) + "; the object stays out of its pool.");
        return;
    }
    _returnAt = Engine::Time::Now() + Lifetime;
}

void CPoolTimedReturner::OnTick()
{
    // A deadline read each frame rather than a timer per spawn: spawning allocates nothing.
    if (_returnAt && Engine::Time::Now() >= *_returnAt)
        ReturnToPool();
}

void CPoolTimedReturner::ReturnToPool()
{
    Engine::ObjectPool* pool = Engine::ObjectPool::Find(PoolName);
    if (!pool)
    {
        LogWarning("No pool named " + PoolName + "; destroying " + GetSceneObject().Name() + ".");
        GetSceneObject().GetWorld().Destroy(GetSceneObject());
        return;
    }
    pool->Despawn(GetSceneObject()); // disables this behaviour, which ends the wait
}

} // namespace Twirlo::Components

ENGINE_REGISTER_TYPE(Twirlo::Components::CPoolTimedReturner, Engine::Behaviour,
                     ENGINE_FIELD(Lifetime) ENGINE_FIELD(PoolName))
