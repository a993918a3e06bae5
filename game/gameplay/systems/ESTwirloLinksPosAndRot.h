// ESTwirloLinksPosAndRot: lays the coil's links out along a cubic Bézier curve every frame and places the
// camera focus.
//
// The movement systems move only the two ends and their control directions; this system turns that state
// into the visible coil: each active link sits at an equal step of the curve parameter from the following
// end to the lead end, turned so that its up axis points along the curve towards the lead end.
#pragma once

#include "framework/ecs/OnEntitySystem.h"

#include <glm/glm.hpp>

namespace Twirlo::Components {
class CTwirlo;
}

namespace Twirlo::Systems {

class ESTwirloLinksPosAndRot final : public Vantor::Core::ECS::OnEntitySystem
{
public:
    /// The cubic Bézier curve in polynomial form; t is not clamped (values outside [0, 1] extrapolate).
    static glm::vec2 GetCubicBezierPoint(float t, const glm::vec2& p0, const glm::vec2& p1,
                                         const glm::vec2& p2, const glm::vec2& p3);
    /// Places every active link of `coil` and its camera focus. Allocates nothing.
    static void UpdateLinksPosAndDir(Components::CTwirlo& coil);

protected:
    void OnEntityRegistered(Vantor::Core::ECS::Entity* entity) override;
};

} // namespace Twirlo::Systems
