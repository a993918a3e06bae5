#include "engine/render/Camera.h"

#include "engine/app/Application.h"
#include "engine/core/EngineContext.h"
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
                     ENGINE_FIELD(IsMain) ENGINE_FIELD(Projection) ENGINE_FIELD(FieldOfView)
                         ENGINE_FIELD(OrthographicSize) ENGINE_FIELD(NearClip) ENGINE_FIELD(FarClip)
                             ENGINE_FIELD(BackgroundTop) ENGINE_FIELD(BackgroundBottom)
                                 ENGINE_FIELD(DepthMode))
