// Colliders: the shapes scene objects have in the physics world.
//
// A collider takes part while it is enabled on an active object (OnEnable adds it to the application's
// physics world, OnDisable removes it), and follows its object's transform: position, rotation and lossy
// scale. Its layer is its object's Layer(). Its fields are set through setters (SetSize, SetCenter,
// SetIsTrigger, ...), which tell the collider's world; a change made at any moment, like a move of the
// transform, is seen by the next query and the next step. The loaders write the fields of scene and
// template data before the objects are enabled, so a loaded collider is built from its loaded fields.
//
// Shapes, in the object's local units (the lossy scale multiplies them):
//   BoxCollider      Size: full extents along x, y, z.
//   SphereCollider   Radius (scaled by the largest axis of the scale).
//   CapsuleCollider  Radius, Height (end to end, caps included), Direction (axis 0 x, 1 y, 2 z). A height
//                    below twice the radius gives a sphere.
// Every shape is offset by Center (local units). Negative or non-finite values are reported with an error
// naming the object, and the collider takes no part until they are fixed.
//
// A solid collider on an object without a Rigidbody is static: it blocks bodies and answers queries. With
// a Rigidbody on the same object, the body's shape is made of that object's solid colliders. A trigger
// (IsTrigger) blocks nothing; it reports the colliders that start overlapping it:
//
//   trigger.OnTriggerEnter().Subscribe([](Collider* other) { ... });
//
// OnTriggerEnter fires on a trigger once when another collider (solid or trigger, on another object)
// starts overlapping it, and, when that other collider's object has a Rigidbody, on the other collider too
// (with the trigger as argument). Leaving and entering again fires again. Events are delivered once per
// physics step, after the simulation, ordered by the receiving collider's slot index, then the other's.
#pragma once

#include "engine/core/Behaviour.h"
#include "engine/reactive/EventChannel.h"

#include <glm/glm.hpp>

namespace Engine {

class PhysicsWorld;
class Rigidbody;

namespace detail {
struct PhysicsColliderState; // the backend's record of a collider
}

enum class ColliderShape
{
    Box,
    Sphere,
    Capsule
};

/// A collider's shape in its object's local units, before the scale is applied.
struct ColliderGeometry
{
    ColliderShape Shape = ColliderShape::Box;
    glm::vec3 Size{0}; ///< box: full extents
    float Radius = 0;  ///< sphere and capsule
    float Height = 0;  ///< capsule: end to end
    int Direction = 1; ///< capsule axis: 0 x, 1 y, 2 z

    friend bool operator==(const ColliderGeometry&, const ColliderGeometry&) = default;
};

class Collider : public Behaviour
{
public:
    ~Collider() override;

    /// A trigger reports overlaps and blocks nothing.
    bool IsTrigger() const noexcept { return _isTrigger; }
    void SetIsTrigger(bool trigger);
    /// Offset of the shape in the object's local units.
    const glm::vec3& Center() const noexcept { return _center; }
    void SetCenter(const glm::vec3& center);

    /// The shape, as its fields describe it now.
    virtual ColliderGeometry Geometry() const = 0;

    /// Fired with the other collider when an overlap with this trigger starts (see the top of this file).
    const EventChannel<Collider*>& OnTriggerEnter() const noexcept { return _triggerEnter; }

    /// The enabled Rigidbody on this collider's object, or nullptr.
    Rigidbody* AttachedRigidbody() const;
    /// True while the collider is in a physics world.
    bool IsInPhysicsWorld() const noexcept { return _world != nullptr; }

protected:
    Collider() = default;
    void OnEnable() final;
    void OnDisable() final;
    /// Called by the setters of subclasses: the collider's world rebuilds it before its next query or step.
    void FieldsChanged();

private:
    friend class PhysicsWorld;
    template <class>
    friend struct Reflect;

    bool _isTrigger = false;
    glm::vec3 _center{0};
    PhysicsWorld* _world = nullptr;
    detail::PhysicsColliderState* _state = nullptr;
    EventChannel<Collider*> _triggerEnter;
};

class BoxCollider : public Collider
{
public:
    /// Full extents.
    const glm::vec3& Size() const noexcept { return _size; }
    void SetSize(const glm::vec3& size);

    ColliderGeometry Geometry() const override;

private:
    template <class>
    friend struct Reflect;

    glm::vec3 _size{1};
};

class SphereCollider : public Collider
{
public:
    float Radius() const noexcept { return _radius; }
    void SetRadius(float radius);

    ColliderGeometry Geometry() const override;

private:
    template <class>
    friend struct Reflect;

    float _radius = 0.5f;
};

class CapsuleCollider : public Collider
{
public:
    float Radius() const noexcept { return _radius; }
    void SetRadius(float radius);
    /// End to end, caps included.
    float Height() const noexcept { return _height; }
    void SetHeight(float height);
    /// The capsule's axis: 0 x, 1 y, 2 z.
    int Direction() const noexcept { return _direction; }
    void SetDirection(int direction);

    ColliderGeometry Geometry() const override;

private:
    template <class>
    friend struct Reflect;

    float _radius = 0.5f;
    float _height = 2.0f;
    int _direction = 1;
};

} // namespace Engine
