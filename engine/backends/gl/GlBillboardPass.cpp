/*
 * Rebuilds a list of quads on the CPU for each Draw and sends it to the GPU in one upload. The two
 * collect steps append through AddQuad, which stores four vertices per quad and groups neighbours
 * with the same texture into runs. List order is drawing order, so sprites must be collected
 * before particles. The index buffer holds a fixed pattern that depends only on the number of
 * quads, so it is rewritten only when it has to grow.
 */
#include "engine/backends/gl/GlBillboardPass.h"

#include "engine/backends/gl/GlShaders.h"
#include "engine/backends/gl/GlStreamBuffer.h"
#include "engine/render/ParticleSystem.h"
#include "engine/render/SpriteRenderer.h"

#include <algorithm>
#include <cstddef>
#include <glm/gtc/type_ptr.hpp>

namespace Engine::Backends {

GlBillboardPass::GlBillboardPass()
    : _program("Billboard", Shaders::BillboardVertex, Shaders::BillboardFragment),
      _viewProjection(_program.Uniform("u_ViewProjection")), _texture(_program.Uniform("u_Texture")),
      _textureMode(_program.Uniform("u_TextureMode"))
{
    glGenVertexArrays(1, &_vao);
    glGenBuffers(1, &_vertexBuffer);
    glGenBuffers(1, &_indexBuffer);
    glBindVertexArray(_vao);
    glBindBuffer(GL_ARRAY_BUFFER, _vertexBuffer);
    constexpr GLsizei stride = sizeof(Vertex);
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, stride,
                          reinterpret_cast<const void*>(offsetof(Vertex, Position)));
    glEnableVertexAttribArray(1);
    glVertexAttribPointer(1, 2, GL_FLOAT, GL_FALSE, stride,
                          reinterpret_cast<const void*>(offsetof(Vertex, Uv)));
    glEnableVertexAttribArray(2);
    glVertexAttribPointer(2, 4, GL_FLOAT, GL_FALSE, stride,
                          reinterpret_cast<const void*>(offsetof(Vertex, Color)));
    glEnableVertexAttribArray(3);
    glVertexAttribPointer(3, 1, GL_FLOAT, GL_FALSE, stride,
                          reinterpret_cast<const void*>(offsetof(Vertex, Disc)));
    // The element buffer binding is part of the vertex array's state, so it is made while the
    // array is bound; drawing and EnsureQuadIndices then need to bind only the array.
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, _indexBuffer);
    glBindVertexArray(0);
}

GlBillboardPass::~GlBillboardPass()
{
    glDeleteVertexArrays(1, &_vao);
    glDeleteBuffers(1, &_vertexBuffer);
    glDeleteBuffers(1, &_indexBuffer);
}

// Adds a quad from its centre and two half-extent vectors, with corners counter-clockwise from the
// lower left, the order the index pattern expects.
void GlBillboardPass::AddQuad(const glm::vec3& centre, const glm::vec3& halfRight, const glm::vec3& halfUp,
                              const glm::vec4& color, float disc, const Texture2D* texture)
{
    const std::size_t quad = _vertices.size() / 4;
    // Only the last run can be extended, since joining an earlier one would change the blending
    // order: textures A, B, A give three runs.
    if (_runs.empty() || _runs.back().Texture != texture)
        _runs.push_back({texture, quad, 0});
    ++_runs.back().QuadCount;
    _vertices.push_back({centre - halfRight - halfUp, {0, 0}, color, disc});
    _vertices.push_back({centre + halfRight - halfUp, {1, 0}, color, disc});
    _vertices.push_back({centre + halfRight + halfUp, {1, 1}, color, disc});
    _vertices.push_back({centre - halfRight + halfUp, {0, 1}, color, disc});
}

void GlBillboardPass::CollectSprites(const GlFrameView& view)
{
    _sprites.clear();
    for (SpriteRenderer* sprite : SpriteRenderer::Visible())
    {
        const glm::mat4 pose =
            sprite->Pose().Resolve(sprite->GetTransform().LocalToWorldMatrix(), view.StepFraction);
        // Depth is measured along the view direction, not as straight distance, so sprites on a
        // plane parallel to the screen get equal depths.
        const float depth = glm::dot(glm::vec3(pose[3]) - view.CameraPosition, view.CameraForward);
        _sprites.push_back({depth, sprite, pose});
    }
    std::sort(_sprites.begin(), _sprites.end(),
              [](const SortedSprite& a, const SortedSprite& b) { return a.Depth > b.Depth; });
    for (const SortedSprite& s : _sprites)
    {
        const glm::vec3 xAxis(s.Pose[0]);
        const glm::vec3 yAxis(s.Pose[1]);
        const glm::vec2 half = s.Sprite->Size * 0.5f;
        glm::vec3 right = xAxis * half.x;
        glm::vec3 up = yAxis * half.y;
        if (s.Sprite->FaceCamera)
        {
            // The camera gives the direction and the pose keeps its scale: a width of 3 with an x
            // axis of length 2 gives a half width of 1.5 * 2 = 3.
            right = view.CameraRight * (glm::length(xAxis) * half.x);
            up = view.CameraUp * (glm::length(yAxis) * half.y);
        }
        AddQuad(glm::vec3(s.Pose[3]), right, up, s.Sprite->Color, 0.0f, s.Sprite->GetTexture());
    }
}

// Particles are added in their system's order, without depth sorting. They have no texture, so
// they all share one run, which may begin with untextured sprites.
void GlBillboardPass::CollectParticles(const GlFrameView& view)
{
    for (const ParticleSystem* system : ParticleSystem::Visible())
        for (const ParticleSystem::Particle& p : system->Particles())
        {
            // The share of life used, so age 1 of 4 gives 0.25; a lifetime of zero counts as fully
            // aged and avoids the division.
            const float t = p.Lifetime > 0.0f ? p.Age / p.Lifetime : 1.0f;
            const float half = system->SizeAt(t) * 0.5f;
            if (half <= 0.0f)
                continue;
            AddQuad(p.Position, view.CameraRight * half, view.CameraUp * half, system->ColorAt(t), 1.0f,
                    nullptr);
        }
}

void GlBillboardPass::EnsureQuadIndices(std::size_t quads)
{
    if (quads <= _indexQuads)
        return;
    // Grows to twice the need so that a slowly rising count seldom rebuilds it: 300 quads reserve
    // 600, and 10 reserve the minimum of 256.
    _indexQuads = std::max<std::size_t>(quads * 2, 256);
    _quadIndices.clear();
    _quadIndices.reserve(_indexQuads * 6);
    for (std::size_t q = 0; q < _indexQuads; ++q)
    {
        // Two triangles share the quad's first and third corners; quad 2 starts at vertex 8 and
        // gives 8, 9, 10, 8, 10, 11.
        const auto b = static_cast<std::uint32_t>(q * 4);
        for (std::uint32_t i : {0u, 1u, 2u, 0u, 2u, 3u})
            _quadIndices.push_back(b + i);
    }
    glBindVertexArray(_vao);
    glBufferData(GL_ELEMENT_ARRAY_BUFFER,
                 static_cast<GLsizeiptr>(_quadIndices.size() * sizeof(std::uint32_t)), _quadIndices.data(),
                 GL_STATIC_DRAW);
    glBindVertexArray(0);
}

void GlBillboardPass::Draw(const GlFrameView& view, GlTextureCache& textures)
{
    // Cleared before the early return, so QuadCount gives 0 for a frame without quads.
    _vertices.clear();
    _runs.clear();
    CollectSprites(view);
    CollectParticles(view);
    if (_vertices.empty())
        return;

    EnsureQuadIndices(_vertices.size() / 4);
    glBindBuffer(GL_ARRAY_BUFFER, _vertexBuffer);
    StreamToBuffer(GL_ARRAY_BUFFER, _vertices, _vertexCapacity, 1024);

    glUseProgram(_program.Id());
    glUniformMatrix4fv(_viewProjection, 1, GL_FALSE, glm::value_ptr(view.ViewProjection));
    glUniform1i(_texture, 0);
    glActiveTexture(GL_TEXTURE0);
    glBindVertexArray(_vao);
    glEnable(GL_DEPTH_TEST);
    // Quads are hidden by nearer opaque meshes but write no depth, so they do not cut holes in
    // quads blended after them. Culling is off because a sprite that does not face the camera may
    // be seen from behind.
    glDepthMask(GL_FALSE);
    glDisable(GL_CULL_FACE);
    glEnable(GL_BLEND);
    for (const Run& run : _runs)
    {
        const GLuint id = run.Texture ? textures.Get(*run.Texture, view.Frame) : 0;
        // Mode 0 covers both a run without a texture and one whose id came back as 0; testing id
        // first also keeps a null Texture from being dereferenced.
        glUniform1i(_textureMode, id ? GlTextureCache::Mode(*run.Texture) : 0);
        glBindTexture(GL_TEXTURE_2D, id);
        // The last argument is a byte offset into the index buffer: a run starting at quad 10
        // begins at 10 * 6 * 4 = 240.
        glDrawElements(GL_TRIANGLES, static_cast<GLsizei>(run.QuadCount * 6), GL_UNSIGNED_INT,
                       reinterpret_cast<const void*>(run.FirstQuad * 6 * sizeof(std::uint32_t)));
    }
    glDisable(GL_BLEND);
    // Depth writes are turned back on because a later depth clear would also obey the mask.
    glDepthMask(GL_TRUE);
    glBindVertexArray(0);
}

} // namespace Engine::Backends
