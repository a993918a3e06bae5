/*
 * Draws a 2D list in screen pixels over what is already in the bound framebuffer. Draw uploads the
 * list's geometry once, sets the state shared by all commands, then issues the commands in list
 * order, so later ones cover earlier ones. Per command only the scissor, the texture and its mode
 * change. Depth testing is off meanwhile and is switched on again at the end.
 */
#include "engine/backends/gl/GlOverlayPass.h"

#include "engine/backends/gl/GlShaders.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtc/type_ptr.hpp>

namespace Engine::Backends {
namespace {

/// `value` rounded to whole pixels and kept within 0..limit.
GLint Pixels(float value, int limit)
{
    if (!(value > 0.0f)) // also NaN
        return 0;
    // With a limit of 800, 10.4 gives 10 and 2000 gives 800.
    return static_cast<GLint>(std::min(std::lround(value), static_cast<long>(limit)));
}

} // namespace

GlOverlayPass::GlOverlayPass()
    : _program("Overlay", Shaders::OverlayVertex, Shaders::OverlayFragment),
      _planeToClip(_program.Uniform("u_PlaneToClip")), _texture(_program.Uniform("u_Texture")),
      _textureMode(_program.Uniform("u_TextureMode")), _buffers("the overlays")
{
}

void GlOverlayPass::Draw(const DrawList2D& list, int width, int height, GlTextureCache& textures,
                         std::uint64_t frame)
{
    // Leaves before any state is changed. The draws below bind no vertex array and rely on the one
    // bound when Upload returns.
    if (!_buffers.Upload(list))
        return;
    glUseProgram(_program.Id());
    // Screen pixels, origin bottom-left, to clip space.
    const glm::mat4 screenToClip =
        glm::translate(glm::mat4(1.0f), glm::vec3(-1.0f, -1.0f, 0.0f)) *
        glm::scale(glm::mat4(1.0f),
                   glm::vec3(2.0f / static_cast<float>(width), 2.0f / static_cast<float>(height), 1.0f));
    // At width 800, x = 400 lands at 400 * 2 / 800 - 1 = 0, the middle of clip space.
    glUniformMatrix4fv(_planeToClip, 1, GL_FALSE, glm::value_ptr(screenToClip));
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
        // With 100 indices, a command for 30 starting at 90 draws 10.
        const std::size_t count = std::min<std::size_t>(command.IndexCount, indexCount - command.FirstIndex);
        const GLint x = Pixels(command.Clip.x, width);
        const GLint y = Pixels(command.Clip.y, height);
        // Rounds the far edge, not the size, so clips that share an edge meet without a gap: x
        // 10.4 and width 20.4 give 10 to 31.
        const GLint right = Pixels(command.Clip.x + command.Clip.z, width);
        const GLint top = Pixels(command.Clip.y + command.Clip.w, height);
        // Nothing would show, and glScissor rejects negative sizes.
        if (right <= x || top <= y)
            continue;
        glScissor(x, y, right - x, top - y);
        const GLuint id = command.Texture ? textures.Get(*command.Texture, frame) : 0;
        // Mode 0 stands for no texture; it is also used when the cache returns 0.
        glUniform1i(_textureMode, id ? GlTextureCache::Mode(*command.Texture) : 0);
        glBindTexture(GL_TEXTURE_2D, id);
        // The offset is in bytes: FirstIndex 6 starts at byte 24.
        glDrawElements(GL_TRIANGLES, static_cast<GLsizei>(count), GL_UNSIGNED_INT,
                       reinterpret_cast<const void*>(command.FirstIndex * sizeof(std::uint32_t)));
    }
    // The scissor also limits clears and framebuffer copies, so it must not stay on.
    glDisable(GL_SCISSOR_TEST);
    glDisable(GL_BLEND);
    glEnable(GL_DEPTH_TEST);
    glBindVertexArray(0);
}

} // namespace Engine::Backends
