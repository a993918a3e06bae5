// GlRenderer: draws a frame of the current application with OpenGL 3.3 (docs/rendering.md).
//
// On a software renderer (IsSoftwareRenderer), where vertex work and multisampling are dear, curved meshes
// are built with MeshDetail::Light, anti-aliasing (samples > 1) is the edge filter (GlEdgeFilter) instead
// of multisampling, and the background is copied from a gradient drawn once (GlFrameTarget).
//
// The frame, into the renderer's own framebuffers (GlFrameTarget):
//   1. the background gradient of Camera::Main() (BackgroundBottom to BackgroundTop);
//   2. the visible MeshRenderers, lit (GlMeshPass); with the edge filter, their edges are smoothed here;
//   3. the world overlays' WorldDrawList (world-space canvases), blended, depth-tested (GlWorldCanvasPass);
//   4. sprites and particles, blended (GlBillboardPass);
//   5. the overlays' DrawList2D, in screen pixels (GlOverlayPass).
// Objects and the camera are drawn in their RenderPose between physics steps. Without a main camera only
// the default gradient and the overlays are drawn. The finished frame stays in the renderer: a window draws
// it onto the screen (BlitTo), screenshots and tests read it (ReadPixels).
//
// Needs a current OpenGL 3.3 (or later) core context for its whole life; allocates nothing per frame once
// its buffers have grown to the scene's size.
#pragma once

#include "engine/platform/Window.h"
#include "engine/render/FrameRenderer.h"

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

namespace Engine::Backends {

class GlRenderer final : public FrameRenderer
{
public:
    /// Throws DisplayUnavailable when the current context is older than OpenGL 3.3, and std::runtime_error
    /// when a shader or framebuffer cannot be made.
    explicit GlRenderer(int samples);
    ~GlRenderer();
    GlRenderer(const GlRenderer&) = delete;
    GlRenderer& operator=(const GlRenderer&) = delete;

    /// Before the frame's physics steps: see RenderPoseRecorder::BeginFrame.
    void BeginFrame() noexcept override;
    void Render(int width, int height) override;
    /// Draws the last frame onto `framebuffer` (0: the window's), scaled to `width` × `height`.
    void BlitTo(std::uint32_t framebuffer, int width, int height) const override;
    void ReadPixels(FramePixels& out) const override;
    void Finish() const override;
    /// "OpenGL 4.5 (Core Profile) Mesa 22.3.6 on llvmpipe (...)".
    const std::string& Name() const noexcept override { return _name; }

private:
    struct Passes;
    std::unique_ptr<Passes> _passes;
    std::string _name;
    std::uint64_t _frame = 0;
};

/// The OpenGL version of the current context as major × 10 + minor (33 for 3.3); 0 without a context.
int CurrentGlVersion();
/// Whether GL_RENDERER `renderer` names a renderer that runs on the processor (Mesa's llvmpipe, ...).
bool IsSoftwareRenderer(std::string_view renderer);

} // namespace Engine::Backends
