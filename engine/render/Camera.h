// Camera: the view the renderer draws the world from.
//
// The camera looks along its object's forward axis (−Z of its rotation, +Y up). Perspective cameras use
// FieldOfView (vertical, degrees); orthographic ones show OrthographicSize world units from the centre to the
// top edge. With a MinAspect, a viewport narrower than it (width / height) widens the view vertically so it
// still shows what a MinAspect viewport shows across: a tall window then sees the whole width of the scene
// at the size a reference screen does, instead of cropping its sides. The background is a vertical gradient
// from BackgroundBottom to BackgroundTop.
//
// Main() is the scene's main camera: the first enabled camera flagged IsMain, in creation order.
#pragma once

#include "engine/core/Behaviour.h"

#include <glm/glm.hpp>

namespace Engine {

enum class CameraProjection
{
    Perspective,
    Orthographic
};

/// What the camera renders besides colour. Depth keeps a depth texture for effects that read it.
enum class DepthTextureMode
{
    None,
    Depth
};

class Camera : public Behaviour
{
public:
    bool IsMain = true;
    CameraProjection Projection = CameraProjection::Perspective;
    float FieldOfView = 50.0f;     ///< vertical, degrees (perspective)
    float OrthographicSize = 5.0f; ///< half the visible height in world units (orthographic)
    float MinAspect = 0.0f;        ///< narrowest width / height shown without cropping the sides; 0: off
    float NearClip = 0.1f;
    float FarClip = 200.0f;
    glm::vec4 BackgroundTop{0.55f, 0.80f, 0.98f, 1.0f};
    glm::vec4 BackgroundBottom{0.93f, 0.96f, 1.0f, 1.0f};
    DepthTextureMode DepthMode = DepthTextureMode::None;

    Camera();
    ~Camera() override;

    /// The scene's main camera, or nullptr. Allocates nothing (the renderer asks every frame).
    static Camera* Main();

    /// Projection × view for a viewport of `aspect` (width / height).
    glm::mat4 ViewProjection(float aspect) const;
    /// The projection alone, for a viewport of `aspect`.
    glm::mat4 ProjectionMatrix(float aspect) const;
    /// Half the visible height at unit distance (perspective) or in world units (orthographic) for a
    /// viewport of `aspect`, after the MinAspect widening.
    float HalfHeightFor(float aspect) const;
};

} // namespace Engine
