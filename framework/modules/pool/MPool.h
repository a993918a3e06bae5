// MPool: a manager fronting one object pool, so pooled spawning can be resolved like any other service.
//
// Every spawn takes the template as a template, or as an object built from one: a transform or scene
// object that is the root of a template's instance (an earlier spawn, a placed instance) stands for its
// template (SceneObject::SourceTemplate). Such a form returns the spawned transform, or nullptr with an
// error when the object was not built from a template. Despawning puts the instance under the pool's own
// object first, then returns it to the pool.
#pragma once

#include "engine/pool/ObjectPool.h"
#include "framework/core/managers/Manager.h"

namespace Vantor::Modules::Pool {

class MPool final : public Core::ManagersCore::Manager<MPool>
{
public:
    Engine::Handle<Engine::ObjectPool> _pool; ///< the pool object in the scene (editor reference)

    /// An instance of `t` at the pool's default placement (the template's own).
    Engine::Transform& Spawn(const Engine::ObjectTemplate& t) { return _pool->Spawn(t); }
    /// An instance of `t` at a world position and rotation.
    Engine::Transform& Spawn(const Engine::ObjectTemplate& t, const glm::vec3& position,
                             const glm::quat& rotation)
    {
        return _pool->Spawn(t, position, rotation);
    }
    /// An instance of `t` at a world position and rotation, under `parent`.
    Engine::Transform& Spawn(const Engine::ObjectTemplate& t, const glm::vec3& position,
                             const glm::quat& rotation, Engine::SceneObject* parent)
    {
        return _pool->Spawn(t, position, rotation, parent);
    }
    /// Spawned with the default placement, then put under `parent` with the local position and rotation.
    Engine::Transform& Spawn(const Engine::ObjectTemplate& t, Engine::SceneObject* parent,
                             const glm::vec3& localPosition, const glm::quat& localRotation);

    // The same four, with the template given by an object built from it.
    Engine::Transform* Spawn(const Engine::SceneObject& original);
    Engine::Transform* Spawn(const Engine::SceneObject& original, const glm::vec3& position,
                             const glm::quat& rotation);
    Engine::Transform* Spawn(const Engine::SceneObject& original, const glm::vec3& position,
                             const glm::quat& rotation, Engine::SceneObject* parent);
    Engine::Transform* Spawn(const Engine::SceneObject& original, Engine::SceneObject* parent,
                             const glm::vec3& localPosition, const glm::quat& localRotation);
    Engine::Transform* Spawn(const Engine::Transform& original) { return Spawn(original.Owner()); }
    Engine::Transform* Spawn(const Engine::Transform& original, const glm::vec3& position,
                             const glm::quat& rotation)
    {
        return Spawn(original.Owner(), position, rotation);
    }
    Engine::Transform* Spawn(const Engine::Transform& original, const glm::vec3& position,
                             const glm::quat& rotation, Engine::SceneObject* parent)
    {
        return Spawn(original.Owner(), position, rotation, parent);
    }
    Engine::Transform* Spawn(const Engine::Transform& original, Engine::SceneObject* parent,
                             const glm::vec3& localPosition, const glm::quat& localRotation)
    {
        return Spawn(original.Owner(), parent, localPosition, localRotation);
    }

    /// Puts the object under the pool's own object, then returns it to the pool.
    void Despawn(Engine::SceneObject& target);
    void Despawn(Engine::Transform& target) { Despawn(target.Owner()); }
    /// Despawns the component's object.
    void Despawn(Engine::Behaviour& target) { Despawn(target.GetSceneObject()); }

protected:
    Engine::AsyncTask<> ManagerInitialization() override;

private:
    /// The template `original` was built from; nullptr, with an error, when it was not.
    const Engine::ObjectTemplate* TemplateOf(const Engine::SceneObject& original) const;
};

} // namespace Vantor::Modules::Pool
