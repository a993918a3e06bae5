// GlFrameTarget: the framebuffers a frame is drawn into. With multisampling the frame is drawn into a
// multisampled framebuffer and resolved into a plain one; without, it is drawn into the plain one directly.
// The plain one keeps the finished frame: the window copies it to the screen, screenshots read it.
#pragma once

#include "engine/backends/gl/GlApi.h"

namespace Engine::Backends {

class GlFrameTarget
{
public:
    /// `samples` is capped at what the driver allows; 0 or 1 draws without multisampling.
    explicit GlFrameTarget(int samples);
    ~GlFrameTarget();
    GlFrameTarget(const GlFrameTarget&) = delete;
    GlFrameTarget& operator=(const GlFrameTarget&) = delete;

    /// Makes the framebuffers `width` × `height` (no-op when they are already).
    void Resize(int width, int height);
    GLuint DrawFramebuffer() const noexcept { return _samples > 1 ? _multisampled : _resolved; }
    /// Copies the multisampled frame into the plain framebuffer.
    void Resolve() const;
    GLuint ResolvedFramebuffer() const noexcept { return _resolved; }
    int Width() const noexcept { return _width; }
    int Height() const noexcept { return _height; }
    int Samples() const noexcept { return _samples; }

private:
    void Release();

    int _samples = 0;
    int _width = 0;
    int _height = 0;
    GLuint _multisampled = 0;
    GLuint _resolved = 0;
    GLuint _buffers[4] = {0, 0, 0, 0}; // colour and depth of each framebuffer that is used
};

} // namespace Engine::Backends
