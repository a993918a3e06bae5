/*
 * Spawns pooled copies and places them in the scene, with the pool itself doing the creating and
 * taking back. The overloads that take a scene object first look up the template it was built
 * from, then hand over to the matching template overload. They return a pointer, null when there
 * is no template, while the template overload here returns a reference.
 */
#include "framework/modules/pool/MPool.h"

#include "engine/core/TypeRegistration.h"

namespace Vantor::Modules::Pool {

Engine::AsyncTask<> MPool::ManagerInitialization()
{
    // The reference is tested once here; Spawn and Despawn use _pool without a test of their own.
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
    // The parent is set before the pose, because the local position and rotation are measured from
    // it.
    spawned.Owner().SetParent(parent, true);
    spawned.SetLocalPosition(localPosition);
    spawned.SetLocalRotation(localRotation);
    return spawned;
}

// Gives the address of the object's own template rather than a copy, or logs the object's name and
// gives null.
const Engine::ObjectTemplate* MPool::TemplateOf(const Engine::SceneObject& original) const
{
    if (original.SourceTemplate().IsValid())
        return &original.SourceTemplate();
    LogError("Couldn't spawn a copy of '" + original.Name() + "': it was not built from a template");
    return nullptr;
}

Engine::Transform* MPool::Spawn(const Engine::SceneObject& original)
{
    const Engine::ObjectTemplate* t = TemplateOf(original);
    return t ? &Spawn(*t) : nullptr;
}

Engine::Transform* MPool::Spawn(const Engine::SceneObject& original, const glm::vec3& position,
                                const glm::quat& rotation)
{
    const Engine::ObjectTemplate* t = TemplateOf(original);
    return t ? &Spawn(*t, position, rotation) : nullptr;
}

Engine::Transform* MPool::Spawn(const Engine::SceneObject& original, const glm::vec3& position,
                                const glm::quat& rotation, Engine::SceneObject* parent)
{
    const Engine::ObjectTemplate* t = TemplateOf(original);
    return t ? &Spawn(*t, position, rotation, parent) : nullptr;
}

// Here the pose is local to the parent, which comes before it in the argument order.
Engine::Transform* MPool::Spawn(const Engine::SceneObject& original, Engine::SceneObject* parent,
                                const glm::vec3& localPosition, const glm::quat& localRotation)
{
    const Engine::ObjectTemplate* t = TemplateOf(original);
    return t ? &Spawn(*t, parent, localPosition, localRotation) : nullptr;
}

void MPool::Despawn(Engine::SceneObject& target)
{
    // Moved under the pool's object first, so that the copy no longer hangs from the parent it was
    // used under.
    target.SetParent(&_pool->GetSceneObject(), true);
    _pool->Despawn(target);
}

} // namespace Vantor::Modules::Pool

ENGINE_REGISTER_TYPE(Vantor::Modules::Pool::MPool, Engine::Behaviour, ENGINE_FIELD(_pool))
