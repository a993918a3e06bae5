// PhysicsWorld: the simulation and query world of one Application.
//
// Each Application makes its physics world on first use (Application::GetPhysics(): the first collider or
// body enabled, the first query) through CreatePhysicsWorld, which the installed physics backend provides
// (engine_bullet); headless runs and tests get the same world as the game. The world installs itself as the
// application's SimulatePhysics hook, so each fixed step of the main loop runs, in order:
//   1. bodies' fields and moved transforms are applied (moved static colliders, kinematic bodies, bodies
//      placed by code);
//   2. one simulation step of the fixed delta (no sub-steps, no interpolation);
//   3. the bodies' poses are written to their transforms; forces are cleared;
//   4. trigger enter events are delivered (see Collider.h).
//
// Colliders and rigid bodies add and remove themselves as they are enabled and disabled; game code uses
// the behaviours and the Physics facade, not this interface.
#pragma once

#include "engine/physics/Collider.h"
#include "engine/physics/Physics.h"
#include "engine/physics/Rigidbody.h"

#include <cstddef>
#include <memory>
#include <span>

namespace Engine {

struct FrameHooks;
class SceneObject;

class PhysicsWorld
{
public:
    virtual ~PhysicsWorld() = default;

    /// The world of the running Application that owns `object`'s world; nullptr (with an error naming the
    /// object) when there is no application or the object belongs to another world.
    static PhysicsWorld* ForObject(const SceneObject& object);

    // --- stepping and settings ---
    virtual void Step(float dt) = 0;
    virtual glm::vec3 Gravity() const = 0;
    virtual void SetGravity(const glm::vec3& gravity) = 0;

    // --- queries (see Physics.h) ---
    virtual int OverlapSphere(const glm::vec3& center, float radius, std::span<Collider*> results,
                              LayerMask mask, QueryTriggers triggers) = 0;
    virtual bool Raycast(const glm::vec3& origin, const glm::vec3& direction, float maxDistance,
                         RaycastHit& hit, LayerMask mask, QueryTriggers triggers) = 0;
    virtual bool SolidBounds(LayerMask mask, Bounds& bounds) = 0;

    // --- membership ---
    virtual void Add(Collider& collider) = 0;
    virtual void Remove(Collider& collider) = 0;
    virtual void Add(Rigidbody& body) = 0;
    virtual void Remove(Rigidbody& body) = 0;
    /// A field of `collider` (in this world) changed: it is built again before the next step or query.
    virtual void FieldsChanged(Collider& collider) = 0;

    // --- bodies (only for bodies in this world) ---
    virtual glm::vec3 Velocity(const Rigidbody& body) const = 0;
    virtual void SetVelocity(Rigidbody& body, const glm::vec3& velocity) = 0;
    virtual glm::vec3 AngularVelocity(const Rigidbody& body) const = 0;
    virtual void SetAngularVelocity(Rigidbody& body, const glm::vec3& velocity) = 0;
    virtual void AddForce(Rigidbody& body, const glm::vec3& force, ForceMode mode) = 0;
    virtual void AddTorque(Rigidbody& body, const glm::vec3& torque, ForceMode mode) = 0;
    virtual bool IsSleeping(const Rigidbody& body) const = 0;
    virtual void WakeUp(Rigidbody& body) = 0;

    /// Colliders and bodies in the world (for tools and tests).
    virtual std::size_t ColliderCount() const = 0;
    virtual std::size_t BodyCount() const = 0;

protected:
    // Backends keep their records on the behaviours through these.
    static void Bind(Collider& c, PhysicsWorld* world, detail::PhysicsColliderState* state) noexcept
    {
        c._world = world;
        c._state = state;
    }
    static detail::PhysicsColliderState* StateOf(const Collider& c) noexcept { return c._state; }
    static void Bind(Rigidbody& b, PhysicsWorld* world, detail::PhysicsBodyState* state) noexcept
    {
        b._world = world;
        b._state = state;
    }
    static detail::PhysicsBodyState* StateOf(const Rigidbody& b) noexcept { return b._state; }
    /// The velocities a body keeps while it is not simulated.
    static glm::vec3& StoredVelocity(Rigidbody& b) noexcept { return b._velocity; }
    static glm::vec3& StoredAngularVelocity(Rigidbody& b) noexcept { return b._angularVelocity; }
};

/// The physics world of the installed backend (BackendRegistry::InstallPhysics), stepping through
/// `hooks.SimulatePhysics`; throws std::logic_error naming the library to link when none is installed.
std::unique_ptr<PhysicsWorld> CreatePhysicsWorld(FrameHooks& hooks);

} // namespace Engine
