#include "engine/render/Camera.h"

#include "engine/core/Application.h"
#include "engine/core/EnumNames.h"
#include "engine/core/TypeRegistration.h"

#include <algorithm>
#include <glm/gtc/matrix_transform.hpp>
#include <vector>

namespace Engine {

namespace {

/// Every camera that exists, in creation order.
std::vector<Camera*>& AllCameras()
{
    static std::vector<Camera*> cameras;
    return cameras;
}

} // namespace

Camera::Camera()
{
    AllCameras().push_back(this);
}

Camera::~Camera()
{
    std::erase(AllCameras(), this);
}

Camera* Camera::Main()
{
    if (!Application::HasCurrent())
        return nullptr;
    const World& world = Application::Current().GetWorld();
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

glm::mat4 Camera::ProjectionMatrix(float aspect) const
{
    if (Projection == CameraProjection::Orthographic)
        return glm::ortho(-OrthographicSize * aspect, OrthographicSize * aspect, -OrthographicSize,
                          OrthographicSize, NearClip, FarClip);
    return glm::perspective(glm::radians(FieldOfView), aspect, NearClip, FarClip);
}

} // namespace Engine

ENGINE_REGISTER_ENUM(Engine::CameraProjection, {{"Perspective", Engine::CameraProjection::Perspective},
                                                {"Orthographic", Engine::CameraProjection::Orthographic}})
ENGINE_REGISTER_ENUM(Engine::DepthTextureMode,
                     {{"None", Engine::DepthTextureMode::None}, {"Depth", Engine::DepthTextureMode::Depth}})
ENGINE_REGISTER_TYPE(Engine::Camera, Engine::Behaviour,
                     .Field("IsMain", &Engine::Camera::IsMain)
                         .Field("Projection", &Engine::Camera::Projection)
                         .Field("FieldOfView", &Engine::Camera::FieldOfView)
                         .Field("OrthographicSize", &Engine::Camera::OrthographicSize)
                         .Field("NearClip", &Engine::Camera::NearClip)
                         .Field("FarClip", &Engine::Camera::FarClip)
                         .Field("BackgroundTop", &Engine::Camera::BackgroundTop)
                         .Field("BackgroundBottom", &Engine::Camera::BackgroundBottom)
                         .Field("DepthMode", &Engine::Camera::DepthMode))
