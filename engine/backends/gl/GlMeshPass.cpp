/*
 * Turns the visible renderers into sorted instances and draws them in runs that share a mesh and
 * its state. Collect writes an instance, a sort key and a screen rectangle per renderer that has a
 * material; Upload copies the instances to the GPU in key order; Draw then walks the keys and
 * hands each run to DrawGroup. _order and _upload match position by position, so a run's place in
 * _order is also its place in the instance buffer. MeshIndex builds meshes on first use, and its
 * indices go into the keys, which works because _meshes only grows until the destructor.
 */
#include "engine/backends/gl/GlMeshPass.h"

#include "engine/backends/gl/GlShaders.h"
#include "engine/backends/gl/GlStreamBuffer.h"
#include "engine/core/Log.h"
#include "engine/render/MeshRenderer.h"

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <glm/gtc/type_ptr.hpp>

namespace Engine::Backends {
namespace {

// The key light comes from above, a little from the left and from in front; warm white. The fill is a
// hemisphere: a faintly cool sky light from above, a soft warm bounce from below, bright enough that the
// sides away from the light keep their colour instead of going grey.
const glm::vec3 LightDirection = glm::normalize(glm::vec3(-0.45f, 0.8f, 0.55f));
const glm::vec3 LightColor{0.62f, 0.6f, 0.56f};
const glm::vec3 SkyFill{0.58f, 0.6f, 0.64f};
const glm::vec3 GroundFill{0.42f, 0.39f, 0.4f};

constexpr GLuint InstanceFirstLocation = 2; // a_ModelRow0 .. a_Emission: locations 2..6
// Three matrix rows, the colour and the emission, one vec4 each. Locations 0 and 1 belong to the
// mesh's position and normal.
constexpr GLuint InstanceAttributes = 5;

// Flags of a sort key. Bits 32 to 60 hold the mesh index and the low 32 bits the order within a
// group. The transparent flag is the highest bit in use, so it outranks everything else and those
// instances come last. Mesh 3 has the upper half 0x00000003 when opaque, 0x20000003 when mirrored
// and 0x40000003 when transparent.
enum : std::uint64_t
{
    KeyTransparent = 1ull << 62,
    KeyMirrored = 1ull << 61,
};

/// Orders opaque instances of a mesh nearest first, by their origin's depth along the camera's view, so
/// the depth test hides what later instances would have shaded over (a software renderer then skips
/// those pixels' shading). Depths of zero and more, as float bits, sort as their values do.
std::uint64_t NearFirst(const glm::mat4& model, const GlFrameView& view)
{
    // A negative float has its sign bit set and would sort behind all positive ones, so an origin
    // behind the camera counts as depth 0. As bits, 1.0 is 0x3F800000 and 2.0 is 0x40000000, so
    // the nearer one sorts first.
    const float depth =
        std::max(glm::dot(glm::vec3(model[3]) - view.CameraPosition, view.CameraForward), 0.0f);
    std::uint32_t bits = 0; // std::bit_cast is missing from the web build's standard library
    std::memcpy(&bits, &depth, sizeof bits);
    return bits;
}

} // namespace

// Uniform throws for a name the shaders lack, and it needs the linked program, so _program has to
// stay declared ahead of the locations. The buffer is made last: the destructor does not run when
// a constructor throws, and nothing would free it.
GlMeshPass::GlMeshPass(MeshDetail detail)
    : _detail(detail), _program("Lit", Shaders::LitVertex, Shaders::LitFragment),
      _viewProjection(_program.Uniform("u_ViewProjection")),
      _cameraPosition(_program.Uniform("u_CameraPosition")),
      _lightDirection(_program.Uniform("u_LightDirection")), _lightColor(_program.Uniform("u_LightColor")),
      _skyColor(_program.Uniform("u_SkyColor")), _groundColor(_program.Uniform("u_GroundColor")),
      _rimColor(_program.Uniform("u_RimColor"))
{
    glGenBuffers(1, &_instanceBuffer);
}

// GpuMesh holds bare GL names and has no destructor, so its copies are harmless and the names are
// freed here, once.
GlMeshPass::~GlMeshPass()
{
    for (const GpuMesh& m : _meshes)
    {
        glDeleteVertexArrays(1, &m.Vao);
        glDeleteBuffers(1, &m.Vertices);
        glDeleteBuffers(1, &m.Indices);
    }
    glDeleteBuffers(1, &_instanceBuffer);
}

// Finds the mesh by its canonical description, or builds and stores it. The search is linear and
// runs for each collected renderer in each frame. Descriptions with the same canonical form share
// the mesh built for the first of them.
std::uint32_t GlMeshPass::MeshIndex(const MeshDescription& description)
{
    const MeshDescription key = MeshGeometry::Canonical(description);
    for (std::size_t i = 0; i < _meshes.size(); ++i)
        if (_meshes[i].Key == key)
            return static_cast<std::uint32_t>(i);

    const MeshGeometry geometry = MeshGeometry::Build(description, _detail);
    GpuMesh mesh;
    mesh.Key = key;
    mesh.IndexCount = static_cast<GLsizei>(geometry.Indices.size());
    mesh.DoubleSided = geometry.DoubleSided;
    if (!geometry.Vertices.empty())
    {
        // Starting from a real vertex keeps the origin out of the box when the mesh does not reach
        // it. A mesh without vertices keeps the zero bounds.
        mesh.BoundsMin = mesh.BoundsMax = geometry.Vertices.front().Position;
        for (const MeshVertex& v : geometry.Vertices)
        {
            mesh.BoundsMin = glm::min(mesh.BoundsMin, v.Position);
            mesh.BoundsMax = glm::max(mesh.BoundsMax, v.Position);
        }
    }
    glGenVertexArrays(1, &mesh.Vao);
    glGenBuffers(1, &mesh.Vertices);
    glGenBuffers(1, &mesh.Indices);
    glBindVertexArray(mesh.Vao);
    glBindBuffer(GL_ARRAY_BUFFER, mesh.Vertices);
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(geometry.Vertices.size() * sizeof(MeshVertex)),
                 geometry.Vertices.data(), GL_STATIC_DRAW);
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, sizeof(MeshVertex),
                          reinterpret_cast<const void*>(offsetof(MeshVertex, Position)));
    glEnableVertexAttribArray(1);
    glVertexAttribPointer(1, 3, GL_FLOAT, GL_FALSE, sizeof(MeshVertex),
                          reinterpret_cast<const void*>(offsetof(MeshVertex, Normal)));
    // The vertex array records this binding, so it must be made while mesh.Vao is bound; DrawGroup
    // then gets the indices by binding the vertex array alone.
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, mesh.Indices);
    glBufferData(GL_ELEMENT_ARRAY_BUFFER,
                 static_cast<GLsizeiptr>(geometry.Indices.size() * sizeof(std::uint32_t)),
                 geometry.Indices.data(), GL_STATIC_DRAW);
    // A divisor of 1 advances these attributes once per instance instead of once per vertex. Their
    // pointers are left to DrawGroup, since the offset changes with each group.
    for (GLuint i = 0; i < InstanceAttributes; ++i)
    {
        glEnableVertexAttribArray(InstanceFirstLocation + i);
        glVertexAttribDivisor(InstanceFirstLocation + i, 1);
    }
    glBindVertexArray(0);
    _meshes.push_back(mesh);
    return static_cast<std::uint32_t>(_meshes.size() - 1);
}

PixelRect GlMeshPass::ScreenRect(const GpuMesh& mesh, const glm::mat4& model, const GlFrameView& view) const
{
    constexpr int Margin = 2; // the pixels just outside a silhouette are smoothed too
    const glm::mat4 toClip = view.ViewProjection * model;
    glm::vec2 lo(1e9f);
    glm::vec2 hi(-1e9f);
    for (int corner = 0; corner < 8; ++corner)
    {
        // The bits of the corner number choose the side on each axis: 5 is binary 101, so maximum
        // x, minimum y, maximum z.
        const glm::vec3 p((corner & 1) ? mesh.BoundsMax.x : mesh.BoundsMin.x,
                          (corner & 2) ? mesh.BoundsMax.y : mesh.BoundsMin.y,
                          (corner & 4) ? mesh.BoundsMax.z : mesh.BoundsMin.z);
        const glm::vec4 clip = toClip * glm::vec4(p, 1.0f);
        if (clip.w < 1e-4f) // reaches behind the camera: anywhere on screen
            return {{0, 0}, {view.Width, view.Height}};
        const glm::vec2 ndc = glm::vec2(clip) / clip.w;
        lo = glm::min(lo, ndc);
        hi = glm::max(hi, ndc);
    }
    const glm::vec2 size(view.Width, view.Height);
    // Maps -1..1 to pixels: at width 800, -0.5 becomes (-0.25 + 0.5) * 800 = 200. Clamping before
    // the conversion to int keeps far-off corners from overflowing it. The margin is added
    // afterwards, so a rectangle may reach from -3 to the size plus 3, and users of ScreenRects
    // must expect values outside the frame.
    const glm::vec2 pixelLo = glm::clamp((lo * 0.5f + 0.5f) * size, glm::vec2(-1.0f), size + 1.0f);
    const glm::vec2 pixelHi = glm::clamp((hi * 0.5f + 0.5f) * size, glm::vec2(-1.0f), size + 1.0f);
    return {glm::ivec2(glm::floor(pixelLo)) - Margin, glm::ivec2(glm::ceil(pixelHi)) + Margin};
}

// Refills the per-frame lists; clear keeps their capacity. A renderer without a material gets no
// entry, so indices count collected instances, not renderers. _screenRects keeps this order and
// does not follow the sorting.
void GlMeshPass::Collect(const GlFrameView& view)
{
    _instances.clear();
    _order.clear();
    _screenRects.clear();
    for (MeshRenderer* renderer : MeshRenderer::Visible())
    {
        const Material* material = renderer->GetMaterial();
        if (!material)
            continue;
        const bool unlit = material->Shader == "Unlit";
        if (!unlit && material->Shader != "Lit" &&
            std::find(_warnedShaders.begin(), _warnedShaders.end(), material) == _warnedShaders.end())
        {
            // Remembering the material's address limits the warning to one per material instead of
            // one per frame.
            _warnedShaders.push_back(material);
            Log::Warning("material " + material->AssetPath() + " names the unknown shader '" +
                         material->Shader + "'; it is drawn Lit");
        }
        Instance instance;
        const glm::mat4 model =
            renderer->Pose().Resolve(renderer->GetTransform().LocalToWorldMatrix(), view.StepFraction);
        // glm indexes a matrix by column, so the columns of the transpose are the rows of the
        // model matrix.
        const glm::mat4 rows = glm::transpose(model);
        for (int i = 0; i < 3; ++i)
            instance.ModelRows[i] = rows[i];
        instance.Color = material->DrawnColor(Material::MainColorName);
        // The emission colour's own alpha is dropped; the slot carries the lit flag instead.
        instance.Emission =
            glm::vec4(glm::vec3(material->DrawnColor(Material::EmissionColorName)), unlit ? 0.0f : 1.0f);

        const std::uint32_t mesh = MeshIndex(renderer->Mesh());
        _screenRects.push_back(ScreenRect(_meshes[mesh], model, view));
        std::uint64_t key = static_cast<std::uint64_t>(mesh) << 32;
        if (instance.Color.w < 0.999f)
            key |= KeyTransparent;
        // A negative determinant, as from a scale of (-1, 1, 1), reverses the winding of the
        // triangles. Such instances need their own group because the front face is set per draw
        // call.
        if (glm::determinant(glm::mat3(model)) < 0.0f)
            key |= KeyMirrored;
        const auto index = static_cast<std::uint32_t>(_instances.size());
        // Blending depends on the order, so transparent instances keep the collected order within
        // their group instead of sorting by depth.
        key |= (key & KeyTransparent) ? index : NearFirst(model, view);
        _order.push_back({key, index});
        _instances.push_back(instance);
    }
    // std::sort is not stable; comparing the index on equal keys keeps the order the same from
    // frame to frame.
    std::sort(_order.begin(), _order.end(), [](const SortKey& a, const SortKey& b) {
        return a.Key != b.Key ? a.Key < b.Key : a.Index < b.Index;
    });
}

// Runs even when nothing was collected, so InstanceCount drops to 0 instead of keeping the last
// frame's value.
void GlMeshPass::Upload()
{
    _upload.clear();
    for (const SortKey& k : _order)
        _upload.push_back(_instances[k.Index]);
    glBindBuffer(GL_ARRAY_BUFFER, _instanceBuffer);
    StreamToBuffer(GL_ARRAY_BUFFER, _upload, _instanceCapacity, 64);
}

// Draws `count` instances starting at `first` of the sorted buffer. The draw call itself starts at
// instance 0, so the start goes into the attribute offsets.
void GlMeshPass::DrawGroup(std::uint32_t mesh, std::size_t first, std::size_t count)
{
    const GpuMesh& m = _meshes[mesh];
    glBindVertexArray(m.Vao);
    // glVertexAttribPointer records the buffer bound at the time of the call, so this has to come
    // before the pointers are set.
    glBindBuffer(GL_ARRAY_BUFFER, _instanceBuffer);
    // An Instance is five vec4s, 80 bytes: for first = 3 the base is 240, its second matrix row
    // lies at 256 and its colour at 288.
    const std::size_t base = first * sizeof(Instance);
    const auto at = [base](std::size_t offset) { return reinterpret_cast<const void*>(base + offset); };
    constexpr GLsizei stride = sizeof(Instance);
    for (GLuint row = 0; row < 3; ++row)
        glVertexAttribPointer(InstanceFirstLocation + row, 4, GL_FLOAT, GL_FALSE, stride,
                              at(offsetof(Instance, ModelRows) + row * sizeof(glm::vec4)));
    glVertexAttribPointer(InstanceFirstLocation + 3, 4, GL_FLOAT, GL_FALSE, stride,
                          at(offsetof(Instance, Color)));
    glVertexAttribPointer(InstanceFirstLocation + 4, 4, GL_FLOAT, GL_FALSE, stride,
                          at(offsetof(Instance, Emission)));
    if (m.DoubleSided)
        glDisable(GL_CULL_FACE);
    else
        glEnable(GL_CULL_FACE);
    glDrawElementsInstanced(GL_TRIANGLES, m.IndexCount, GL_UNSIGNED_INT, nullptr,
                            static_cast<GLsizei>(count));
}

void GlMeshPass::Draw(const GlFrameView& view, const glm::vec4& skyTint)
{
    Collect(view);
    Upload();
    if (_upload.empty())
        return;

    glUseProgram(_program.Id());
    glUniformMatrix4fv(_viewProjection, 1, GL_FALSE, glm::value_ptr(view.ViewProjection));
    glUniform3fv(_cameraPosition, 1, glm::value_ptr(view.CameraPosition));
    glUniform3fv(_lightDirection, 1, glm::value_ptr(LightDirection));
    glUniform3fv(_lightColor, 1, glm::value_ptr(LightColor));
    // The sky fill and the rim take a little of the background's own colour, so objects sit in it.
    const glm::vec3 sky = glm::mix(SkyFill, glm::vec3(skyTint) * 0.7f, 0.3f);
    glUniform3fv(_skyColor, 1, glm::value_ptr(sky));
    glUniform3fv(_groundColor, 1, glm::value_ptr(GroundFill));
    // Halfway between white and the tint: a tint channel of 0.2 gives 0.6.
    const glm::vec3 rim = glm::mix(glm::vec3(1.0f), glm::vec3(skyTint), 0.5f);
    glUniform3fv(_rimColor, 1, glm::value_ptr(rim));

    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LEQUAL);
    std::size_t first = 0;
    while (first < _order.size())
    {
        // The upper half of the key holds the flags and the mesh, everything a draw call's state
        // depends on. Sorting made equal halves adjacent, so the scan below finds the whole group.
        const std::uint64_t group = _order[first].Key >> 32;
        std::size_t last = first + 1;
        while (last < _order.size() && (_order[last].Key >> 32) == group)
            ++last;
        const bool transparent = (group << 32) & KeyTransparent;
        // Mirrored triangles arrive clockwise; without the switch, culling would remove their
        // visible sides.
        glFrontFace((group << 32) & KeyMirrored ? GL_CW : GL_CCW);
        glDepthMask(transparent ? GL_FALSE : GL_TRUE);
        if (transparent)
            glEnable(GL_BLEND);
        else
            glDisable(GL_BLEND);
        // The mask strips the two flags, which sit at bits 29 and 30 after the shift: 0x40000003
        // becomes mesh 3.
        DrawGroup(static_cast<std::uint32_t>(group & 0x1FFFFFFFu), first, last - first);
        first = last;
    }
    glFrontFace(GL_CCW);
    // A depth clear obeys this mask too, so leaving it off after a transparent group would keep
    // the old depths in the next clear.
    glDepthMask(GL_TRUE);
    glDisable(GL_BLEND);
    glDisable(GL_CULL_FACE);
    glBindVertexArray(0);
}

} // namespace Engine::Backends
