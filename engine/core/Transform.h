// Transform: position, rotation and scale of a scene object relative to its parent.
//
// World values are cached and recomputed on demand; changing a transform marks it and its descendants
// dirty. Rotations are quaternions; Euler angles are in degrees, applied Z, then X, then Y.
//
// A TransformWatcher (the physics world's record of a collider, say) hears when the world matrix of the
// transform it watches may have changed, so it need not compare the matrix with its own copy to find out.
#pragma once

#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>
#include <vector>

namespace Engine {

class SceneObject;

/// Hears TransformChanged once at the first change of the watched world matrix (a change of the transform
/// or of one of its ancestors) after the matrix was last computed; reading the matrix arms it again. It
/// hears LayerChanged at every change of the layer of the transform's object. A watcher watches one
/// transform at a time.
class TransformWatcher
{
public:
    virtual void TransformChanged() = 0;
    virtual void LayerChanged(int layer) = 0;

protected:
    TransformWatcher() = default;
    virtual ~TransformWatcher() = default;
    TransformWatcher(const TransformWatcher&) = delete;
    TransformWatcher& operator=(const TransformWatcher&) = delete;

private:
    friend class Transform;
    TransformWatcher* _nextWatcher = nullptr;
};

class Transform
{
public:
    explicit Transform(SceneObject& owner) : _owner(&owner) {}
    Transform(const Transform&) = delete;
    Transform& operator=(const Transform&) = delete;

    SceneObject& Owner() const noexcept { return *_owner; }

    // --- local (relative to the parent) ---
    const glm::vec3& LocalPosition() const noexcept { return _localPosition; }
    const glm::quat& LocalRotation() const noexcept { return _localRotation; }
    const glm::vec3& LocalScale() const noexcept { return _localScale; }
    void SetLocalPosition(const glm::vec3& p);
    void SetLocalRotation(const glm::quat& r);
    void SetLocalScale(const glm::vec3& s);
    glm::vec3 LocalEulerAngles() const; ///< degrees
    void SetLocalEulerAngles(const glm::vec3& degrees);

    // --- world ---
    glm::vec3 Position() const; ///< world position
    void SetPosition(const glm::vec3& p);
    glm::quat Rotation() const; ///< world rotation
    void SetRotation(const glm::quat& r);
    glm::vec3 LossyScale() const; ///< world scale, ignoring shear
    const glm::mat4& LocalToWorldMatrix() const;
    const glm::mat4& WorldToLocalMatrix() const;

    glm::vec3 TransformPoint(const glm::vec3& p) const;        ///< local point to world
    glm::vec3 InverseTransformPoint(const glm::vec3& p) const; ///< world point to local
    glm::vec3 TransformDirection(const glm::vec3& d) const;    ///< rotation only
    glm::vec3 Right() const { return Rotation() * glm::vec3(1, 0, 0); }
    glm::vec3 Up() const { return Rotation() * glm::vec3(0, 1, 0); }
    glm::vec3 Forward() const { return Rotation() * glm::vec3(0, 0, 1); }

    // --- hierarchy ---
    Transform* Parent() const noexcept { return _parent; }
    /// Reparents; with `worldPositionStays` the world pose is kept, else the local one.
    void SetParent(Transform* parent, bool worldPositionStays = true);
    const std::vector<Transform*>& Children() const noexcept { return _children; }
    std::size_t ChildCount() const noexcept { return _children.size(); }
    Transform* Child(std::size_t i) const { return _children.at(i); }
    bool IsChildOf(const Transform& ancestor) const; ///< true for itself, too
    Transform* Root();

    // --- watchers (see TransformWatcher) ---
    /// Starts telling `watcher` of changes; the matrix is computed now, so the next change is heard.
    void Watch(TransformWatcher& watcher) const;
    void Unwatch(TransformWatcher& watcher) const;
    /// Tells the watchers that the object's layer is now `layer` (SceneObject::SetLayer).
    void LayerChanged(int layer) const;

private:
    friend class World;
    void MarkDirty() const;
    void Recompute() const;

    SceneObject* _owner;
    Transform* _parent = nullptr;
    std::vector<Transform*> _children;
    glm::vec3 _localPosition{0};
    glm::quat _localRotation{1, 0, 0, 0};
    glm::vec3 _localScale{1};
    mutable glm::mat4 _world{1};
    mutable glm::quat _worldRotation{1, 0, 0, 0};
    mutable glm::mat4 _worldInverse{1};
    mutable bool _dirty = true;
    mutable bool _inverseDirty = true; // the inverse is computed only when asked for
    mutable TransformWatcher* _watchers = nullptr;
};

} // namespace Engine
