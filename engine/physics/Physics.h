// Physics: queries against the current application's physics world, and its gravity.
//
//   std::array<Collider*, 8> hits;
//   const int n = Physics::OverlapSphere(foot, 0.01f, hits, LayerMask::GetMask({"Ground"}));
//   RaycastHit hit;
//   if (Physics::Raycast(eye, glm::vec3(0, -1, 0), 2.0f, hit, groundMask)) land(hit.Point);
//
// Queries answer exactly as the geometry says: a sphere overlaps a collider when the distance between them
// is zero or less (touching counts), with no collision margin rounding boxes' edges or corners. They see
// colliders where their transforms are now (moved colliders are brought up to date first), only on layers in
// the mask, and triggers only with QueryTriggers::Collide. A query makes no heap allocation.
//
// Bad arguments (a negative or non-finite radius or distance, a zero or non-finite direction) throw
// std::invalid_argument; a query with no application throws std::logic_error.
#pragma once

#include "engine/physics/LayerMask.h"

#include <glm/glm.hpp>
#include <span>

namespace Engine {

class Collider;

enum class QueryTriggers
{
    Ignore, ///< triggers are not reported
    Collide ///< triggers are reported like solid colliders
};

/// An axis-aligned box in world space.
struct Bounds
{
    glm::vec3 Min{0};
    glm::vec3 Max{0};
};

/// The closest hit of a ray.
struct RaycastHit
{
    glm::vec3 Point{0};
    glm::vec3 Normal{0}; ///< unit surface normal at Point, facing the ray's origin
    float Distance = 0;  ///< from the ray's origin to Point
    Engine::Collider* Collider = nullptr;
};

class Physics
{
public:
    /// Writes the colliders overlapping the sphere into `results`, ordered by slot index, and returns how
    /// many it wrote (at most results.size()).
    static int OverlapSphere(const glm::vec3& center, float radius, std::span<Collider*> results,
                             LayerMask mask, QueryTriggers triggers = QueryTriggers::Ignore);

    /// The closest collider the ray meets within `maxDistance` (which may be infinite). `direction` need not
    /// be of unit length. A ray starting inside a collider does not report that collider.
    static bool Raycast(const glm::vec3& origin, const glm::vec3& direction, float maxDistance,
                        RaycastHit& hit, LayerMask mask, QueryTriggers triggers = QueryTriggers::Ignore);

    /// The box around every solid collider on a layer in `mask` (bodies' colliders included), or false when
    /// there is none. Like the broadphase, the box may reach a collision margin past the shapes.
    static bool SolidBounds(LayerMask mask, Bounds& bounds);

    /// The acceleration of bodies that use gravity; (0, -9.81, 0) unless set.
    static glm::vec3 Gravity();
    static void SetGravity(const glm::vec3& gravity);
};

} // namespace Engine
