// FrameOverlays: what draws itself with the renderer's own graphics calls at the very end of a frame, over
// the world and the screen overlays (the developer panel). The renderer calls every hook in the order they
// were added, with the frame's target bound and its size and camera; and, while its graphics context is
// still current, tells every hook to release its graphics objects before the renderer goes away (a hook that
// draws again later makes them anew). Headless runs call neither.
#pragma once

#include <functional>
#include <glm/glm.hpp>

namespace Engine {

/// The frame a hook draws over.
struct FrameOverlayView
{
    int Width = 0;  ///< pixels
    int Height = 0; ///< pixels
    bool HasCamera = false;
    glm::mat4 ViewProjection{1.0f}; ///< the camera's, as the world was drawn with it
};

class FrameOverlays
{
public:
    struct Hook
    {
        std::function<void(const FrameOverlayView&)> Draw;
        std::function<void()> ReleaseGraphics;
    };

    /// Adds a hook; returns its id for Remove.
    static int Add(Hook hook);
    static void Remove(int id);
    /// The renderer: draws every hook over the frame.
    static void DrawAll(const FrameOverlayView& view);
    /// The renderer, before its graphics context goes away: every hook releases its graphics objects.
    static void ReleaseAllGraphics();
};

} // namespace Engine
