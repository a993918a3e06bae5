/*
 * Turns colliders and points into coloured world-space line segments and gathers them for a frame.
 * Whether lines are shown is kept in context state; BuildAll empties the caller's list and runs
 * the producers only while that flag is on. The Add functions only append, so several producers
 * can share one list. Boxes go through the full object matrix, while spheres and capsules are
 * rebuilt from rotation, absolute scale and a transformed centre.
 */
#include "engine/debug/DebugLines.h"

#include "engine/core/SceneObject.h"
#include "engine/core/World.h"
#include "engine/physics/Collider.h"
#include "engine/render/ProducerList.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <glm/gtc/constants.hpp>

namespace Engine {
namespace {

/// A circle of `radius` around `centre` in the plane spanned by the unit vectors `u` and `v`.
void AddCircle(const glm::vec3& centre, const glm::vec3& u, const glm::vec3& v, float radius,
               glm::u8vec4 color, std::vector<DebugLine>& lines)
{
    // With 24 segments the step is 15 degrees. The loop starts from the point at angle 0 and ends
    // at i = 24, a full turn, so the last segment closes the circle.
    const float step = glm::two_pi<float>() / static_cast<float>(DebugLines::CircleSegments);
    glm::vec3 previous = centre + u * radius;
    for (int i = 1; i <= DebugLines::CircleSegments; ++i)
    {
        const float a = step * static_cast<float>(i);
        const glm::vec3 next = centre + (u * std::cos(a) + v * std::sin(a)) * radius;
        lines.push_back({previous, next, color});
        previous = next;
    }
}

void AddBox(const glm::mat4& toWorld, const glm::vec3& centre, const glm::vec3& size, glm::u8vec4 color,
            std::vector<DebugLine>& lines)
{
    std::array<glm::vec3, 8> corners;
    for (int i = 0; i < 8; ++i)
    {
        // The bits of i pick the corner's side on x, y and z: i = 5 (binary 101) gives +x, -y, +z.
        // Half units are used because size is the full extent.
        const glm::vec3 sign{(i & 1) ? 0.5f : -0.5f, (i & 2) ? 0.5f : -0.5f, (i & 4) ? 0.5f : -0.5f};
        corners[i] = glm::vec3(toWorld * glm::vec4(centre + sign * size, 1.0f));
    }
    // Corners joined by an edge differ in exactly one bit. Corner 0 starts three edges (to 1, 2
    // and 4) and corner 7 none, which adds up to twelve.
    for (int i = 0; i < 8; ++i)
        for (int bit = 1; bit < 8; bit <<= 1)
            if (!(i & bit)) // each edge once, from its corner with the bit clear
                lines.push_back({corners[i], corners[i | bit], color});
}

struct DebugLinesState
{
    bool Shown = false;
};

} // namespace

bool DebugLines::Shown() noexcept
{
    return ContextState<DebugLinesState>().Shown;
}

void DebugLines::SetShown(bool shown) noexcept
{
    ContextState<DebugLinesState>().Shown = shown;
}

int DebugLines::AddProducer(Producer producer)
{
    return ProducerList<Producer>::Add(std::move(producer));
}

void DebugLines::RemoveProducer(int id)
{
    ProducerList<Producer>::Remove(id);
}

void DebugLines::BuildAll(std::vector<DebugLine>& lines)
{
    // Cleared even while hidden, so the lines of an earlier frame don't stay in the caller's list.
    lines.clear();
    if (Shown())
        ProducerList<Producer>::ProduceAll(lines);
}

void DebugLines::AddCollider(const Collider& collider, std::vector<DebugLine>& lines)
{
    const Transform& transform = collider.GetSceneObject().GetTransform();
    const glm::u8vec4 color = collider.IsTrigger() ? TriggerColor : SolidColor;
    const ColliderGeometry shape = collider.Geometry();
    if (shape.Shape == ColliderShape::Box)
    {
        AddBox(transform.LocalToWorldMatrix(), collider.Center(), shape.Size, color, lines);
        return;
    }
    // A mirrored object has a negative scale; the absolute value keeps radii and lengths positive.
    const glm::vec3 scale = glm::abs(transform.LossyScale());
    const glm::quat rotation = transform.Rotation();
    const glm::vec3 centre = glm::vec3(transform.LocalToWorldMatrix() * glm::vec4(collider.Center(), 1.0f));
    const std::array<glm::vec3, 3> axes{rotation * glm::vec3(1, 0, 0), rotation * glm::vec3(0, 1, 0),
                                        rotation * glm::vec3(0, 0, 1)};
    if (shape.Shape == ColliderShape::Sphere)
    {
        // A sphere stays round under uneven scale by taking the largest axis: radius 0.5 at scale
        // (1, 2, 3) is drawn with 1.5.
        const float radius = shape.Radius * std::max({scale.x, scale.y, scale.z});
        for (int i = 0; i < 3; ++i)
            AddCircle(centre, axes[i], axes[(i + 1) % 3], radius, color, lines);
        return;
    }
    // A capsule: its axis scales with that axis' scale, its radius with the larger of the other two.
    const int along = std::clamp(shape.Direction, 0, 2);
    const glm::vec3& u = axes[(along + 1) % 3];
    const glm::vec3& v = axes[(along + 2) % 3];
    const float radius = shape.Radius * std::max(scale[(along + 1) % 3], scale[(along + 2) % 3]);
    // Height includes both round ends, so the radius is taken off each half: height 2 and radius
    // 0.5 at scale 1 give 0.5. A capsule shorter than its diameter gets 0, and its two end circles
    // coincide.
    const float half = std::max(shape.Height * scale[along] * 0.5f - radius, 0.0f);
    const glm::vec3 top = centre + axes[along] * half;
    const glm::vec3 bottom = centre - axes[along] * half;
    AddCircle(top, u, v, radius, color, lines);
    AddCircle(bottom, u, v, radius, color, lines);
    for (const glm::vec3& side : {u, -u, v, -v})
        lines.push_back({bottom + side * radius, top + side * radius, color});
}

void DebugLines::AddColliders(const World& world, std::vector<DebugLine>& lines)
{
    // NOTE: allocates its list of colliders; it runs only while a developer view shows them.
    for (const Collider* collider : world.FindObjectsOfType<Collider>())
        if (collider->IsActiveAndEnabled())
            AddCollider(*collider, lines);
}

void DebugLines::AddCross(const glm::vec3& point, float size, glm::u8vec4 color,
                          std::vector<DebugLine>& lines)
{
    for (int axis = 0; axis < 3; ++axis)
    {
        glm::vec3 d{0.0f};
        d[axis] = size;
        lines.push_back({point - d, point + d, color});
    }
}

} // namespace Engine
