/*
 * Checks a 2D draw list and streams it into one vertex array with its two buffers. The constructor
 * records the attribute layout once, so Upload only replaces buffer contents and leaves the array
 * bound for the caller's draw calls.
 */
#include "engine/backends/gl/GlDrawList2DBuffers.h"

#include "engine/backends/gl/GlStreamBuffer.h"
#include "engine/core/Log.h"

#include <algorithm>
#include <string>
#include <utility>

namespace Engine::Backends {
namespace {

// Records the array buffer bound at this moment as the attribute's source, so both the vertex
// array and _vertexBuffer must be bound before the call.
void Attribute(GLuint location, GLint components, std::size_t offset)
{
    glEnableVertexAttribArray(location);
    glVertexAttribPointer(location, components, GL_FLOAT, GL_FALSE, sizeof(Vertex2D),
                          reinterpret_cast<const void*>(offset));
}

} // namespace

GlDrawList2DBuffers::GlDrawList2DBuffers(const char* what) : _what(what)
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

GlDrawList2DBuffers::~GlDrawList2DBuffers()
{
    glDeleteVertexArrays(1, &_vao);
    glDeleteBuffers(1, &_vertexBuffer);
    glDeleteBuffers(1, &_indexBuffer);
}

bool GlDrawList2DBuffers::Upload(const DrawList2D& list)
{
    if (list.Commands.empty() || list.Vertices.empty() || list.Indices.empty())
        return false;
    // The largest index decides for the whole list: four vertices allow indices 0 to 3. The empty
    // check above also keeps max_element from returning an end iterator.
    if (*std::max_element(list.Indices.begin(), list.Indices.end()) >= list.Vertices.size())
    {
        // Reported once per object, since a bad list would probably return every frame.
        if (!std::exchange(_reportedBadList, true))
            Log::Error(std::string("a draw list of ") + _what +
                       " indexes past its vertices; they are not drawn");
        return false;
    }
    // Must come first, because the vertex array supplies the element buffer that the second stream
    // call writes to.
    glBindVertexArray(_vao);
    glBindBuffer(GL_ARRAY_BUFFER, _vertexBuffer);
    StreamToBuffer(GL_ARRAY_BUFFER, list.Vertices, _vertexCapacity, 1024);
    StreamToBuffer(GL_ELEMENT_ARRAY_BUFFER, list.Indices, _indexCapacity, 1024);
    return true;
}

} // namespace Engine::Backends
