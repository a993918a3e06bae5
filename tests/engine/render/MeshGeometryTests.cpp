// Procedural meshes: how many vertices and triangles each shape has, that they fill the dimensions they
// were given, that normals are unit length and point out, and that every triangle winds the way its normals
// face (so culling never removes a visible side).
#include "engine/render/MeshGeometry.h"

#include <gtest/gtest.h>
#include <stdexcept>

using namespace Engine;

namespace {

MeshDescription Describe(MeshShape shape)
{
    MeshDescription d;
    d.Shape = shape;
    d.Size = {1.6f, 0.4f, 2.0f};
    d.Radius = 0.3f;
    d.TubeRadius = 0.045f;
    d.Height = 0.1f;
    return d;
}

struct ShapeCase
{
    MeshShape Shape;
    std::size_t Vertices;
    std::size_t Triangles;
    glm::vec3 Min;
    glm::vec3 Max;
};

constexpr int R = MeshGeometry::TorusRingSegments;
constexpr int T = MeshGeometry::TorusTubeSegments;
constexpr int C = MeshGeometry::CylinderSegments;
constexpr int S = MeshGeometry::SphereSegments;
constexpr int L = MeshGeometry::SphereRings;

const ShapeCase Cases[] = {
    {MeshShape::Box, 24, 12, {-0.8f, -0.2f, -1.0f}, {0.8f, 0.2f, 1.0f}},
    {MeshShape::Torus, (R + 1) * (T + 1), 2 * R* T, {-0.345f, -0.045f, -0.345f}, {0.345f, 0.045f, 0.345f}},
    {MeshShape::Cylinder, 2 * (C + 1) + 2 * (C + 2), 4 * C, {-0.3f, -0.05f, -0.3f}, {0.3f, 0.05f, 0.3f}},
    {MeshShape::Sphere, (L + 1) * (S + 1), 2 * S*(L - 1), {-0.3f, -0.3f, -0.3f}, {0.3f, 0.3f, 0.3f}},
    {MeshShape::Quad, 4, 2, {-0.8f, -0.2f, 0.0f}, {0.8f, 0.2f, 0.0f}},
};

/// Where the surface is locally "out" at a vertex: the normal must point that way.
glm::vec3 Outward(MeshShape shape, const MeshVertex& v)
{
    switch (shape)
    {
    case MeshShape::Torus:
    {
        // Away from the middle of the tube, which runs round the Y axis at the ring's radius.
        const glm::vec3 ring = glm::normalize(glm::vec3(v.Position.x, 0, v.Position.z)) * 0.3f;
        return v.Position - ring;
    }
    case MeshShape::Quad:
        return {0, 0, -1};
    default:
        return v.Position; // convex, centred on the origin
    }
}

} // namespace

TEST(MeshGeometry, EachShapeHasItsCountsFillsItsDimensionsAndFacesOutward)
{
    for (const ShapeCase& c : Cases)
    {
        const MeshDescription description = Describe(c.Shape);
        SCOPED_TRACE(static_cast<int>(c.Shape));
        const MeshGeometry mesh = MeshGeometry::Build(description);
        EXPECT_EQ(mesh.Vertices.size(), c.Vertices);
        ASSERT_EQ(mesh.Indices.size(), c.Triangles * 3);
        EXPECT_EQ(mesh.DoubleSided, c.Shape == MeshShape::Quad);

        glm::vec3 min(1e9f);
        glm::vec3 max(-1e9f);
        for (const MeshVertex& v : mesh.Vertices)
        {
            min = glm::min(min, v.Position);
            max = glm::max(max, v.Position);
            EXPECT_NEAR(glm::length(v.Normal), 1.0f, 1e-5f);
            EXPECT_GT(glm::dot(v.Normal, Outward(c.Shape, v)), 0.0f);
            EXPECT_TRUE(v.Uv.x >= 0.0f && v.Uv.x <= 1.0f && v.Uv.y >= 0.0f && v.Uv.y <= 1.0f);
        }
        for (int axis = 0; axis < 3; ++axis)
        {
            EXPECT_NEAR(min[axis], c.Min[axis], 1e-5f) << "axis " << axis;
            EXPECT_NEAR(max[axis], c.Max[axis], 1e-5f) << "axis " << axis;
        }

        for (std::size_t i = 0; i < mesh.Indices.size(); i += 3)
        {
            const std::uint32_t ia = mesh.Indices[i];
            const std::uint32_t ib = mesh.Indices[i + 1];
            const std::uint32_t ic = mesh.Indices[i + 2];
            ASSERT_LT(std::max({ia, ib, ic}), mesh.Vertices.size());
            const MeshVertex& a = mesh.Vertices[ia];
            const MeshVertex& b = mesh.Vertices[ib];
            const MeshVertex& d = mesh.Vertices[ic];
            const glm::vec3 face = glm::cross(b.Position - a.Position, d.Position - a.Position);
            ASSERT_GT(glm::length(face), 1e-9f) << "triangle " << i / 3 << " has no area";
            EXPECT_GT(glm::dot(face, a.Normal + b.Normal + d.Normal), 0.0f)
                << "triangle " << i / 3 << " winds against its normals";
        }
    }
}

TEST(MeshGeometry, ALightTorusHasAnEighthOfTheTrianglesAndATubeAsThickOnAverage)
{
    const MeshDescription torus = Describe(MeshShape::Torus); // ring radius 0.3, tube radius 0.045
    const MeshGeometry full = MeshGeometry::Build(torus);
    const MeshGeometry light = MeshGeometry::Build(torus, MeshDetail::Light);
    constexpr int LR = MeshGeometry::LightTorusRingSegments;
    constexpr int LT = MeshGeometry::LightTorusTubeSegments;
    EXPECT_EQ(light.Vertices.size(), static_cast<std::size_t>((LR + 1) * (LT + 1)));
    EXPECT_EQ(light.Indices.size() * 8, full.Indices.size());

    // The coarse tube's corners lie outside the round tube and its edges' middles inside, by as much:
    // drawn links are as thick as the round ones, not thinner.
    const auto fromTubeCentre = [](const glm::vec3& p) {
        return glm::distance(p, glm::normalize(glm::vec3(p.x, 0, p.z)) * 0.3f);
    };
    const MeshVertex& corner = light.Vertices[0];
    const MeshVertex& next = light.Vertices[LR + 1]; // the next corner round the tube
    const float cornerDistance = fromTubeCentre(corner.Position);
    const float edgeMiddle = fromTubeCentre(0.5f * (corner.Position + next.Position));
    EXPECT_GT(cornerDistance, 0.045f);
    EXPECT_LT(edgeMiddle, 0.045f);
    EXPECT_NEAR(cornerDistance - 0.045f, 0.045f - edgeMiddle, 1e-5f);
    for (const MeshVertex& v : light.Vertices)
        EXPECT_NEAR(fromTubeCentre(v.Position), cornerDistance, 1e-5f);

    // Shapes without curves to divide are the same at either detail.
    const MeshGeometry box = MeshGeometry::Build(Describe(MeshShape::Box), MeshDetail::Light);
    EXPECT_EQ(box.Vertices.size(), 24u);
}

TEST(MeshGeometry, EqualMeshesShareOneCanonicalDescriptionAndBadOnesAreRefused)
{
    MeshDescription a = Describe(MeshShape::Torus);
    MeshDescription b = a;
    b.Size = {9, 9, 9}; // unused by a torus
    b.Height = 7;
    EXPECT_EQ(MeshGeometry::Canonical(a), MeshGeometry::Canonical(b));
    b.TubeRadius = 0.05f;
    EXPECT_NE(MeshGeometry::Canonical(a), MeshGeometry::Canonical(b));

    MeshDescription quad = Describe(MeshShape::Quad);
    MeshDescription deeper = quad;
    deeper.Size.z = 5;
    EXPECT_EQ(MeshGeometry::Canonical(quad), MeshGeometry::Canonical(deeper)) << "a quad has no depth";

    MeshDescription bad = Describe(MeshShape::Sphere);
    bad.Radius = 0;
    EXPECT_THROW(MeshGeometry::Build(bad), std::invalid_argument);
}
