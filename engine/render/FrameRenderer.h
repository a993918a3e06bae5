// FrameRenderer: what a window draws its frames with, made on the window's current graphics context.
//
// The OpenGL 3.3 renderer of engine_gl (GlRenderer) is the one there is; a window backend gets it from the
// registry (BackendRegistry::InstallFrameRenderer), so the window's library does not include the
// renderer's. The renderer keeps the finished frame: the window copies it to the screen (BlitTo), and
// screenshots and tests read it (ReadPixels).
#pragma once

#include <cstdint>
#include <string>

namespace Engine {

struct FramePixels;

class FrameRenderer
{
public:
    virtual ~FrameRenderer() = default;

    /// Before the frame's physics steps: see RenderPoseRecorder::BeginFrame.
    virtual void BeginFrame() noexcept = 0;
    /// Draws the frame of the current application at `width` × `height` pixels.
    virtual void Render(int width, int height) = 0;
    /// Draws the last frame onto `framebuffer` (0: the window's), scaled to `width` × `height`.
    virtual void BlitTo(std::uint32_t framebuffer, int width, int height) const = 0;
    virtual void ReadPixels(FramePixels& out) const = 0;
    /// Waits until everything drawn so far is finished.
    virtual void Finish() const = 0;
    /// The graphics library's name for the renderer, for example "OpenGL 4.5 (Core Profile) Mesa ...".
    virtual const std::string& Name() const noexcept = 0;
};

} // namespace Engine
