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
    if (PhysicsWorld* world = PhysicsWorld::ForObject(GetSceneObject()))
        world->Add(*this);
}

void Collider::OnDisable()
{
    if (_world)
        _world->Remove(*this);
}

Rigidbody* Collider::AttachedRigidbody() const
{
    const SceneObject& o = GetSceneObject();
    for (std::size_t i = 0; i < o.BehaviourCount(); ++i)
        if (auto* body = dynamic_cast<Rigidbody*>(&o.BehaviourAt(i)); body && body->IsActiveAndEnabled())
            return body;
    return nullptr;
}

ColliderGeometry BoxCollider::Geometry() const
{
    ColliderGeometry g;
    g.Shape = ColliderShape::Box;
    g.Size = Size;
    return g;
}

ColliderGeometry SphereCollider::Geometry() const
{
    ColliderGeometry g;
    g.Shape = ColliderShape::Sphere;
    g.Radius = Radius;
    return g;
}

ColliderGeometry CapsuleCollider::Geometry() const
{
    ColliderGeometry g;
    g.Shape = ColliderShape::Capsule;
    g.Radius = Radius;
    g.Height = Height;
    g.Direction = Direction;
    return g;
}

} // namespace Engine

ENGINE_REGISTER_TYPE(Engine::Collider, Engine::Behaviour, ENGINE_FIELD(IsTrigger) ENGINE_FIELD(Center))
ENGINE_REGISTER_TYPE(Engine::BoxCollider, Engine::Collider, ENGINE_FIELD(Size))
ENGINE_REGISTER_TYPE(Engine::SphereCollider, Engine::Collider, ENGINE_FIELD(Radius))
ENGINE_REGISTER_TYPE(Engine::CapsuleCollider, Engine::Collider,
                     ENGINE_FIELD(Radius) ENGINE_FIELD(Height) ENGINE_FIELD(Direction))
