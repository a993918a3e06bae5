/*
 * Draws world-space panels from one shared vertex and index upload. Draw sets the program and the
 * blend and depth state once, then DrawBatch gives each batch its own matrix and issues one GL
 * call for each draw command that overlaps the batch's index range. Batches are drawn in list
 * order, so the caller's sorting decides how they blend.
 */
#include "engine/backends/gl/GlWorldCanvasPass.h"

#include "engine/backends/gl/GlShaders.h"

#include <algorithm>
#include <cstddef>
#include <glm/gtc/type_ptr.hpp>

namespace Engine::Backends {
GlWorldCanvasPass::GlWorldCanvasPass()
    : _program("WorldCanvas", Shaders::OverlayVertex, Shaders::OverlayFragment),
      _planeToClip(_program.Uniform("u_PlaneToClip")), _texture(_program.Uniform("u_Texture")),
      _textureMode(_program.Uniform("u_TextureMode")), _buffers("the world canvases")
{
}

void GlWorldCanvasPass::Draw(const WorldDrawList& list, const GlFrameView& view, GlTextureCache& textures)
{
    const DrawList2D& geometry = list.Geometry;
    if (list.Batches.empty() || !_buffers.Upload(geometry))
        return;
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
    // Depth writes must come back on, because glClear also obeys the depth mask.
    glDepthMask(GL_TRUE);
    glBindVertexArray(0);
}

void GlWorldCanvasPass::DrawBatch(const DrawList2D& geometry, const WorldBatch& batch,
                                  const GlFrameView& view, GlTextureCache& textures)
{
    const std::size_t indexCount = geometry.Indices.size();
    // Both ends are clamped to the uploaded indices, so a batch reaching past them is cut short
    // and one wholly outside draws nothing.
    const std::size_t begin = std::min<std::size_t>(batch.FirstIndex, indexCount);
    const std::size_t end = std::min<std::size_t>(begin + batch.IndexCount, indexCount);
    if (begin == end)
        return;
    const glm::mat4 planeToClip = view.ViewProjection * batch.PlaneToWorld;
    glUniformMatrix4fv(_planeToClip, 1, GL_FALSE, glm::value_ptr(planeToClip));
    // Commands run through the indices in order: start at the first one that ends inside the batch.
    const auto& commands = geometry.Commands;
    // The binary search relies on command ends never decreasing along the list.
    auto it = std::partition_point(commands.begin(), commands.end(), [begin](const DrawCommand2D& c) {
        return std::size_t{c.FirstIndex} + c.IndexCount <= begin;
    });
    for (; it != commands.end() && it->FirstIndex < end; ++it)
    {
        // Only the overlap is drawn. For a batch over indices 6 to 18 and commands covering 0 to 9
        // and 9 to 24, the draws are 6 to 9 and 9 to 18.
        const std::size_t first = std::max<std::size_t>(it->FirstIndex, begin);
        const std::size_t last = std::min<std::size_t>(std::size_t{it->FirstIndex} + it->IndexCount, end);
        if (first >= last)
            continue;
        const GLuint id = it->Texture ? textures.Get(*it->Texture, view.Frame) : 0;
        // Mode 0 marks an untextured draw, used also when the cache returns 0 for an image.
        glUniform1i(_textureMode, id ? GlTextureCache::Mode(*it->Texture) : 0);
        glBindTexture(GL_TEXTURE_2D, id);
        glDrawElements(GL_TRIANGLES, static_cast<GLsizei>(last - first), GL_UNSIGNED_INT,
                       reinterpret_cast<const void*>(first * sizeof(std::uint32_t)));
    }
}

} // namespace Engine::Backends
