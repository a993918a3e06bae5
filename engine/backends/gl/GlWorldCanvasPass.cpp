#include "engine/backends/gl/GlWorldCanvasPass.h"

#include "engine/backends/gl/GlShaders.h"
#include "engine/backends/gl/GlStreamBuffer.h"
#include "engine/core/Log.h"

#include <algorithm>
#include <cstddef>
#include <glm/gtc/type_ptr.hpp>
#include <utility>

namespace Engine::Backends {
namespace {

// The overlay's vertex shader with the plane carried into the world and on to clip space. Its outputs are
// what Shaders::OverlayFragment reads.
const char* const WorldCanvasVertex = R"(#version 330 core
layout(location = 0) in vec2 a_Position;
layout(location = 1) in vec2 a_Uv;
layout(location = 2) in vec4 a_Color;
layout(location = 3) in vec2 a_Local;
layout(location = 4) in vec2 a_HalfSize;
layout(location = 5) in float a_Radius;
uniform mat4 u_PlaneToClip;
out vec2 v_Uv;
out vec4 v_Color;
out vec2 v_Local;
out vec2 v_HalfSize;
out float v_Radius;
void main()
{
    v_Uv = a_Uv;
    v_Color = a_Color;
    v_Local = a_Local;
    v_HalfSize = a_HalfSize;
    v_Radius = a_Radius;
    gl_Position = u_PlaneToClip * vec4(a_Position, 0.0, 1.0);
}
)";

void Attribute(GLuint location, GLint components, std::size_t offset)
{
    glEnableVertexAttribArray(location);
    glVertexAttribPointer(location, components, GL_FLOAT, GL_FALSE, sizeof(Vertex2D),
                          reinterpret_cast<const void*>(offset));
}

} // namespace

GlWorldCanvasPass::GlWorldCanvasPass()
    : _program("WorldCanvas", WorldCanvasVertex, Shaders::OverlayFragment),
      _planeToClip(_program.Uniform("u_PlaneToClip")), _texture(_program.Uniform("u_Texture")),
      _textureMode(_program.Uniform("u_TextureMode"))
{
    glGenVertexArrays(1, &_vao);
    glGenBuffers(1, &_vertexBuffer);
    glGenBuffers(1, &_indexBuffer);
    glBindVertexArray(_vao);
    glBindBuffer(GL_ARRAY_BUFFER, _vertexBuffer);
    Attribute(0, 2, offsetof(Vertex2D, Position));
    Attribute(1, 2, offsetof(Vertex2D, Uv));
    Attribute(2, 4, offsetof(Vertex2D, Color));
    Attribute(3, 2, offsetof(Vertex2D, Local));
    Attribute(4, 2, offsetof(Vertex2D, HalfSize));
    Attribute(5, 1, offsetof(Vertex2D, Radius));
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, _indexBuffer);
    glBindVertexArray(0);
}

GlWorldCanvasPass::~GlWorldCanvasPass()
{
    glDeleteVertexArrays(1, &_vao);
    glDeleteBuffers(1, &_vertexBuffer);
    glDeleteBuffers(1, &_indexBuffer);
}

void GlWorldCanvasPass::Draw(const WorldDrawList& list, const GlFrameView& view, GlTextureCache& textures)
{
    const DrawList2D& geometry = list.Geometry;
    if (list.Batches.empty() || geometry.Vertices.empty() || geometry.Indices.empty())
        return;
    // An index past the vertices would make the driver read outside the buffer: refuse the list.
    if (*std::max_element(geometry.Indices.begin(), geometry.Indices.end()) >= geometry.Vertices.size())
    {
        if (!std::exchange(_reportedBadList, true))
            Log::Error(
                "a world canvas's draw list indexes past its vertices; the world canvases are not drawn");
        return;
    }
    glBindVertexArray(_vao);
    glBindBuffer(GL_ARRAY_BUFFER, _vertexBuffer);
    StreamToBuffer(GL_ARRAY_BUFFER, geometry.Vertices, _vertexCapacity, 1024);
    StreamToBuffer(GL_ELEMENT_ARRAY_BUFFER, geometry.Indices, _indexCapacity, 1024);

    glUseProgram(_program.Id());
    glUniform1i(_texture, 0);
    glActiveTexture(GL_TEXTURE0);
    glEnable(GL_DEPTH_TEST);
    glDepthMask(GL_FALSE);
    glDisable(GL_CULL_FACE);
    glEnable(GL_BLEND);
    glEnable(GL_POLYGON_OFFSET_FILL);
    glPolygonOffset(-1.0f, -4.0f);
    for (const WorldBatch& batch : list.Batches)
        DrawBatch(geometry, batch, view, textures);
    glDisable(GL_POLYGON_OFFSET_FILL);
    glDisable(GL_BLEND);
    glDepthMask(GL_TRUE);
    glBindVertexArray(0);
}

void GlWorldCanvasPass::DrawBatch(const DrawList2D& geometry, const WorldBatch& batch,
                                  const GlFrameView& view, GlTextureCache& textures)
{
    const std::size_t indexCount = geometry.Indices.size();
    const std::size_t begin = std::min<std::size_t>(batch.FirstIndex, indexCount);
    const std::size_t end = std::min<std::size_t>(begin + batch.IndexCount, indexCount);
    if (begin == end)
        return;
    const glm::mat4 planeToClip = view.ViewProjection * batch.PlaneToWorld;
    glUniformMatrix4fv(_planeToClip, 1, GL_FALSE, glm::value_ptr(planeToClip));
    // Commands run through the indices in order: start at the first one that ends inside the batch.
    const auto& commands = geometry.Commands;
    auto it = std::partition_point(commands.begin(), commands.end(), [begin](const DrawCommand2D& c) {
        return std::size_t{c.FirstIndex} + c.IndexCount <= begin;
    });
    for (; it != commands.end() && it->FirstIndex < end; ++it)
    {
        const std::size_t first = std::max<std::size_t>(it->FirstIndex, begin);
        const std::size_t last = std::min<std::size_t>(std::size_t{it->FirstIndex} + it->IndexCount, end);
        if (first >= last)
            continue;
        const GLuint id = it->Texture ? textures.Get(*it->Texture, view.Frame) : 0;
        glUniform1i(_textureMode, id ? GlTextureCache::Mode(*it->Texture) : 0);
        glBindTexture(GL_TEXTURE_2D, id);
        glDrawElements(GL_TRIANGLES, static_cast<GLsizei>(last - first), GL_UNSIGNED_INT,
                       reinterpret_cast<const void*>(first * sizeof(std::uint32_t)));
    }
}

} // namespace Engine::Backends
