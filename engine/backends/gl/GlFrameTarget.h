// GlFrameTarget: the framebuffers a frame is drawn into, by how the frame is anti-aliased.
//
//   Plain         the frame is drawn into the finished framebuffer directly.
//   Multisampled  drawn into a multisampled framebuffer, resolved into the finished one at the end.
//   EdgeFiltered  the scene (background and meshes) is drawn into a texture; FilterEdges copies it into
//                 the finished framebuffer and smooths the edges found there (GlEdgeFilter); what comes
//                 after (labels, sprites, the UI) is drawn over that, already smooth. Both framebuffers
//                 share one depth buffer, so later passes are still depth-tested against the meshes.
// The finished framebuffer keeps the frame in a texture: the window draws it onto the screen, screenshots
// read it.
#pragma once

#include "engine/backends/gl/GlApi.h"
#include "engine/backends/gl/GlEdgeFilter.h"

#include <memory>
#include <vector>

namespace Engine::Backends {

enum class FrameSmoothing
{
    None,
    Multisampled,
    EdgeFiltered,
};

class GlFrameTarget
{
public:
    /// `samples` (Multisampled only) is capped at what the driver allows; below 2 draws Plain.
    GlFrameTarget(FrameSmoothing smoothing, int samples);
    ~GlFrameTarget();
    GlFrameTarget(const GlFrameTarget&) = delete;
    GlFrameTarget& operator=(const GlFrameTarget&) = delete;

    /// Makes the framebuffers `width` × `height` (no-op when they are already).
    void Resize(int width, int height);
    /// Where the frame's scene starts: the background and the meshes.
    GLuint SceneFramebuffer() const noexcept;
    /// Ends the scene: with EdgeFiltered, the scene goes into the finished framebuffer, its edges within
    /// `regions` smoothed. Leaves LateFramebuffer bound.
    void FilterEdges(const std::vector<PixelRect>& regions);
    /// Where the rest of the frame is drawn after FilterEdges.
    GLuint LateFramebuffer() const noexcept;
    /// Ends the frame: a multisampled frame is resolved into the finished framebuffer.
    void Resolve() const;
    GLuint ResolvedFramebuffer() const noexcept { return _resolved; }
    /// The finished framebuffer's colour.
    GLuint ResolvedTexture() const noexcept { return _resolvedTexture; }
    int Width() const noexcept { return _width; }
    int Height() const noexcept { return _height; }
    FrameSmoothing Smoothing() const noexcept { return _smoothing; }
    /// Multisampling samples per pixel (0 unless Multisampled).
    int Samples() const noexcept { return _samples; }

private:
    void Release();

    FrameSmoothing _smoothing;
    int _samples = 0;
    int _width = 0;
    int _height = 0;
    GLuint _scene = 0; // multisampled, or the edge filter's input; 0 when Plain
    GLuint _resolved = 0;
    GLuint _buffers[2] = {0, 0}; // renderbuffers: depth, multisampled colour
    GLuint _resolvedTexture = 0;
    GLuint _sceneTexture = 0; // EdgeFiltered: the scene's colour
    std::unique_ptr<GlEdgeFilter> _filter;
};

} // namespace Engine::Backends
