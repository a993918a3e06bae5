#include "engine/backends/gl/GlFrameTarget.h"

#include <algorithm>
#include <cstdio>
#include <stdexcept>
#include <string>

namespace Engine::Backends {
namespace {

void Attach(GLuint framebuffer, GLuint color, GLuint depth, int samples, int width, int height)
{
    glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
    glBindRenderbuffer(GL_RENDERBUFFER, color);
    glRenderbufferStorageMultisample(GL_RENDERBUFFER, samples, GL_RGBA8, width, height);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, color);
    if (depth)
    {
        glBindRenderbuffer(GL_RENDERBUFFER, depth);
        glRenderbufferStorageMultisample(GL_RENDERBUFFER, samples, GL_DEPTH_COMPONENT24, width, height);
        glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, depth);
    }
    const GLenum status = glCheckFramebufferStatus(GL_FRAMEBUFFER);
    if (status != GL_FRAMEBUFFER_COMPLETE)
    {
        char code[16];
        std::snprintf(code, sizeof code, "0x%04X", static_cast<unsigned>(status));
        throw std::runtime_error("the " + std::to_string(width) + " x " + std::to_string(height) +
                                 " frame buffer is incomplete (status " + code + ")");
    }
}

} // namespace

GlFrameTarget::GlFrameTarget(int samples)
{
    GLint most = 0;
    glGetIntegerv(GL_MAX_SAMPLES, &most);
    _samples = std::clamp(samples, 0, static_cast<int>(most));
    if (_samples == 1)
        _samples = 0;
}

GlFrameTarget::~GlFrameTarget()
{
    Release();
}

void GlFrameTarget::Release()
{
    glDeleteRenderbuffers(4, _buffers);
    for (GLuint& b : _buffers)
        b = 0;
    if (_multisampled)
        glDeleteFramebuffers(1, &_multisampled);
    if (_resolved)
        glDeleteFramebuffers(1, &_resolved);
    _multisampled = 0;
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
    glGenRenderbuffers(4, _buffers);
    glGenFramebuffers(1, &_resolved);
    if (_samples > 1)
    {
        glGenFramebuffers(1, &_multisampled);
        Attach(_multisampled, _buffers[0], _buffers[1], _samples, width, height);
        Attach(_resolved, _buffers[2], 0, 0, width, height);
    }
    else
        Attach(_resolved, _buffers[2], _buffers[3], 0, width, height);
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
}

void GlFrameTarget::Resolve() const
{
    if (_samples <= 1)
        return;
    glBindFramebuffer(GL_READ_FRAMEBUFFER, _multisampled);
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, _resolved);
    glBlitFramebuffer(0, 0, _width, _height, 0, 0, _width, _height, GL_COLOR_BUFFER_BIT, GL_NEAREST);
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
}

} // namespace Engine::Backends
