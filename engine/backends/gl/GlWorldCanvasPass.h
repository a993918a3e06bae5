// GlWorldCanvasPass: the world's flat UI panels (WorldDrawList: world-space canvases), drawn after the
// meshes and before sprites and particles.
//
// Each batch is drawn farthest first with its own plane-to-clip matrix, blended and depth-tested against
// the meshes without writing depth, from both sides. A small polygon offset pulls the panel towards the
// camera, so a label laid right on a face shows without fighting it. The fragment shader is the overlay's
// (rounded corners from a signed distance in plane pixels, textures, glyph coverage); it lives here, apart
// from the mesh shaders.
#pragma once

#include "engine/backends/gl/GlApi.h"
#include "engine/backends/gl/GlDrawList2DBuffers.h"
#include "engine/backends/gl/GlFrameView.h"
#include "engine/backends/gl/GlProgram.h"
#include "engine/backends/gl/GlTextureCache.h"
#include "engine/render/WorldDrawList.h"

namespace Engine::Backends {

class GlWorldCanvasPass
{
public:
    GlWorldCanvasPass();

    void Draw(const WorldDrawList& list, const GlFrameView& view, GlTextureCache& textures);

private:
    void DrawBatch(const DrawList2D& geometry, const WorldBatch& batch, const GlFrameView& view,
                   GlTextureCache& textures);

    GlProgram _program;
    GLint _planeToClip;
    GLint _texture;
    GLint _textureMode;
    GlDrawList2DBuffers _buffers;
};

} // namespace Engine::Backends
