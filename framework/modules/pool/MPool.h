// MPool: a manager fronting one object pool, so pooled spawning can be resolved like any other service.
#pragma once

#include "engine/pool/ObjectPool.h"
#include "framework/core/managers/Manager.h"

namespace Vantor::Modules::Pool {

class MPool final : public Core::ManagersCore::Manager<MPool>
{
public:
    Engine::Handle<Engine::ObjectPool> _pool; ///< the pool object in the scene (editor reference)

    Engine::Transform& Spawn(const Engine::ObjectTemplate& t) { return _pool->Spawn(t); }
    Engine::Transform& Spawn(const Engine::ObjectTemplate& t, const glm::vec3& position,
                             const glm::quat& rotation)
    {
        return _pool->Spawn(t, position, rotation);
    }
    Engine::Transform& Spawn(const Engine::ObjectTemplate& t, const glm::vec3& position,
                             const glm::quat& rotation, Engine::SceneObject* parent)
    {
        return _pool->Spawn(t, position, rotation, parent);
    }
    /// Spawned with the default placement, then put under `parent` with the local position and rotation.
    Engine::Transform& Spawn(const Engine::ObjectTemplate& t, Engine::SceneObject* parent,
                             const glm::vec3& localPosition, const glm::quat& localRotation);

    void Despawn(Engine::SceneObject& target) { _pool->Despawn(target); }
    /// Puts the component's object under the pool's own object, then returns it to the pool.
    void Despawn(Engine::Behaviour& target);

protected:
    Engine::AsyncTask<> ManagerInitialization() override;
};

} // namespace Vantor::Modules::Pool
