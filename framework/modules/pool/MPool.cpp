#include "framework/modules/pool/MPool.h"

#include "engine/core/TypeRegistration.h"

namespace Vantor::Modules::Pool {

Engine::AsyncTask<> MPool::ManagerInitialization()
{
    if (!_pool)
    {
        LogError("Pool reference is not set");
        LogError("Initialization failed!");
        AbortRegistration();
    }
    co_return;
}

Engine::Transform& MPool::Spawn(const Engine::ObjectTemplate& t, Engine::SceneObject* parent,
                                const glm::vec3& localPosition, const glm::quat& localRotation)
{
    Engine::Transform& spawned = _pool->Spawn(t);
    spawned.Owner().SetParent(parent, true);
    spawned.SetLocalPosition(localPosition);
    spawned.SetLocalRotation(localRotation);
    return spawned;
}

void MPool::Despawn(Engine::Behaviour& target)
{
    target.GetSceneObject().SetParent(&_pool->GetSceneObject(), true);
    _pool->Despawn(target.GetSceneObject());
}

} // namespace Vantor::Modules::Pool

ENGINE_REGISTER_TYPE(Vantor::Modules::Pool::MPool, Engine::Behaviour, ENGINE_FIELD(_pool))
