/*
 * Creates, sizes and frees the framebuffers of a frame and moves the frame's colour between them.
 * The constructor only settles the smoothing mode and sample count; Resize makes the GL objects,
 * so it has to run before there is a framebuffer to draw into. Within a frame the order is
 * SceneFramebuffer, FilterEdges, LateFramebuffer, Resolve. Each of these steps may be taken in
 * every mode, because a step with nothing to do falls through to the framebuffer already in use.
 */
#include "engine/backends/gl/GlFrameTarget.h"

#include <algorithm>
#include <cstdio>
#include <stdexcept>
#include <string>

namespace Engine::Backends {
namespace {

void Storage(GLuint renderbuffer, GLenum format, int samples, int width, int height)
{
    glBindRenderbuffer(GL_RENDERBUFFER, renderbuffer);
    // A sample count of 0 gives ordinary single-sample storage, so this one call serves every
    // mode.
    glRenderbufferStorageMultisample(GL_RENDERBUFFER, samples, format, width, height);
}

void AttachRenderbuffer(GLenum attachment, GLuint renderbuffer)
{
    // Passing 0 on to GL would detach what is attached; here it leaves the attachment alone.
    if (renderbuffer)
        glFramebufferRenderbuffer(GL_FRAMEBUFFER, attachment, GL_RENDERBUFFER, renderbuffer);
}

/// A colour texture the size of the frame, read by the filter or the screen, sampled linearly when scaled.
GLuint ColorTexture(int width, int height)
{
    GLuint texture = 0;
    glGenTextures(1, &texture);
    glBindTexture(GL_TEXTURE_2D, texture);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, width, height, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
    // The default minifying filter wants mipmaps. This texture has level 0 only and would sample
    // as incomplete without this line.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    glBindTexture(GL_TEXTURE_2D, 0);
    return texture;
}

/// Throws when the bound framebuffer cannot be drawn into.
void CheckComplete(int width, int height)
{
    const GLenum status = glCheckFramebufferStatus(GL_FRAMEBUFFER);
    if (status == GL_FRAMEBUFFER_COMPLETE)
        return;
    char code[16];
    std::snprintf(code, sizeof code, "0x%04X", static_cast<unsigned>(status));
    throw std::runtime_error("the " + std::to_string(width) + " x " + std::to_string(height) +
                             " frame buffer is incomplete (status " + code + ")");
}

} // namespace

GlFrameTarget::GlFrameTarget(FrameSmoothing smoothing, int samples) : _smoothing(smoothing)
{
    if (_smoothing == FrameSmoothing::Multisampled)
    {
        GLint most = 0;
        glGetIntegerv(GL_MAX_SAMPLES, &most);
        // With a driver limit of 4, a request for 8 becomes 4; a request for 1 stays 1 and falls
        // back to None below.
        _samples = std::clamp(samples, 0, static_cast<int>(most));
        if (_samples < 2)
        {
            // Resize hands _samples to the depth storage in every mode, so it has to be 0 once
            // multisampling is off.
            _samples = 0;
            _smoothing = FrameSmoothing::None;
        }
    }
    if (_smoothing == FrameSmoothing::EdgeFiltered)
        _filter = std::make_unique<GlEdgeFilter>();
}

GlFrameTarget::~GlFrameTarget()
{
    Release();
}

// Deletes everything Resize made and zeroes the names, so a second call, from Resize or the
// destructor, cannot delete a name GL has since given to another object.
void GlFrameTarget::Release()
{
    glDeleteRenderbuffers(2, _buffers);
    for (GLuint& b : _buffers)
        b = 0;
    const GLuint textures[] = {_resolvedTexture, _sceneTexture}; // a 0 among them is ignored
    glDeleteTextures(2, textures);
    if (_scene)
        glDeleteFramebuffers(1, &_scene);
    if (_resolved)
        glDeleteFramebuffers(1, &_resolved);
    _resolvedTexture = 0;
    _sceneTexture = 0;
    _scene = 0;
    _resolved = 0;
    _width = 0;
    _height = 0;
}

void GlFrameTarget::Resize(int width, int height)
{
    if (width == _width && height == _height)
        return;
    Release();
    _width = width;
    _height = height;
    const bool multisampled = _smoothing == FrameSmoothing::Multisampled;
    // The depth buffer is needed in every mode, the colour renderbuffer only when multisampled;
    // otherwise _buffers[1] stays 0.
    glGenRenderbuffers(multisampled ? 2 : 1, _buffers);
    const GLuint depth = _buffers[0];
    Storage(depth, GL_DEPTH_COMPONENT24, _samples, width, height);

    _resolvedTexture = ColorTexture(width, height);
    glGenFramebuffers(1, &_resolved);
    glBindFramebuffer(GL_FRAMEBUFFER, _resolved);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, _resolvedTexture, 0);
    // All attachments of a framebuffer must have the same sample count. A multisampled depth
    // buffer beside the single-sample texture would make this one incomplete, so there it goes to
    // _scene only.
    if (!multisampled)
        AttachRenderbuffer(GL_DEPTH_ATTACHMENT, depth);
    CheckComplete(width, height);

    // With None, _scene stays 0 and SceneFramebuffer answers with _resolved.
    if (_smoothing != FrameSmoothing::None)
    {
        glGenFramebuffers(1, &_scene);
        glBindFramebuffer(GL_FRAMEBUFFER, _scene);
        if (multisampled)
        {
            Storage(_buffers[1], GL_RGBA8, _samples, width, height);
            AttachRenderbuffer(GL_COLOR_ATTACHMENT0, _buffers[1]);
        }
        else
        {
            _sceneTexture = ColorTexture(width, height);
            glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, _sceneTexture, 0);
        }
        AttachRenderbuffer(GL_DEPTH_ATTACHMENT, depth);
        CheckComplete(width, height);
    }
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
}

GLuint GlFrameTarget::SceneFramebuffer() const noexcept
{
    return _scene ? _scene : _resolved;
}

GLuint GlFrameTarget::LateFramebuffer() const noexcept
{
    // A multisampled frame stays in _scene until Resolve; in the other modes the rest goes
    // straight into the finished framebuffer.
    return _smoothing == FrameSmoothing::Multisampled ? _scene : _resolved;
}

void GlFrameTarget::FilterEdges(const std::vector<PixelRect>& regions)
{
    if (_smoothing == FrameSmoothing::EdgeFiltered)
    {
        // The copy keeps every pixel the filter leaves alone; the filter draws only where it smooths.
        glBindFramebuffer(GL_READ_FRAMEBUFFER, _scene);
        glBindFramebuffer(GL_DRAW_FRAMEBUFFER, _resolved);
        glBlitFramebuffer(0, 0, _width, _height, 0, 0, _width, _height, GL_COLOR_BUFFER_BIT, GL_NEAREST);
        // Binds reading and drawing alike, which undoes the split binding of the copy. The filter
        // samples _sceneTexture while drawing into _resolved, so it never reads the texture it
        // writes.
        glBindFramebuffer(GL_FRAMEBUFFER, _resolved);
        _filter->Draw(_sceneTexture, _width, _height, regions);
    }
    glBindFramebuffer(GL_FRAMEBUFFER, LateFramebuffer());
}

void GlFrameTarget::Resolve() const
{
    if (_smoothing != FrameSmoothing::Multisampled)
        return;
    glBindFramebuffer(GL_READ_FRAMEBUFFER, _scene);
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, _resolved);
    // Copying from a multisampled to a single-sample framebuffer merges each pixel's samples. GL
    // demands rectangles of equal size for this, which holds because Resize gives both the same
    // dimensions.
    glBlitFramebuffer(0, 0, _width, _height, 0, 0, _width, _height, GL_COLOR_BUFFER_BIT, GL_NEAREST);
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
}

} // namespace Engine::Backends
