// ESTwirloLinksPosAndRot: lays the coil's links out along a cubic Bézier curve every frame and places the
// camera focus.
//
// The movement systems move only the two ends and their control directions; this system turns that state
// into the visible coil: each active link sits at an equal step of the curve parameter from the following
// end to the lead end, turned so that its up axis points along the curve towards the lead end.
//
// The ends move once per physics step, frames come at the display's rate: each frame lays the links out
// from the ends' positions between the last two steps (by how far the frame has come into the next step),
// as the renderer draws everything physics moves, so the coil moves smoothly at 60, 120 or 144 Hz. Ends
// placed outside the steps (standing the coil up, carrying it somewhere) are taken as they are at once.
#pragma once

#include "framework/ecs/OnEntitySystem.h"

#include <array>
#include <glm/glm.hpp>
#include <memory>
#include <unordered_map>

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
    /// The four control points of the curve of `coil` with its ends at `end1` and `end2`: the following end,
    /// its control point, the lead end's control point, the lead end (z 0).
    static std::array<glm::vec2, 4> ControlPoints(const Components::CTwirlo& coil, const glm::vec3& end1,
                                                  const glm::vec3& end2);
    /// Places every active link of `coil` and its camera focus from its ends where they are. Allocates
    /// nothing.
    static void UpdateLinksPosAndDir(Components::CTwirlo& coil);
    /// The same with the ends at `end1` and `end2` (world positions of End1 and End2).
    static void UpdateLinksPosAndDir(Components::CTwirlo& coil, const glm::vec3& end1, const glm::vec3& end2);

protected:
    void OnEntityRegistered(Vantor::Core::ECS::Entity* entity) override;
    void OnEntityUnregistered(Vantor::Core::ECS::Entity* entity) override;

private:
    /// The ends' positions at the end of the last two physics steps.
    struct EndSteps
    {
        Components::CTwirlo* Coil = nullptr;
        glm::vec3 Previous[2]{};
        glm::vec3 Last[2]{};
        double LastStepTime = 0;

        void Restart(const glm::vec3& end1, const glm::vec3& end2);
        /// Restarts when the ends are not where the last step left them.
        void Notice(const glm::vec3& end1, const glm::vec3& end2);
        void Record(const glm::vec3& end1, const glm::vec3& end2, double now);
        /// End1 and End2 for this frame.
        void Resolve(const glm::vec3& end1, const glm::vec3& end2, double now, glm::vec3 (&out)[2]);
    };
    static void LayOut(EndSteps& steps);

    std::unordered_map<Vantor::Core::ECS::Entity*, std::unique_ptr<EndSteps>> _endSteps;
};

} // namespace Twirlo::Systems
