/*
 * Routes velocity, force and sleep calls to the physics world while the body is in one; otherwise
 * velocities live in two vectors the body holds itself. The _world pointer selects the path:
 * enabling asks the world to add the body, disabling asks it to remove it. Setters and force calls
 * check their vector first, so a non-finite value throws before anything changes.
 */
#include "engine/physics/Rigidbody.h"

#include "engine/core/TypeRegistration.h"
#include "engine/physics/PhysicsWorld.h"

#include <cmath>
#include <stdexcept>
#include <string>

namespace Engine {
namespace {

// One NaN or infinite component is enough to throw; `what` completes the message, as in "the
// velocity must be finite".
void CheckFinite(const glm::vec3& v, const char* what)
{
    if (!std::isfinite(v.x) || !std::isfinite(v.y) || !std::isfinite(v.z))
        throw std::invalid_argument(std::string("Rigidbody: the ") + what + " must be finite");
}

} // namespace

Rigidbody::~Rigidbody()
{
    // Destruction always disables first; this only guards a body freed while still in a world.
    if (_world)
        _world->Remove(*this);
}

void Rigidbody::OnEnable()
{
    // With no world found, the body stays unsimulated. _world is not assigned here: that is left
    // to PhysicsWorld, a friend.
    if (PhysicsWorld* world = PhysicsWorld::ForObject(GetSceneObject()))
        world->Add(*this);
}

void Rigidbody::OnDisable()
{
    if (_world)
        _world->Remove(*this);
}

glm::vec3 Rigidbody::Velocity() const
{
    return _world ? _world->Velocity(*this) : _velocity;
}

void Rigidbody::SetVelocity(const glm::vec3& velocity)
{
    CheckFinite(velocity, "velocity");
    if (_world)
        _world->SetVelocity(*this, velocity);
    else
        _velocity = velocity;
}

glm::vec3 Rigidbody::AngularVelocity() const
{
    return _world ? _world->AngularVelocity(*this) : _angularVelocity;
}

void Rigidbody::SetAngularVelocity(const glm::vec3& velocity)
{
    CheckFinite(velocity, "angular velocity");
    if (_world)
        _world->SetAngularVelocity(*this, velocity);
    else
        _angularVelocity = velocity;
}

void Rigidbody::AddForce(const glm::vec3& force, ForceMode mode)
{
    CheckFinite(force, "force");
    // Outside a world, an Impulse of 6 with Mass 2 adds 3 to the stored velocity. The Mass test
    // guards the division, and Force falls through without effect.
    if (_world)
        _world->AddForce(*this, force, mode);
    else if (!IsKinematic && mode == ForceMode::Impulse && Mass > 0)
        _velocity += force / Mass;
    else if (!IsKinematic && mode == ForceMode::VelocityChange)
        _velocity += force;
}

void Rigidbody::AddTorque(const glm::vec3& torque, ForceMode mode)
{
    CheckFinite(torque, "torque");
    if (_world)
        _world->AddTorque(*this, torque, mode);
    else if (!IsKinematic && mode == ForceMode::VelocityChange)
        _angularVelocity += torque;
    // An angular impulse needs the body's inertia, which only a simulated body has.
}

bool Rigidbody::IsSleeping() const
{
    // False also for a body outside a world, so it does not imply motion.
    return _world && _world->IsSleeping(*this);
}

void Rigidbody::WakeUp()
{
    if (_world)
        _world->WakeUp(*this);
}

} // namespace Engine

ENGINE_REGISTER_TYPE(Engine::Rigidbody, Engine::Behaviour,
                     ENGINE_FIELD(Mass) ENGINE_FIELD(Drag) ENGINE_FIELD(AngularDrag) ENGINE_FIELD(UseGravity)
                         ENGINE_FIELD(IsKinematic) ENGINE_FIELD(FreezeRotationX) ENGINE_FIELD(FreezeRotationY)
                             ENGINE_FIELD(FreezeRotationZ))
