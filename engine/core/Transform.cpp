/*
 * Keeps each transform's local pose as the source of truth and derives the world matrix, world
 * rotation and inverse lazily. A setter stores a local value and marks the subtree dirty; the next
 * world read recomputes the node after its ancestors. World setters convert their argument into
 * the parent's space and go through the local setters. Watchers form a linked list through their
 * own link field and are told when a clean transform turns dirty.
 */
#include "engine/core/Transform.h"

#include "engine/core/SceneObject.h"

#include <algorithm>
#include <cmath>
#include <glm/gtc/matrix_transform.hpp>

namespace Engine {

void Transform::MarkDirty() const
{
    // A dirty transform's descendants are dirty too (a node is cleaned only after its ancestors).
    if (_dirty)
        return;
    _dirty = true;
    // The link is read after the callback returns, so a callback must not unwatch its watcher.
    for (TransformWatcher* w = _watchers; w; w = w->_nextWatcher)
        w->TransformChanged();
    for (const Transform* c : _children)
        c->MarkDirty();
}

void Transform::Recompute() const
{
    // Scale acts first, then rotation, then translation.
    const glm::mat4 local = glm::translate(glm::mat4(1), _localPosition) * glm::mat4_cast(_localRotation) *
                            glm::scale(glm::mat4(1), _localScale);
    if (_parent)
    {
        _world = _parent->LocalToWorldMatrix() * local;
        // Rotation is carried down separately, because a matrix with uneven scales can hold shear
        // and no longer yields a clean rotation.
        _worldRotation = _parent->Rotation() * _localRotation;
    }
    else
    {
        _world = local;
        _worldRotation = _localRotation;
    }
    _dirty = false;
    _inverseDirty = true;
}

void Transform::SetLocalPosition(const glm::vec3& p)
{
    _localPosition = p;
    MarkDirty();
}
void Transform::SetLocalRotation(const glm::quat& r)
{
    // The matrix conversion expects a unit quaternion; normalising also stops drift from repeated
    // products.
    _localRotation = glm::normalize(r);
    MarkDirty();
}
void Transform::SetLocalScale(const glm::vec3& s)
{
    _localScale = s;
    MarkDirty();
}

glm::vec3 Transform::LocalEulerAngles() const
{
    // The inverse of SetLocalEulerAngles: R = Ry(y) * Rx(x) * Rz(z). glm matrices index [column][row].
    const glm::mat3 m = glm::mat3_cast(_localRotation);
    // This element is -sin(x); rounding can push it just past 1, where asin would give NaN.
    const float sx = std::clamp(-m[2][1], -1.0f, 1.0f);
    // asin gives x from -90 to 90 degrees, so angles may read back in another form: (100, 0, 0)
    // returns x = 80 with y and z turned by 180.
    const float x = std::asin(sx);
    float y;
    float z;
    if (std::abs(sx) < 0.9999999f)
    {
        y = std::atan2(m[2][0], m[2][2]);
        z = std::atan2(m[0][1], m[1][1]);
    }
    else
    {
        // Straight up or down: only y + z or y - z is defined; put it all in y.
        y = std::atan2(-m[0][2], m[0][0]);
        z = 0;
    }
    return glm::degrees(glm::vec3(x, y, z));
}

void Transform::SetLocalEulerAngles(const glm::vec3& degrees)
{
    const glm::vec3 r = glm::radians(degrees);
    const glm::quat qx = glm::angleAxis(r.x, glm::vec3(1, 0, 0));
    const glm::quat qy = glm::angleAxis(r.y, glm::vec3(0, 1, 0));
    const glm::quat qz = glm::angleAxis(r.z, glm::vec3(0, 0, 1));
    SetLocalRotation(qy * qx * qz);
}

const glm::mat4& Transform::LocalToWorldMatrix() const
{
    if (_dirty)
        Recompute();
    return _world;
}

const glm::mat4& Transform::WorldToLocalMatrix() const
{
    if (_dirty)
        Recompute();
    // A separate flag spares the inversion for transforms whose inverse nobody reads.
    if (_inverseDirty)
    {
        _worldInverse = glm::inverse(_world);
        _inverseDirty = false;
    }
    return _worldInverse;
}

glm::vec3 Transform::Position() const
{
    return glm::vec3(LocalToWorldMatrix()[3]);
}

void Transform::SetPosition(const glm::vec3& p)
{
    // With an unrotated, unscaled parent at (10, 0, 0), world (12, 0, 0) becomes local (2, 0, 0).
    SetLocalPosition(_parent ? glm::vec3(_parent->WorldToLocalMatrix() * glm::vec4(p, 1)) : p);
}

glm::quat Transform::Rotation() const
{
    if (_dirty)
        Recompute();
    return _worldRotation;
}

void Transform::SetRotation(const glm::quat& r)
{
    SetLocalRotation(_parent ? glm::inverse(_parent->Rotation()) * r : r);
}

glm::vec3 Transform::LossyScale() const
{
    const glm::mat4& m = LocalToWorldMatrix();
    // Column lengths are never negative, so a local scale of -2 on a root reads as 2.
    return {glm::length(glm::vec3(m[0])), glm::length(glm::vec3(m[1])), glm::length(glm::vec3(m[2]))};
}

glm::vec3 Transform::TransformPoint(const glm::vec3& p) const
{
    return glm::vec3(LocalToWorldMatrix() * glm::vec4(p, 1));
}

glm::vec3 Transform::InverseTransformPoint(const glm::vec3& p) const
{
    return glm::vec3(WorldToLocalMatrix() * glm::vec4(p, 1));
}

glm::vec3 Transform::TransformDirection(const glm::vec3& d) const
{
    return Rotation() * d;
}

bool Transform::IsChildOf(const Transform& ancestor) const
{
    for (const Transform* t = this; t; t = t->_parent)
        if (t == &ancestor)
            return true;
    return false;
}

Transform* Transform::Root()
{
    Transform* t = this;
    while (t->_parent)
        t = t->_parent;
    return t;
}

void Transform::SetParent(Transform* parent, bool worldPositionStays)
{
    if (parent == _parent || (parent && parent->IsChildOf(*this)))
        return; // no change, or a cycle
    // Read before relinking, while the old parent chain still defines the world pose. The reads
    // also leave this transform clean, so the MarkDirty below reaches the watchers and children.
    const glm::vec3 worldPos = Position();
    const glm::quat worldRot = Rotation();
    const glm::vec3 worldScale = LossyScale();
    if (_parent)
        std::erase(_parent->_children, this);
    _parent = parent;
    if (parent)
        parent->_children.push_back(this);
    MarkDirty();
    _dirty = true;
    for (const Transform* c : _children)
        c->MarkDirty();
    if (worldPositionStays)
    {
        SetPosition(worldPos);
        SetRotation(worldRot);
        const glm::vec3 parentScale = parent ? parent->LossyScale() : glm::vec3(1);
        // World scale 4 under a parent scale of 2 gives local 2. The floor avoids dividing by zero
        // under a flattened parent.
        SetLocalScale(worldScale / glm::max(parentScale, glm::vec3(1e-12f)));
    }
    // Comes last, so the owner reacts to the final links and pose.
    Owner().OnParentChanged();
}

void Transform::Watch(TransformWatcher& watcher) const
{
    // A watcher has a single link, so it must be out of any other list before it is added here.
    watcher._nextWatcher = _watchers;
    _watchers = &watcher;
    LocalToWorldMatrix(); // clean, so the next change is heard
}

void Transform::LayerChanged(int layer) const
{
    for (TransformWatcher* w = _watchers; w; w = w->_nextWatcher)
        w->LayerChanged(layer);
}

void Transform::Unwatch(TransformWatcher& watcher) const
{
    // Walking the links rather than the watchers lets the head and later entries be removed alike;
    // an unknown watcher changes nothing.
    for (TransformWatcher** link = &_watchers; *link; link = &(*link)->_nextWatcher)
        if (*link == &watcher)
        {
            *link = watcher._nextWatcher;
            watcher._nextWatcher = nullptr;
            return;
        }
}

} // namespace Engine
