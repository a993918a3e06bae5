// UIElementCameraAnchor: keeps a world-space object (a screen's particle effects) at a fixed point of the
// view of the main camera, so effects that belong to a screen show where the screen wants them, wherever
// the camera has gone.
//
//   {"type": "Twirlo::UI::UIElementCameraAnchor", "fields": {"ViewportPoint": [0.2, 0.6], "Distance": 6}}
//
// ViewportPoint is the spot on the screen (0..1 from the bottom-left corner), Distance how far in front of
// the camera. The object is placed when it is enabled (so an effect played right after activating it
// starts there) and after every frame's ticks; its rotation is the world's, so effects emit upwards. Without
// a main camera it stays where it is.
#pragma once

#include "engine/core/Behaviour.h"

#include <glm/glm.hpp>

namespace Twirlo::UI {

class UIElementCameraAnchor final : public Engine::Behaviour
{
public:
    glm::vec2 ViewportPoint{0.5f};
    float Distance = 6.0f;

    /// Moves the object to its point of the main camera's view now.
    void Place();

protected:
    void OnEnable() override { Place(); }
    void OnLateTick() override { Place(); }
};

} // namespace Twirlo::UI
