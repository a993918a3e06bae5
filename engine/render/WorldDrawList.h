// WorldDrawList: flat UI geometry that lives in the world (world-space canvases), drawn after the opaque
// meshes, depth-tested against them.
//
// Each batch is one flat panel: its rectangles are DrawList2D geometry in the panel's own plane, in "plane
// pixels" (a unit that shows about one screen pixel big), and PlaneToWorld carries a point (x, y, 0) of that
// plane into the world. Rounded corners, textures and glyph coverage work as in the screen-space overlays;
// clip rectangles do not apply. Batches index one shared DrawList2D by index range, so a command of the
// geometry may straddle two batches: a renderer draws the part of each command inside the batch's range.
//
// WorldView is what a producer needs to know about the camera to pick that pixel size.
//
// The list is cleared and refilled every frame the renderer draws; it keeps its capacity, so a steady scene
// allocates nothing.
#pragma once

#include "engine/render/DrawList2D.h"

#include <cstdint>
#include <glm/glm.hpp>
#include <vector>

namespace Engine {

class Camera;

/// The camera a world draw list is built for.
struct WorldView
{
    glm::vec3 CameraPosition{0.0f};
    glm::vec3 CameraForward{0, 0, -1}; ///< the way the camera looks (unit length)
    bool Orthographic = false;
    /// Screen pixels one world unit spans: at depth 1 for a perspective camera (it falls off as 1 / depth),
    /// at every depth for an orthographic one.
    float PixelsPerUnit = 1.0f;
    float NearClip = 0.1f;

    /// Screen pixels one world unit spans at `point`, seen face on; at least that of the near plane's depth.
    float PixelsPerWorldUnitAt(const glm::vec3& point) const noexcept;
    /// Depth of `point` along the camera's forward axis.
    float DepthOf(const glm::vec3& point) const noexcept;

    /// The view of `camera` drawn from `pose` (its world matrix this frame) on a viewport `height` pixels
    /// tall.
    static WorldView Of(const Camera& camera, const glm::mat4& pose, int height) noexcept;
};

/// One flat panel of a world draw list.
struct WorldBatch
{
    glm::mat4 PlaneToWorld{1.0f}; ///< from the panel's plane pixels (x, y, 0) to the world
    std::uint32_t FirstIndex = 0; ///< its triangles are Geometry.Indices[FirstIndex, FirstIndex + IndexCount)
    std::uint32_t IndexCount = 0;
    float Depth = 0.0f; ///< depth of the panel's origin along the camera's forward axis
};

struct WorldDrawList
{
    DrawList2D Geometry;             ///< every batch's rectangles, in plane pixels
    std::vector<WorldBatch> Batches; ///< farthest first once WorldOverlays::BuildAll has run

    void Clear()
    {
        Geometry.Clear();
        Batches.clear();
    }

    /// Starts a panel: rectangles added to Geometry until EndBatch belong to it.
    void BeginBatch(const glm::mat4& planeToWorld, float depth)
    {
        Batches.push_back({planeToWorld, static_cast<std::uint32_t>(Geometry.Indices.size()), 0, depth});
    }
    /// Ends the panel begun last; a panel that added nothing is dropped.
    void EndBatch()
    {
        WorldBatch& batch = Batches.back();
        batch.IndexCount = static_cast<std::uint32_t>(Geometry.Indices.size()) - batch.FirstIndex;
        if (batch.IndexCount == 0)
            Batches.pop_back();
    }
};

} // namespace Engine
