/*
 * Recycles template instances by moving them between an inactive parent and the scene. Every
 * object the pool makes has a record in `_instances` with its template path and a spawned flag;
 * Take picks or creates a record, the Spawn overloads place the object, and Despawn finds the
 * record again and flips it back. OnCreate has to run first, because it registers the name and
 * makes the idle parent. Objects are held through handles, so one destroyed elsewhere leaves an
 * empty record until the next Take.
 */
#include "engine/pool/ObjectPool.h"

#include "engine/core/EngineContext.h"
#include "engine/core/Log.h"
#include "engine/core/TypeRegistration.h"
#include "engine/core/World.h"

namespace Engine {
namespace {

std::map<std::string, Handle<ObjectPool>>& Pools()
{
    struct Slot // this function's own slot of the engine context
    {
        std::map<std::string, Handle<ObjectPool>> Value;
    };
    // The map lives in the engine context, so a pool is found only from the context it was created
    // in.
    return ContextState<Slot>().Value;
}

} // namespace

ObjectPool* ObjectPool::Find(const std::string& name)
{
    const auto it = Pools().find(name);
    return it == Pools().end() ? nullptr : it->second.Get();
}

void ObjectPool::OnCreate()
{
    if (ObjectPool* other = Find(PoolName); other && other != this)
        Log::Warning("[ObjectPool]: another pool is named '" + PoolName +
                     "'; the newer one is found by that name.");
    Pools()[PoolName] = Handle<ObjectPool>(this);
    // Idle instances wait under an inactive child: they get no reactions until they are spawned.
    SceneObject& idle = GetSceneObject().GetWorld().CreateObject("Idle", &GetSceneObject());
    idle.SetActive(false);
    // Set before the preload loop: CreateIdle asks IdleParent(), which would otherwise fall back
    // to the pool's own object.
    _idle = idle.GetHandle();
    for (const PoolPreload& p : Preload)
        for (int i = 0; i < p.Count; ++i)
            CreateIdle(p.Template);
}

// Instances spawned before this runs are skipped, as moving them would pull them out of use.
void ObjectPool::OnFirstFrame()
{
    // Each preloaded instance is enabled once and put back, once the scene around the pool is running:
    // its behaviours are created and make their storage now, not at its first spawn in a round.
    for (Instance& i : _instances)
        if (!i.Spawned && i.Object)
        {
            i.Object->SetParent(&GetSceneObject(), false);
            i.Object->SetParent(IdleParent(), false);
        }
}

void ObjectPool::OnDestroy()
{
    // With two pools of one name, destroying the older leaves the newer one's entry in place.
    if (Find(PoolName) == this)
        Pools().erase(PoolName);
}

SceneObject& ObjectPool::CreateIdle(const ObjectTemplate& t)
{
    SceneObject& o = t.Instantiate(GetSceneObject().GetWorld(), IdleParent());
    _instances.push_back(Instance{o.GetHandle(), t.Path(), false});
    return o;
}

SceneObject& ObjectPool::Take(const ObjectTemplate& t)
{
    // Empty records go first, so the loop below can dereference any match.
    std::erase_if(_instances, [](const Instance& i) { return !i.Object; }); // destroyed by someone else
    for (Instance& i : _instances)
    {
        // The path is the key: two ObjectTemplate values with the same path share idle instances.
        if (!i.Spawned && i.TemplatePath == t.Path())
        {
            i.Spawned = true;
            return *i.Object;
        }
    }
    SceneObject& created = CreateIdle(t);
    // CreateIdle appends its record, so back() is the new instance.
    _instances.back().Spawned = true;
    return created;
}

SceneObject* ObjectPool::IdleParent()
{
    return _idle ? _idle.Get() : &GetSceneObject();
}

Transform& ObjectPool::Spawn(const ObjectTemplate& t)
{
    // Leaving the inactive idle parent activates the instance: its enabling sees its final placement.
    SceneObject& o = Take(t);
    o.SetParent(nullptr, false);
    return o.GetTransform();
}

Transform& ObjectPool::Spawn(const ObjectTemplate& t, const glm::vec3& position, const glm::quat& rotation)
{
    return Spawn(t, position, rotation, nullptr);
}

Transform& ObjectPool::Spawn(const ObjectTemplate& t, const glm::vec3& position, const glm::quat& rotation,
                             SceneObject* parent)
{
    SceneObject& o = Take(t);
    // Placed while still under the idle parent; the SetParent below then keeps this world
    // placement under `parent`, or at the root when it is null.
    o.GetTransform().SetPosition(position);
    o.GetTransform().SetRotation(rotation);
    o.SetParent(parent, true);
    return o.GetTransform();
}

void ObjectPool::Despawn(SceneObject& instance)
{
    Instance* i = FindInstance(instance);
    if (!i)
    {
        Log::Warning("[ObjectPool]: " + instance.Name() + " was not spawned by pool '" + PoolName +
                     "'; destroying it.");
        instance.GetWorld().Destroy(instance);
        return;
    }
    // Returning an instance twice does nothing the second time.
    if (!i->Spawned)
        return;
    // Cleared before the move, so a reaction to being disabled that calls Despawn again returns at
    // the check above.
    i->Spawned = false;
    instance.SetParent(IdleParent(), false);
}

ObjectPool::Instance* ObjectPool::FindInstance(const SceneObject& o)
{
    for (Instance& i : _instances)
        if (i.Object.Get() == &o)
            return &i;
    return nullptr;
}

bool ObjectPool::IsSpawned(const SceneObject& instance) const
{
    for (const Instance& i : _instances)
        if (i.Object.Get() == &instance)
            return i.Spawned;
    return false;
}

std::size_t ObjectPool::IdleCount(const ObjectTemplate& t) const
{
    std::size_t n = 0;
    // Each test adds 0 or 1. Of three instances of `t`, one spawned and one destroyed, the count
    // is 1.
    for (const Instance& i : _instances)
        n += i.Object && !i.Spawned && i.TemplatePath == t.Path();
    return n;
}

std::size_t ObjectPool::SpawnedCount() const
{
    std::size_t n = 0;
    for (const Instance& i : _instances)
        n += i.Object && i.Spawned;
    return n;
}

} // namespace Engine

// Lists only the settings; the instance records and the idle handle are run-time state that
// OnCreate builds.
ENGINE_REGISTER_TYPE(Engine::PoolPreload, void, ENGINE_FIELD(Template) ENGINE_FIELD(Count))
ENGINE_REGISTER_TYPE(Engine::ObjectPool, Engine::Behaviour, ENGINE_FIELD(PoolName) ENGINE_FIELD(Preload))
