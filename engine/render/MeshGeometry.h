// MeshGeometry: the triangles of a procedural mesh (MeshRenderer.h), built once per description.
//
// Every shape is an indexed triangle list, counter-clockwise seen from outside, with unit normals that point
// out of the surface and texture coordinates in 0..1. Flat faces (box sides, cylinder caps, the quad) have
// their own vertices, so their edges stay crisp; curved surfaces share vertices and shade smoothly.
//
//   shape     vertices                        triangles
//   Box       24                              12
//   Torus     (R + 1) (T + 1)                 2 R T       R = TorusRingSegments, T = TorusTubeSegments
//                                                         (Light: LightTorusRingSegments,
//                                                         LightTorusTubeSegments, its tube's corners
//                                                         a little outside the round tube)
//   Cylinder  2 (S + 1) + 2 (S + 2)           4 S         S = CylinderSegments
//   Sphere    (L + 1) (S + 1)                 2 S (L - 1) L = SphereRings, S = SphereSegments
//   Quad      4                               2           double-sided when drawn
#pragma once

#include "engine/render/MeshRenderer.h"

#include <cstdint>
#include <glm/glm.hpp>
#include <vector>

namespace Engine {

/// How finely curved surfaces are divided. Light is for renderers whose vertex work is dear (a software
/// renderer): a torus of an eighth of the triangles, which at game scale looks the same.
enum class MeshDetail
{
    Full,
    Light
};

struct MeshVertex
{
    glm::vec3 Position{0.0f};
    glm::vec3 Normal{0.0f, 1.0f, 0.0f};
    glm::vec2 Uv{0.0f};
};

struct MeshGeometry
{
    static constexpr int TorusRingSegments = 48;
    static constexpr int TorusTubeSegments = 16;
    static constexpr int LightTorusRingSegments = 16;
    static constexpr int LightTorusTubeSegments = 6;
    static constexpr int CylinderSegments = 32;
    static constexpr int SphereSegments = 32;
    static constexpr int SphereRings = 16;

    std::vector<MeshVertex> Vertices;
    std::vector<std::uint32_t> Indices;
    bool DoubleSided = false; ///< drawn from both sides (the quad)

    /// Builds the mesh `description` describes; throws std::invalid_argument when it has a Problem().
    static MeshGeometry Build(const MeshDescription& description, MeshDetail detail = MeshDetail::Full);
    /// The description with the dimensions its shape does not use reset, so equal meshes compare equal.
    static MeshDescription Canonical(const MeshDescription& description);
};

} // namespace Engine
