// MeshRenderer: draws a procedural mesh on its object with a shared material.
//
// This is the data the window's renderer reads each frame; the null backend draws nothing. A renderer is
// drawn while it is enabled on an active object, with its object's world matrix; Visible() lists those in
// the order they were enabled, so a frame never walks the scene looking for them.
//
//   {"type": "Engine::MeshRenderer",
//    "fields": {"Mesh": {"Shape": "Torus", "Radius": 0.3, "TubeRadius": 0.05},
//               "Material": {"asset": "materials/LinkPurple.json"}}}
//
// Fields:
//   Mesh      the shape and its dimensions (MeshDescription); absent keys keep the defaults below
//   Material  the shared material (an Engine::Material asset); null draws nothing
//
// Shapes, centred on the object's origin, in its local units (the object's scale multiplies them):
//   Box       Size: full extents along x, y, z
//   Torus     Radius: from the centre to the middle of the tube; TubeRadius: the tube's radius. The ring
//             lies in the local XZ plane: its axis is local Y
//   Cylinder  Radius; Height along local Y, caps included
//   Sphere    Radius
//   Quad      Size.x by Size.y in the local XY plane, its face towards local -Z (Size.z is not used)
// The dimensions a shape uses must be finite and above zero; data that breaks this is an error naming the
// field, and SetMesh throws. The material is shared, as materials are (Material.h): recolouring it
// recolours every renderer that draws with it, and SetMaterial swaps which one this renderer draws with.
#pragma once

#include "engine/core/Behaviour.h"
#include "engine/core/FieldCodec.h"
#include "engine/core/Reflect.h"
#include "engine/render/Material.h"
#include "engine/render/RenderPose.h"

#include <cstdint>
#include <glm/glm.hpp>
#include <string>
#include <vector>

namespace Engine {

enum class MeshShape : std::int32_t
{
    Box,
    Torus,
    Cylinder,
    Sphere,
    Quad
};

/// A procedural mesh: its shape and the dimensions that shape uses. Equal descriptions give equal meshes,
/// so a renderer can share one built mesh among them.
struct MeshDescription
{
    MeshShape Shape = MeshShape::Box;
    glm::vec3 Size{1.0f};    ///< Box: full extents; Quad: x by y
    float Radius = 0.5f;     ///< Sphere, Cylinder; Torus: centre to the middle of the tube
    float TubeRadius = 0.1f; ///< Torus
    float Height = 1.0f;     ///< Cylinder

    /// Empty when every dimension the shape uses is finite and above zero; else what is wrong.
    std::string Problem() const;

    friend bool operator==(const MeshDescription&, const MeshDescription&) = default;
};

/// Reads a MeshDescription field by field, then rejects dimensions its shape cannot use.
template <>
struct FieldCodec<MeshDescription>
{
    static void Read(const nlohmann::json& value, MeshDescription& out, LoadContext& context);
};

class MeshRenderer : public Behaviour
{
public:
    ~MeshRenderer() override;

    const MeshDescription& Mesh() const noexcept { return _mesh; }
    /// Throws std::invalid_argument (naming the object) when `mesh` has a Problem().
    void SetMesh(const MeshDescription& mesh);

    /// The shared material drawn with; nullptr when none.
    const Material* GetMaterial() const noexcept { return _material; }
    void SetMaterial(const Material* material) noexcept { _material = material; }

    /// Every renderer enabled on an active object, in the order they were enabled.
    static const std::vector<MeshRenderer*>& Visible() noexcept;

    /// Where the renderer draws its object between physics steps (RenderPose.h); restarted on enabling.
    RenderPose& Pose() noexcept { return _pose; }

protected:
    void OnEnable() final;
    void OnDisable() final;

private:
    template <class>
    friend struct ::Engine::Reflect;

    MeshDescription _mesh;
    const Material* _material = nullptr;
    RenderPose _pose;
};

} // namespace Engine
