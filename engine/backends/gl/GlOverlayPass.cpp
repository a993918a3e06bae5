#include "engine/backends/gl/GlOverlayPass.h"

#include "engine/backends/gl/GlShaders.h"
#include "engine/backends/gl/GlStreamBuffer.h"
#include "engine/core/Log.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <utility>

namespace Engine::Backends {
namespace {

void Attribute(GLuint location, GLint components, std::size_t offset)
{
    glEnableVertexAttribArray(location);
    glVertexAttribPointer(location, components, GL_FLOAT, GL_FALSE, sizeof(Vertex2D),
                          reinterpret_cast<const void*>(offset));
}

/// `value` rounded to whole pixels and kept within 0..limit.
GLint Pixels(float value, int limit)
{
    if (!(value > 0.0f)) // also NaN
        return 0;
    return static_cast<GLint>(std::min(std::lround(value), static_cast<long>(limit)));
}

} // namespace

GlOverlayPass::GlOverlayPass()
    : _program("Overlay", Shaders::OverlayVertex, Shaders::OverlayFragment),
      _screenSize(_program.Uniform("u_ScreenSize")), _texture(_program.Uniform("u_Texture")),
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

GlOverlayPass::~GlOverlayPass()
{
    glDeleteVertexArrays(1, &_vao);
    glDeleteBuffers(1, &_vertexBuffer);
    glDeleteBuffers(1, &_indexBuffer);
}

void GlOverlayPass::Draw(const DrawList2D& list, int width, int height, GlTextureCache& textures,
                         std::uint64_t frame)
{
    if (list.Commands.empty() || list.Vertices.empty() || list.Indices.empty())
        return;
    // An index past the vertices would make the driver read outside the buffer: refuse the list.
    if (*std::max_element(list.Indices.begin(), list.Indices.end()) >= list.Vertices.size())
    {
        if (!std::exchange(_reportedBadList, true))
            Log::Error("an overlay's draw list indexes past its vertices; the overlays are not drawn");
        return;
    }
    glBindVertexArray(_vao);
    glBindBuffer(GL_ARRAY_BUFFER, _vertexBuffer);
    StreamToBuffer(GL_ARRAY_BUFFER, list.Vertices, _vertexCapacity, 1024);
    StreamToBuffer(GL_ELEMENT_ARRAY_BUFFER, list.Indices, _indexCapacity, 1024);

    glUseProgram(_program.Id());
    glUniform2f(_screenSize, static_cast<float>(width), static_cast<float>(height));
    glUniform1i(_texture, 0);
    glActiveTexture(GL_TEXTURE0);
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_CULL_FACE);
    glEnable(GL_BLEND);
    glEnable(GL_SCISSOR_TEST);
    const std::size_t indexCount = list.Indices.size();
    for (const DrawCommand2D& command : list.Commands)
    {
        // A command that reaches past the index list (a producer's mistake) is cut to what is there.
        if (command.FirstIndex >= indexCount || command.IndexCount == 0)
            continue;
        const std::size_t count = std::min<std::size_t>(command.IndexCount, indexCount - command.FirstIndex);
        const GLint x = Pixels(command.Clip.x, width);
        const GLint y = Pixels(command.Clip.y, height);
        const GLint right = Pixels(command.Clip.x + command.Clip.z, width);
        const GLint top = Pixels(command.Clip.y + command.Clip.w, height);
        if (right <= x || top <= y)
            continue;
        glScissor(x, y, right - x, top - y);
        const GLuint id = command.Texture ? textures.Get(*command.Texture, frame) : 0;
        glUniform1i(_textureMode, id ? GlTextureCache::Mode(*command.Texture) : 0);
        glBindTexture(GL_TEXTURE_2D, id);
        glDrawElements(GL_TRIANGLES, static_cast<GLsizei>(count), GL_UNSIGNED_INT,
                       reinterpret_cast<const void*>(command.FirstIndex * sizeof(std::uint32_t)));
    }
    glDisable(GL_SCISSOR_TEST);
    glDisable(GL_BLEND);
    glEnable(GL_DEPTH_TEST);
    glBindVertexArray(0);
}

} // namespace Engine::Backends
