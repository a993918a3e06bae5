// ObjectPool: named pools of template instances, spawned and returned instead of created and destroyed.
//
// A pool is a behaviour on a scene object (the game's is named "MainPool"). It pre-creates instances of
// the templates it lists, keeps idle instances under an inactive child of its own object, and grows when a
// template has no idle instance left. Spawning places an instance and takes it out from there, which
// activates it (its enabling reactions see the final placement); despawning puts it back, which disables
// it. Pools are found by name.
#pragma once

#include "engine/core/Behaviour.h"
#include "engine/core/Handle.h"
#include "engine/core/ObjectTemplate.h"

#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>
#include <map>
#include <string>
#include <vector>

namespace Engine {

/// How many instances of a template a pool creates up front.
struct PoolPreload
{
    ObjectTemplate Template;
    int Count = 0;
};

class ObjectPool : public Behaviour
{
public:
    std::string PoolName = "MainPool"; ///< the name the pool is found by
    std::vector<PoolPreload> Preload;  ///< instances created when the pool is created

    /// The live pool with that name, or nullptr.
    static ObjectPool* Find(const std::string& name);

    /// An idle instance of `t` (or a new one) at the template's own placement, without a parent.
    Transform& Spawn(const ObjectTemplate& t);
    /// The same at a world position and rotation.
    Transform& Spawn(const ObjectTemplate& t, const glm::vec3& position, const glm::quat& rotation);
    /// The same, placed under `parent` keeping the world placement.
    Transform& Spawn(const ObjectTemplate& t, const glm::vec3& position, const glm::quat& rotation,
                     SceneObject* parent);
    /// Returns a spawned instance to the pool; an object that did not come from this pool is destroyed
    /// with a warning.
    void Despawn(SceneObject& instance);

    bool IsSpawned(const SceneObject& instance) const;
    std::size_t IdleCount(const ObjectTemplate& t) const;
    std::size_t SpawnedCount() const;

protected:
    void OnCreate() override;
    void OnFirstFrame() override;
    void OnDestroy() override;

private:
    struct Instance
    {
        Handle<SceneObject> Object;
        std::string TemplatePath;
        bool Spawned = false;
    };

    SceneObject& Take(const ObjectTemplate& t);
    SceneObject* IdleParent();
    SceneObject& CreateIdle(const ObjectTemplate& t);
    Instance* FindInstance(const SceneObject& o);

    std::vector<Instance> _instances; // creation order, so which idle instance comes next is repeatable
    Handle<SceneObject> _idle;
};

} // namespace Engine
