// GlDrawList2DBuffers: the GPU side of a DrawList2D, shared by the passes that draw one (the screen
// overlays and the world-space canvases): a vertex array with Vertex2D's layout, and vertex and index
// buffers streamed each frame without reallocating once they are large enough.
#pragma once

#include "engine/backends/gl/GlApi.h"
#include "engine/render/DrawList2D.h"

#include <cstddef>

namespace Engine::Backends {

class GlDrawList2DBuffers
{
public:
    /// `what` names the lists in the one error a list that indexes past its vertices gets.
    explicit GlDrawList2DBuffers(const char* what);
    ~GlDrawList2DBuffers();
    GlDrawList2DBuffers(const GlDrawList2DBuffers&) = delete;
    GlDrawList2DBuffers& operator=(const GlDrawList2DBuffers&) = delete;

    /// Uploads `list` and leaves the vertex array bound; false, with nothing bound, when there is nothing
    /// to draw or the list indexes past its vertices (which would make the driver read outside the buffer).
    bool Upload(const DrawList2D& list);

private:
    const char* _what;
    GLuint _vao = 0;
    GLuint _vertexBuffer = 0;
    GLuint _indexBuffer = 0;
    std::size_t _vertexCapacity = 0;
    std::size_t _indexCapacity = 0;
    bool _reportedBadList = false;
};

} // namespace Engine::Backends
