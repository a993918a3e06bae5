// DebugLines: world-space lines a developer view draws over the game (collider outlines, a curve's control
// points). Producers add lines to a list the panel builds every frame while the lines are shown (the
// engine's "Show colliders" option), and draws on top of the frame, without depth testing. While they are
// hidden no producer runs.
#pragma once

#include <functional>
#include <glm/glm.hpp>
#include <vector>

namespace Engine {

class Collider;
class World;

struct DebugLine
{
    glm::vec3 From{0.0f};
    glm::vec3 To{0.0f};
    glm::u8vec4 Color{255};
};

class DebugLines
{
public:
    using Producer = std::function<void(std::vector<DebugLine>&)>;

    static constexpr glm::u8vec4 SolidColor{64, 255, 96, 255};    ///< a collider that blocks
    static constexpr glm::u8vec4 TriggerColor{255, 210, 64, 255}; ///< a trigger
    static constexpr int CircleSegments = 24;

    /// Adds a producer; returns its id for RemoveProducer.
    static int AddProducer(Producer producer);
    static void RemoveProducer(int id);
    /// Clears `lines` and, while the lines are shown, lets every producer add to it, in the order they were
    /// added.
    static void BuildAll(std::vector<DebugLine>& lines);
    /// Whether the lines are drawn; off at start.
    static bool Shown() noexcept;
    static void SetShown(bool shown) noexcept;

    /// Appends the outline of `collider` in world space: a box's twelve edges, a sphere's three great
    /// circles, a capsule's end circles and four side lines.
    static void AddCollider(const Collider& collider, std::vector<DebugLine>& lines);
    /// Appends the outline of every enabled collider on an active object of `world`.
    static void AddColliders(const World& world, std::vector<DebugLine>& lines);
    /// Appends a small three-axis cross of half-size `size` at `point`.
    static void AddCross(const glm::vec3& point, float size, glm::u8vec4 color,
                         std::vector<DebugLine>& lines);
};

} // namespace Engine
