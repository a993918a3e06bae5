// GlOverlayPass: the screen-space DrawList2D that Overlays::BuildAll fills, drawn last, over the world.
//
// Every command is one indexed draw inside its clip rectangle (a scissor), with its texture or none.
// Corners are rounded in the fragment shader from each vertex's Local, HalfSize and Radius (a signed
// distance, about one pixel of smooth edge); radius 0 is a plain rectangle.
#pragma once

#include "engine/backends/gl/GlApi.h"
#include "engine/backends/gl/GlDrawList2DBuffers.h"
#include "engine/backends/gl/GlProgram.h"
#include "engine/backends/gl/GlTextureCache.h"
#include "engine/render/DrawList2D.h"

namespace Engine::Backends {

class GlOverlayPass
{
public:
    GlOverlayPass();

    void Draw(const DrawList2D& list, int width, int height, GlTextureCache& textures, std::uint64_t frame);

private:
    GlProgram _program;
    GLint _planeToClip;
    GLint _texture;
    GLint _textureMode;
    GlDrawList2DBuffers _buffers;
};

} // namespace Engine::Backends
