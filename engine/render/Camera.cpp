/*
 * Turns a camera's settings into projection matrices and picks the main camera among the living
 * ones. Construction puts a camera in a per-context list and destruction takes it out, so the
 * lookup walks that list and needs no search of the scene. Both matrix functions rest on one
 * half-height computation, where narrow viewports are widened, so perspective and orthographic
 * views widen alike.
 */
#include "engine/render/Camera.h"

#include "engine/app/Application.h"
#include "engine/core/EngineContext.h"
#include "engine/core/EnumNames.h"
#include "engine/core/TypeRegistration.h"

#include <algorithm>
#include <cmath>
#include <glm/gtc/matrix_transform.hpp>
#include <vector>

namespace Engine {

namespace {

/// Every camera that exists, in creation order.
std::vector<Camera*>& AllCameras()
{
    struct Slot // this function's own slot of the engine context
    {
        std::vector<Camera*> Value;
    };
    return ContextState<Slot>().Value;
}

} // namespace

Camera::Camera()
{
    AllCameras().push_back(this);
}

Camera::~Camera()
{
    // std::erase keeps the order of the rest, which Main() relies on.
    std::erase(AllCameras(), this);
}

Camera* Camera::Main()
{
    if (!Application::HasCurrent())
        return nullptr;
    const World& world = Application::Current().GetWorld();
    // The constructor lists every camera, so disabled ones, ones awaiting destruction and ones in
    // other worlds turn up here too; each test drops one of these kinds.
    for (Camera* camera : AllCameras())
        if (camera->IsMain && camera->IsActiveAndEnabled() && !camera->GetSceneObject().IsDestroyPending() &&
            &camera->GetSceneObject().GetWorld() == &world)
            return camera;
    return nullptr;
}

glm::mat4 Camera::ViewProjection(float aspect) const
{
    return ProjectionMatrix(aspect) * GetTransform().WorldToLocalMatrix();
}

// With OrthographicSize 5, MinAspect 1 and aspect 0.5 the result is 5 * 1 / 0.5 = 10, and the half
// width 10 * 0.5 = 5 is what aspect 1 shows.
float Camera::HalfHeightFor(float aspect) const
{
    // The perspective value is the tangent of the half angle, since a tangent scales linearly with
    // the visible height and an angle does not.
    const float authored = Projection == CameraProjection::Orthographic
                               ? OrthographicSize
                               : std::tan(glm::radians(FieldOfView) / 2.0f);
    // Narrower than MinAspect: as tall as it takes to show MinAspect's width.
    if (MinAspect > 0.0f && aspect > 0.0f && aspect < MinAspect)
        return authored * MinAspect / aspect;
    return authored;
}

glm::mat4 Camera::ProjectionMatrix(float aspect) const
{
    const float halfHeight = HalfHeightFor(aspect);
    if (Projection == CameraProjection::Orthographic)
        return glm::ortho(-halfHeight * aspect, halfHeight * aspect, -halfHeight, halfHeight, NearClip,
                          FarClip);
    // Turns the tangent back into the full vertical angle in radians; without widening that is
    // FieldOfView again.
    return glm::perspective(2.0f * std::atan(halfHeight), aspect, NearClip, FarClip);
}

} // namespace Engine

ENGINE_REGISTER_ENUM(Engine::CameraProjection, {{"Perspective", Engine::CameraProjection::Perspective},
                                                {"Orthographic", Engine::CameraProjection::Orthographic}})
ENGINE_REGISTER_ENUM(Engine::DepthTextureMode,
                     {{"None", Engine::DepthTextureMode::None}, {"Depth", Engine::DepthTextureMode::Depth}})
ENGINE_REGISTER_TYPE(Engine::Camera, Engine::Behaviour,
                     ENGINE_FIELD(IsMain) ENGINE_FIELD(Projection) ENGINE_FIELD(FieldOfView)
                         ENGINE_FIELD(MinAspect) ENGINE_FIELD(OrthographicSize) ENGINE_FIELD(NearClip)
                             ENGINE_FIELD(FarClip) ENGINE_FIELD(BackgroundTop) ENGINE_FIELD(BackgroundBottom)
                                 ENGINE_FIELD(DepthMode))
