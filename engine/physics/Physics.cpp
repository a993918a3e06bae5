/*
 * Finds the running application's physics world for static queries and for behaviours being
 * enabled. The facade keeps no state: each call looks the world up again and forwards its
 * arguments unchanged. Without an application a query throws, since it has no answer to give,
 * while ForObject logs an error and returns null so that enabling an object can go on.
 */
#include "engine/physics/Physics.h"

#include "engine/app/Application.h"
#include "engine/core/Log.h"
#include "engine/physics/PhysicsWorld.h"

#include <stdexcept>

namespace Engine {
namespace {

PhysicsWorld& CurrentWorld()
{
    if (!Application::HasCurrent())
        throw std::logic_error(
            "physics queries run against the running Application's world, and none exists");
    // The world is made on first use, so this call may create it.
    return Application::Current().GetPhysics();
}

} // namespace

PhysicsWorld* PhysicsWorld::ForObject(const SceneObject& object)
{
    if (!Application::HasCurrent())
    {
        Log::Error("'" + object.Name() +
                       "' has physics behaviours but no Application is running; they take no part",
                   &object);
        return nullptr;
    }
    Application& app = Application::Current();
    // Compared by address: an object of another world must not join this application's simulation.
    // The check needs `app`, so it follows the HasCurrent test.
    if (&app.GetWorld() != &object.GetWorld())
    {
        Log::Error("'" + object.Name() +
                       "' belongs to a world the running Application does not run; its physics behaviours "
                       "take no part",
                   &object);
        return nullptr;
    }
    return &app.GetPhysics();
}

int Physics::OverlapSphere(const glm::vec3& center, float radius, std::span<Collider*> results,
                           LayerMask mask, QueryTriggers triggers)
{
    return CurrentWorld().OverlapSphere(center, radius, results, mask, triggers);
}

bool Physics::SolidBounds(LayerMask mask, Bounds& bounds)
{
    return CurrentWorld().SolidBounds(mask, bounds);
}

bool Physics::Raycast(const glm::vec3& origin, const glm::vec3& direction, float maxDistance, RaycastHit& hit,
                      LayerMask mask, QueryTriggers triggers)
{
    return CurrentWorld().Raycast(origin, direction, maxDistance, hit, mask, triggers);
}

glm::vec3 Physics::Gravity()
{
    return CurrentWorld().Gravity();
}

void Physics::SetGravity(const glm::vec3& gravity)
{
    CurrentWorld().SetGravity(gravity);
}

} // namespace Engine
