#include "engine/render/Camera.h"

#include "engine/core/Application.h"
#include "engine/core/EnumNames.h"
#include "engine/core/TypeRegistration.h"

#include <glm/gtc/matrix_transform.hpp>

namespace Engine {

Camera* Camera::Main()
{
    if (!Application::HasCurrent())
        return nullptr;
    for (Camera* camera : Application::Current().GetWorld().FindObjectsOfType<Camera>())
        if (camera->IsMain && camera->IsActiveAndEnabled())
            return camera;
    return nullptr;
}

glm::mat4 Camera::ViewProjection(float aspect) const
{
    const glm::mat4 view = GetTransform().WorldToLocalMatrix();
    glm::mat4 projection;
    if (Projection == CameraProjection::Orthographic)
        projection = glm::ortho(-OrthographicSize * aspect, OrthographicSize * aspect, -OrthographicSize,
                                OrthographicSize, NearClip, FarClip);
    else
        projection = glm::perspective(glm::radians(FieldOfView), aspect, NearClip, FarClip);
    return projection * view;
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
