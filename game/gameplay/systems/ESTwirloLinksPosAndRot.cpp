#include "game/gameplay/systems/ESTwirloLinksPosAndRot.h"

#include "engine/reactive/Ticks.h"
#include "framework/ecs/SystemDeclarations.h"
#include "game/gameplay/components/CTwirlo.h"
#include "game/gameplay/geometry/CoilGeometry.h"

#include <algorithm>
#include <glm/gtc/quaternion.hpp>

namespace Twirlo::Systems {

using Components::CTwirlo;
using namespace Geometry;

glm::vec2 ESTwirloLinksPosAndRot::GetCubicBezierPoint(float t, const glm::vec2& p0, const glm::vec2& p1,
                                                      const glm::vec2& p2, const glm::vec2& p3)
{
    const glm::vec2 c = 3.0f * (p1 - p0);
    const glm::vec2 b = 3.0f * (p2 - p1) - c;
    const glm::vec2 a = p3 - p0 - c - b;
    return a * (t * t * t) + b * (t * t) + c * t + p0;
}

void ESTwirloLinksPosAndRot::UpdateLinksPosAndDir(CTwirlo& coil)
{
    const glm::vec3 f = coil.FollowingEndPos();
    const glm::vec3 l = coil.LeadEndPos();
    const float h = coil.Height();
    const float d = std::min(2.0f * h, 0.5f * glm::distance(f, l));
    const glm::vec2 sp(f);
    const glm::vec2 spControl = glm::vec2(f + d * Normalise(coil.FollowingEndCPDir));
    const glm::vec2 epControl = glm::vec2(l + d * Normalise(coil.LeadEndCPDir));
    const glm::vec2 ep(l);
    auto point = [&](float t) {
        return glm::vec3(GetCubicBezierPoint(t, sp, spControl, epControl, ep), 0.0f);
    };

    const std::size_t n = coil.ActiveLinks.size();
    for (std::size_t i = 0; i < n; ++i)
    {
        // One link has no spacing to divide: it sits at index 0's end.
        float t = n > 1 ? static_cast<float>(i) / static_cast<float>(n - 1) : 0.0f;
        if (coil.Reversed)
            t = 1.0f - t;
        const glm::vec3 position = point(t);
        const glm::vec3 dir = i + 1 < n || n == 1 ? point(t + 0.01f) - position : position - point(t - 0.01f);
        Engine::Transform& link = coil.ActiveLinks[i]->GetTransform();
        link.SetPosition(position);
        link.SetRotation(glm::angleAxis(glm::radians(SignedAngle(Up, dir)), Depth));
    }

    if (Engine::SceneObject* focus = coil.CameraFocus.Get())
    {
        const float w = l.x - f.x;
        float x = l.x;
        if (coil.LeadFinishedStep)
            x = l.x - std::min(h, w);
        else if (w > h)
            x = l.x - std::min(h, w - h);
        focus->GetTransform().SetPosition({x, (l.y + f.y) / 2.0f, l.z});
    }
}

void ESTwirloLinksPosAndRot::OnEntityRegistered(Vantor::Core::ECS::Entity* entity)
{
    CTwirlo* coil = entity->EComponent<CTwirlo>();
    if (!coil)
        return;
    UpdateLinksPosAndDir(*coil);
    AddToEntityDisposable(entity,
                          Engine::Ticks::EveryFrame().Subscribe([coil] { UpdateLinksPosAndDir(*coil); }));
}

} // namespace Twirlo::Systems

VANTOR_REGISTER_SYSTEM(Twirlo::Systems::ESTwirloLinksPosAndRot, Vantor::Core::ECS::OnEntitySystem,
                       .RegisterAutomatically(6).OnEntitiesWithComponents<Twirlo::Components::CTwirlo>())
