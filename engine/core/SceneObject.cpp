/*
 * Keeps a scene object's own state and hands the consequences to the World: activation changes,
 * reparenting, attached behaviours and scene moves. Parent links live in the Transform, so
 * hierarchy questions walk transforms and come back through Owner().
 */
#include "engine/core/SceneObject.h"

#include "engine/core/Behaviour.h"
#include "engine/core/World.h"

namespace Engine {

SceneObject::SceneObject(World& world, Scene& scene, std::string name)
    : _world(&world), _scene(&scene), _name(std::move(name))
{
}

SceneObject::~SceneObject() = default;

bool SceneObject::ActiveInHierarchy() const noexcept
{
    for (const Transform* t = &_transform; t; t = t->Parent())
        if (!t->Owner()._activeSelf)
            return false;
    return true;
}

void SceneObject::SetActive(bool active)
{
    if (active == _activeSelf)
        return;
    const bool was = ActiveInHierarchy();
    _activeSelf = active;
    const bool now = ActiveInHierarchy();
    // Under an inactive parent the flag changes but the effective state stays false, so nothing is
    // propagated.
    if (was != now && !IsDestroyPending())
        _world->PropagateActive(*this, now);
}

SceneObject* SceneObject::Parent() const noexcept
{
    return _transform.Parent() ? &_transform.Parent()->Owner() : nullptr;
}

void SceneObject::SetParent(SceneObject* parent, bool worldPositionStays)
{
    _transform.SetParent(parent ? &parent->_transform : nullptr, worldPositionStays);
}

void SceneObject::OnParentChanged()
{
    // The transform is already linked to its new parent here, so the cached flag supplies the
    // state from before the move.
    _world->OnReparented(*this, _activeInHierarchyCache);
}

Behaviour& SceneObject::AddBehaviour(std::unique_ptr<Behaviour> behaviour)
{
    return Attach(std::move(behaviour));
}

Behaviour& SceneObject::Attach(std::unique_ptr<Behaviour> behaviour)
{
    Behaviour& b = *behaviour;
    b._owner = this;
    _behaviours.push_back(std::move(behaviour));
    // Called last, so the World sees a behaviour that has its owner and its place in the list.
    _world->OnAttached(b);
    return b;
}

bool SceneObject::IsBeingRemoved(const Behaviour& b)
{
    return b._removed;
}

void SceneObject::MarkPersistent()
{
    SceneObject& root = _transform.Root()->Owner();
    _world->SetSceneRecursive(root, _world->PersistentScene());
}

} // namespace Engine
