// Rigidbody: makes its scene object a simulated body.
//
// The body's shape is made of the solid colliders on the same object (colliders on child objects are
// separate static colliders); a body without any still moves, colliding with nothing. After each physics
// step the body's position and rotation are written to the object's transform. Moving the transform by
// code places the body there before the next step or query (its velocity is kept).
//
// Fields are plain data, applied before the next step:
//   Mass         kilograms, > 0
//   Drag         each step the velocity is multiplied by 1 / (1 + dt * Drag)
//   AngularDrag  the same for the angular velocity
//   UseGravity   Physics::Gravity() acts on the body
//   IsKinematic  the body follows its transform (moved by code) and pushes dynamic bodies, but no force,
//                contact or gravity moves it
//   FreezeRotationX/Y/Z  no rotation about that world axis
// A bad Mass or a negative drag is reported with an error naming the object; the last good value stays.
//
// Forces: AddForce(f, ForceMode::Force) acts over the next step (dv = f / Mass * dt) and is cleared after
// it; Impulse changes the velocity at once by f / Mass; VelocityChange by f. AddTorque is the same for
// rotation (world axes, radians). Every force and velocity change wakes a sleeping body. Kinematic bodies
// ignore forces. While the body is not simulated (disabled, inactive object), impulses and velocity changes
// act on the velocity it will start with; forces act on nothing.
#pragma once

#include "engine/core/Behaviour.h"

#include <glm/glm.hpp>

namespace Engine {

class PhysicsWorld;

namespace detail {
struct PhysicsBodyState; // the backend's record of a body
}

enum class ForceMode
{
    Force,         ///< over the next step: dv = f / mass * dt
    Impulse,       ///< now: dv = f / mass
    VelocityChange ///< now: dv = f
};

class Rigidbody : public Behaviour
{
public:
    ~Rigidbody() override;

    float Mass = 1.0f;
    float Drag = 0.0f;
    float AngularDrag = 0.05f;
    bool UseGravity = true;
    bool IsKinematic = false;
    bool FreezeRotationX = false;
    bool FreezeRotationY = false;
    bool FreezeRotationZ = false;

    glm::vec3 Velocity() const;
    void SetVelocity(const glm::vec3& velocity);
    glm::vec3 AngularVelocity() const; ///< radians per second, world axes
    void SetAngularVelocity(const glm::vec3& velocity);

    /// Throws std::invalid_argument for a non-finite force.
    void AddForce(const glm::vec3& force, ForceMode mode = ForceMode::Force);
    /// Throws std::invalid_argument for a non-finite torque.
    void AddTorque(const glm::vec3& torque, ForceMode mode = ForceMode::Force);

    /// True while the simulation has put the body to rest (it wakes when touched or pushed).
    bool IsSleeping() const;
    void WakeUp();
    /// True while the body is in a physics world.
    bool IsSimulated() const noexcept { return _world != nullptr; }

protected:
    void OnEnable() final;
    void OnDisable() final;

private:
    friend class PhysicsWorld;

    PhysicsWorld* _world = nullptr;
    detail::PhysicsBodyState* _state = nullptr;
    glm::vec3 _velocity{0};        // kept while not simulated
    glm::vec3 _angularVelocity{0}; // kept while not simulated
};

} // namespace Engine
