/*
 * Links colliders to the physics world and tells that world when their fields change. `_world` is
 * the shared state: the backend sets it through PhysicsWorld::Bind, and it is null while the
 * collider takes no part. Setters store first and notify second, and Geometry() copies the current
 * unscaled fields on request.
 */
#include "engine/physics/Collider.h"

#include "engine/core/TypeRegistration.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/physics/Rigidbody.h"

namespace Engine {

Collider::~Collider()
{
    // Destruction always disables first; this only guards a collider freed while still in a world.
    if (_world)
        _world->Remove(*this);
}

void Collider::OnEnable()
{
    // Null means ForObject has logged an error: the collider is enabled but in no world, so later
    // setters and OnDisable do nothing further.
    if (PhysicsWorld* world = PhysicsWorld::ForObject(GetSceneObject()))
        world->Add(*this);
}

void Collider::OnDisable()
{
    // Uses the world that was joined instead of asking ForObject again, whose answer depends on
    // which application is running now.
    if (_world)
        _world->Remove(*this);
}

void Collider::SetIsTrigger(bool trigger)
{
    _isTrigger = trigger;
    FieldsChanged();
}

void Collider::SetCenter(const glm::vec3& center)
{
    _center = center;
    FieldsChanged();
}

void Collider::FieldsChanged()
{
    // Outside a world the stored value is enough, since Geometry() reads the fields when called.
    if (_world)
        _world->FieldsChanged(*this);
}

Rigidbody* Collider::AttachedRigidbody() const
{
    const SceneObject& o = GetSceneObject();
    // Searched on each call, not cached, so enabling or disabling a body counts at once. With
    // several, the first enabled one in behaviour order wins.
    for (std::size_t i = 0; i < o.BehaviourCount(); ++i)
        if (auto* body = dynamic_cast<Rigidbody*>(&o.BehaviourAt(i)); body && body->IsActiveAndEnabled())
            return body;
    return nullptr;
}

void BoxCollider::SetSize(const glm::vec3& size)
{
    _size = size;
    FieldsChanged();
}

ColliderGeometry BoxCollider::Geometry() const
{
    // Members a box does not use keep their defaults, so the defaulted operator== tells two boxes
    // apart by Size alone.
    ColliderGeometry g;
    g.Shape = ColliderShape::Box;
    g.Size = _size;
    return g;
}

void SphereCollider::SetRadius(float radius)
{
    _radius = radius;
    FieldsChanged();
}

ColliderGeometry SphereCollider::Geometry() const
{
    ColliderGeometry g;
    g.Shape = ColliderShape::Sphere;
    g.Radius = _radius;
    return g;
}

void CapsuleCollider::SetRadius(float radius)
{
    _radius = radius;
    FieldsChanged();
}

void CapsuleCollider::SetHeight(float height)
{
    _height = height;
    FieldsChanged();
}

void CapsuleCollider::SetDirection(int direction)
{
    _direction = direction;
    FieldsChanged();
}

ColliderGeometry CapsuleCollider::Geometry() const
{
    ColliderGeometry g;
    g.Shape = ColliderShape::Capsule;
    g.Radius = _radius;
    // Height includes the caps: the default 2.0 with radius 0.5 leaves a straight part of 2.0 - 2
    // * 0.5 = 1.0.
    g.Height = _height;
    g.Direction = _direction;
    return g;
}

} // namespace Engine

ENGINE_REGISTER_TYPE(Engine::Collider, Engine::Behaviour,
                     ENGINE_PUBLIC_FIELD(_isTrigger) ENGINE_PUBLIC_FIELD(_center))
ENGINE_REGISTER_TYPE(Engine::BoxCollider, Engine::Collider, ENGINE_PUBLIC_FIELD(_size))
ENGINE_REGISTER_TYPE(Engine::SphereCollider, Engine::Collider, ENGINE_PUBLIC_FIELD(_radius))
ENGINE_REGISTER_TYPE(Engine::CapsuleCollider, Engine::Collider,
                     ENGINE_PUBLIC_FIELD(_radius) ENGINE_PUBLIC_FIELD(_height)
                         ENGINE_PUBLIC_FIELD(_direction))
