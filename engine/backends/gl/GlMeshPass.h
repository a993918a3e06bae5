// GlMeshPass: draws every visible MeshRenderer with the lit (or unlit) shader.
//
// Meshes are built once per distinct description (MeshGeometry) and kept. Each frame the visible renderers
// become one instance each (interpolated model matrix as three rows, the material's "_Color" and
// "_EmissionColor"), sorted so that opaque instances come first, grouped by mesh, and drawn with one
// instanced call per group; within a group opaque instances go nearest first, so the depth test spares the
// shading of what they hide. Instances whose colour is not opaque are drawn after, in renderer order,
// blended, without writing depth. Nothing is allocated once the instance buffers have grown to the scene's
// size.
#pragma once

#include "engine/backends/gl/GlApi.h"
#include "engine/backends/gl/GlEdgeFilter.h"
#include "engine/backends/gl/GlFrameView.h"
#include "engine/backends/gl/GlProgram.h"
#include "engine/render/MeshGeometry.h"

#include <cstdint>
#include <vector>

namespace Engine::Backends {

class GlMeshPass
{
public:
    /// Curved meshes are built with `detail` (Light on a software renderer).
    explicit GlMeshPass(MeshDetail detail = MeshDetail::Full);
    ~GlMeshPass();
    GlMeshPass(const GlMeshPass&) = delete;
    GlMeshPass& operator=(const GlMeshPass&) = delete;

    void Draw(const GlFrameView& view, const glm::vec4& skyTint);
    /// Meshes built so far (one per distinct description).
    std::size_t MeshCount() const noexcept { return _meshes.size(); }
    /// Instances drawn by the last Draw.
    std::size_t InstanceCount() const noexcept { return _upload.size(); }
    /// Where the origin of the `i`-th instance the last Draw drew lies in the world.
    glm::vec3 DrawnOrigin(std::size_t i) const
    {
        const Instance& instance = _upload.at(i);
        return {instance.ModelRows[0].w, instance.ModelRows[1].w, instance.ModelRows[2].w};
    }
    /// The screen rectangle of each instance of the last Draw (its mesh's bounding box, projected),
    /// widened by a pixel or two: where its edges can be.
    const std::vector<PixelRect>& ScreenRects() const noexcept { return _screenRects; }

private:
    struct GpuMesh
    {
        MeshDescription Key;
        GLuint Vao = 0;
        GLuint Vertices = 0;
        GLuint Indices = 0;
        GLsizei IndexCount = 0;
        bool DoubleSided = false;
        glm::vec3 BoundsMin{0.0f}; // of the vertices, in the mesh's own space
        glm::vec3 BoundsMax{0.0f};
    };
    struct Instance
    {
        glm::vec4 ModelRows[3]; ///< the model matrix's top three rows (its last is 0 0 0 1)
        glm::vec4 Color;
        glm::vec4 Emission; ///< rgb emission; a: 1 lit, 0 unlit
    };
    struct SortKey
    {
        std::uint64_t Key;
        std::uint32_t Index;
    };

    std::uint32_t MeshIndex(const MeshDescription& description);
    void Collect(const GlFrameView& view);
    PixelRect ScreenRect(const GpuMesh& mesh, const glm::mat4& model, const GlFrameView& view) const;
    void Upload();
    void DrawGroup(std::uint32_t mesh, std::size_t first, std::size_t count);

    MeshDetail _detail;
    GlProgram _program;
    GLint _viewProjection;
    GLint _cameraPosition;
    GLint _lightDirection;
    GLint _lightColor;
    GLint _skyColor;
    GLint _groundColor;
    GLint _rimColor;

    std::vector<GpuMesh> _meshes;
    std::vector<Instance> _instances; // in renderer order
    std::vector<SortKey> _order;
    std::vector<Instance> _upload; // in drawing order
    std::vector<PixelRect> _screenRects;
    GLuint _instanceBuffer = 0;
    std::size_t _instanceCapacity = 0;
    std::vector<const void*> _warnedShaders;
};

} // namespace Engine::Backends
