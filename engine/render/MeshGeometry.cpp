#include "engine/render/MeshGeometry.h"

#include <cmath>
#include <glm/gtc/constants.hpp>
#include <stdexcept>

namespace Engine {
namespace {

constexpr float Tau = glm::two_pi<float>();

std::uint32_t Index(const MeshGeometry& mesh)
{
    return static_cast<std::uint32_t>(mesh.Vertices.size());
}

/// Two triangles over a grid of (columns + 1) × (rows + 1) vertices starting at `base`, row by row; the
/// grid's u runs along a row, v across rows, and the outside is where u × v points.
void GridIndices(MeshGeometry& mesh, std::uint32_t base, int columns, int rows)
{
    const auto stride = static_cast<std::uint32_t>(columns + 1);
    for (int r = 0; r < rows; ++r)
        for (int c = 0; c < columns; ++c)
        {
            const std::uint32_t a =
                base + static_cast<std::uint32_t>(r) * stride + static_cast<std::uint32_t>(c);
            const std::uint32_t b = a + 1;
            const std::uint32_t d = a + stride;
            const std::uint32_t e = d + 1;
            mesh.Indices.insert(mesh.Indices.end(), {a, b, e, a, e, d});
        }
}

/// A flat rectangle: `origin` corner, spanning `u` and `v`, facing u × v.
void Face(MeshGeometry& mesh, glm::vec3 origin, glm::vec3 u, glm::vec3 v)
{
    const glm::vec3 normal = glm::normalize(glm::cross(u, v));
    const std::uint32_t base = Index(mesh);
    mesh.Vertices.push_back({origin, normal, {0, 0}});
    mesh.Vertices.push_back({origin + u, normal, {1, 0}});
    mesh.Vertices.push_back({origin + v, normal, {0, 1}});
    mesh.Vertices.push_back({origin + u + v, normal, {1, 1}});
    GridIndices(mesh, base, 1, 1);
}

void BuildBox(MeshGeometry& mesh, glm::vec3 size)
{
    const glm::vec3 h = size * 0.5f;
    const glm::vec3 x{size.x, 0, 0};
    const glm::vec3 y{0, size.y, 0};
    const glm::vec3 z{0, 0, size.z};
    Face(mesh, {h.x, -h.y, h.z}, -z, y);  // +X
    Face(mesh, {-h.x, -h.y, -h.z}, z, y); // -X
    Face(mesh, {-h.x, h.y, h.z}, x, -z);  // +Y
    Face(mesh, {-h.x, -h.y, -h.z}, x, z); // -Y
    Face(mesh, {-h.x, -h.y, h.z}, x, y);  // +Z
    Face(mesh, {h.x, -h.y, -h.z}, -x, y); // -Z
}

void BuildTorus(MeshGeometry& mesh, float radius, float tube, MeshDetail detail)
{
    const bool light = detail == MeshDetail::Light;
    const int ring = light ? MeshGeometry::LightTorusRingSegments : MeshGeometry::TorusRingSegments;
    const int around = light ? MeshGeometry::LightTorusTubeSegments : MeshGeometry::TorusTubeSegments;
    // A coarse tube's corners stand as far outside the round tube as its edges' middles fall inside, so
    // it is as thick on average: links that touch stay closed.
    if (light)
        tube *= 2.0f / (1.0f + std::cos(Tau / static_cast<float>(2 * around)));
    // u around the ring (about +Y), v around the tube; u × v points out of the tube.
    for (int t = 0; t <= around; ++t)
    {
        const float v = static_cast<float>(t) / static_cast<float>(around);
        const float phi = v * Tau;
        for (int r = 0; r <= ring; ++r)
        {
            const float u = static_cast<float>(r) / static_cast<float>(ring);
            const float theta = -u * Tau;
            const glm::vec3 outward{std::cos(theta), 0.0f, std::sin(theta)};
            const glm::vec3 normal = outward * std::cos(phi) + glm::vec3(0, std::sin(phi), 0);
            mesh.Vertices.push_back({outward * radius + normal * tube, normal, {u, v}});
        }
    }
    GridIndices(mesh, 0, ring, around);
}

/// A disc of `segments` at height `y`, facing +Y when `up`, else -Y: a centre and a closed rim.
void Cap(MeshGeometry& mesh, float radius, float y, bool up, int segments)
{
    const glm::vec3 normal{0, up ? 1.0f : -1.0f, 0};
    const std::uint32_t centre = Index(mesh);
    mesh.Vertices.push_back({{0, y, 0}, normal, {0.5f, 0.5f}});
    for (int s = 0; s <= segments; ++s)
    {
        const float a = static_cast<float>(s) / segments * Tau;
        const glm::vec2 c{std::cos(a), std::sin(a)};
        mesh.Vertices.push_back({{c.x * radius, y, c.y * radius}, normal, c * 0.5f + 0.5f});
    }
    for (int s = 0; s < segments; ++s)
    {
        const std::uint32_t a = centre + 1 + static_cast<std::uint32_t>(s);
        // Going round +angle (x towards z) is clockwise seen from above.
        if (up)
            mesh.Indices.insert(mesh.Indices.end(), {centre, a + 1, a});
        else
            mesh.Indices.insert(mesh.Indices.end(), {centre, a, a + 1});
    }
}

void BuildCylinder(MeshGeometry& mesh, float radius, float height)
{
    constexpr int segments = MeshGeometry::CylinderSegments;
    const float h = height * 0.5f;
    // u around (-angle, so that u × up points out), v up.
    for (int row = 0; row <= 1; ++row)
        for (int s = 0; s <= segments; ++s)
        {
            const float u = static_cast<float>(s) / segments;
            const float a = -u * Tau;
            const glm::vec3 normal{std::cos(a), 0.0f, std::sin(a)};
            mesh.Vertices.push_back(
                {normal * radius + glm::vec3(0, row ? h : -h, 0), normal, {u, static_cast<float>(row)}});
        }
    GridIndices(mesh, 0, segments, 1);
    Cap(mesh, radius, h, true, segments);
    Cap(mesh, radius, -h, false, segments);
}

void BuildSphere(MeshGeometry& mesh, float radius)
{
    constexpr int segments = MeshGeometry::SphereSegments;
    constexpr int rings = MeshGeometry::SphereRings;
    // u around (-angle), v from the south pole to the north pole.
    for (int r = 0; r <= rings; ++r)
    {
        const float v = static_cast<float>(r) / rings;
        const float polar = (v - 0.5f) * glm::pi<float>();
        for (int s = 0; s <= segments; ++s)
        {
            const float u = static_cast<float>(s) / segments;
            const float a = -u * Tau;
            const glm::vec3 normal{std::cos(polar) * std::cos(a), std::sin(polar),
                                   std::cos(polar) * std::sin(a)};
            mesh.Vertices.push_back({normal * radius, normal, {u, v}});
        }
    }
    // The first and last rows of quads meet at a pole: one of each quad's triangles has no area there.
    const auto stride = static_cast<std::uint32_t>(segments + 1);
    for (int r = 0; r < rings; ++r)
        for (int s = 0; s < segments; ++s)
        {
            const std::uint32_t a = static_cast<std::uint32_t>(r) * stride + static_cast<std::uint32_t>(s);
            const std::uint32_t b = a + 1;
            const std::uint32_t d = a + stride;
            const std::uint32_t e = d + 1;
            if (r != 0)
                mesh.Indices.insert(mesh.Indices.end(), {a, b, e});
            if (r != rings - 1)
                mesh.Indices.insert(mesh.Indices.end(), {a, e, d});
        }
}

void BuildQuad(MeshGeometry& mesh, glm::vec2 size)
{
    // Faces -Z: spanning -x then +y from the +x corner makes (-x) × y = -z.
    Face(mesh, {size.x * 0.5f, -size.y * 0.5f, 0}, {-size.x, 0, 0}, {0, size.y, 0});
    mesh.DoubleSided = true;
}

} // namespace

MeshGeometry MeshGeometry::Build(const MeshDescription& description, MeshDetail detail)
{
    if (const std::string problem = description.Problem(); !problem.empty())
        throw std::invalid_argument("MeshGeometry: " + problem);
    MeshGeometry mesh;
    switch (description.Shape)
    {
    case MeshShape::Box:
        BuildBox(mesh, description.Size);
        break;
    case MeshShape::Torus:
        BuildTorus(mesh, description.Radius, description.TubeRadius, detail);
        break;
    case MeshShape::Cylinder:
        BuildCylinder(mesh, description.Radius, description.Height);
        break;
    case MeshShape::Sphere:
        BuildSphere(mesh, description.Radius);
        break;
    case MeshShape::Quad:
        BuildQuad(mesh, description.Size);
        break;
    }
    return mesh;
}

MeshDescription MeshGeometry::Canonical(const MeshDescription& d)
{
    MeshDescription c;
    c.Shape = d.Shape;
    c.Size = glm::vec3(0.0f);
    c.Radius = 0.0f;
    c.TubeRadius = 0.0f;
    c.Height = 0.0f;
    switch (d.Shape)
    {
    case MeshShape::Box:
        c.Size = d.Size;
        break;
    case MeshShape::Torus:
        c.Radius = d.Radius;
        c.TubeRadius = d.TubeRadius;
        break;
    case MeshShape::Cylinder:
        c.Radius = d.Radius;
        c.Height = d.Height;
        break;
    case MeshShape::Sphere:
        c.Radius = d.Radius;
        break;
    case MeshShape::Quad:
        c.Size = glm::vec3(d.Size.x, d.Size.y, 0.0f);
        break;
    }
    return c;
}

} // namespace Engine
