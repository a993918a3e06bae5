// GlBillboardPass: sprites and particles, as blended world-space quads drawn after the opaque meshes.
//
// Sprites are drawn farthest first, each in its interpolated pose; then every playing particle system, its
// particles as camera-facing soft discs. Quads are built on the CPU into buffers that keep their capacity,
// and drawn in runs that share a texture.
#pragma once

#include "engine/backends/gl/GlApi.h"
#include "engine/backends/gl/GlFrameView.h"
#include "engine/backends/gl/GlProgram.h"
#include "engine/backends/gl/GlTextureCache.h"

#include <vector>

namespace Engine {
class SpriteRenderer;
}

namespace Engine::Backends {

class GlBillboardPass
{
public:
    GlBillboardPass();
    ~GlBillboardPass();
    GlBillboardPass(const GlBillboardPass&) = delete;
    GlBillboardPass& operator=(const GlBillboardPass&) = delete;

    void Draw(const GlFrameView& view, GlTextureCache& textures);
    /// Quads drawn by the last Draw.
    std::size_t QuadCount() const noexcept { return _vertices.size() / 4; }

private:
    struct Vertex
    {
        glm::vec3 Position;
        glm::vec2 Uv;
        glm::vec4 Color;
        float Disc; ///< 1: a soft disc (particles); 0: the plain or textured quad
    };
    struct Run
    {
        const Texture2D* Texture;
        std::size_t FirstQuad;
        std::size_t QuadCount;
    };
    struct SortedSprite
    {
        float Depth;
        SpriteRenderer* Sprite;
        glm::mat4 Pose;
    };

    void AddQuad(const glm::vec3& centre, const glm::vec3& halfRight, const glm::vec3& halfUp,
                 const glm::vec4& color, float disc, const Texture2D* texture);
    void CollectSprites(const GlFrameView& view);
    void CollectParticles(const GlFrameView& view);
    void EnsureQuadIndices(std::size_t quads);

    GlProgram _program;
    GLint _viewProjection;
    GLint _texture;
    GLint _textureMode;
    GLuint _vao = 0;
    GLuint _vertexBuffer = 0;
    GLuint _indexBuffer = 0;
    std::size_t _vertexCapacity = 0; // vertices the buffer holds
    std::size_t _indexQuads = 0;     // quads the index buffer covers

    std::vector<SortedSprite> _sprites;
    std::vector<Vertex> _vertices;
    std::vector<Run> _runs;
    std::vector<std::uint32_t> _quadIndices;
};

} // namespace Engine::Backends
