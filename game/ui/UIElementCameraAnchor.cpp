/*
 * Computes a world position from a viewport point and a distance, using the main camera's pose and
 * projection, and moves its own object there. The result is absolute, so repeated calls do not
 * accumulate.
 */
#include "game/ui/UIElementCameraAnchor.h"

#include "engine/core/TypeRegistration.h"
#include "engine/platform/Screen.h"
#include "engine/render/Camera.h"

#include <cmath>
#include <glm/gtc/quaternion.hpp>

namespace Twirlo::UI {

void UIElementCameraAnchor::Place()
{
    const Engine::Camera* camera = Engine::Camera::Main();
    if (!camera)
        return;
    const Engine::Transform& view = camera->GetTransform();
    // The casts keep the fraction: 1080 by 1920 gives 0.5625, where integer division would give 0.
    const float aspect =
        static_cast<float>(Engine::Screen::Width()) / static_cast<float>(Engine::Screen::Height());
    // Half the visible height at Distance: the frustum's for a perspective camera, the fixed one otherwise.
    const float halfHeight = camera->Projection == Engine::CameraProjection::Perspective
                                 ? Distance * std::tan(glm::radians(camera->FieldOfView) * 0.5f)
                                 : camera->OrthographicSize;
    // Maps 0..1 to -1..1 from the view's centre: (0.2, 0.6) becomes (-0.6, 0.2), then scales by
    // the half width and half height.
    const glm::vec2 offset = (ViewportPoint * 2.0f - 1.0f) * glm::vec2(halfHeight * aspect, halfHeight);
    const glm::vec3 point =
        view.Position() - view.Forward() * Distance + view.Right() * offset.x + view.Up() * offset.y;
    Engine::Transform& own = GetTransform();
    own.SetPosition(point);
    // The identity rotation; glm takes w first.
    own.SetRotation(glm::quat(1.0f, 0.0f, 0.0f, 0.0f));
}

} // namespace Twirlo::UI

ENGINE_REGISTER_TYPE(Twirlo::UI::UIElementCameraAnchor, Engine::Behaviour,
                     ENGINE_FIELD(ViewportPoint) ENGINE_FIELD(Distance))
