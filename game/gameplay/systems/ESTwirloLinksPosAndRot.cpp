/*
 * Places the coil's links along a Bézier curve whose ends are blended between physics steps. An
 * EndSteps per coil holds the two latest positions of both ends: Notice runs as a step begins,
 * Record when it has completed, and each frame LayOut asks Resolve for the blended ends and passes
 * them to UpdateLinksPosAndDir. The placing functions are static and work from the coil and the
 * ends they are given, so they can also be called outside this cycle.
 */
#include "game/gameplay/systems/ESTwirloLinksPosAndRot.h"

#include "engine/core/Time.h"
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
    const glm::vec3 end1 = coil.End1 ? coil.End1->GetTransform().Position() : glm::vec3(0);
    const glm::vec3 end2 = coil.End2 ? coil.End2->GetTransform().Position() : glm::vec3(0);
    UpdateLinksPosAndDir(coil, end1, end2);
}

std::array<glm::vec2, 4> ESTwirloLinksPosAndRot::ControlPoints(const CTwirlo& coil, const glm::vec3& end1,
                                                               const glm::vec3& end2)
{
    // End1 leads unless the coil is reversed, so the curve runs from the following end to the lead
    // end either way.
    const glm::vec3 f = coil.Reversed ? end1 : end2;
    const glm::vec3 l = coil.Reversed ? end2 : end1;
    const float h = coil.Height();
    // The control points stand off by twice the height, but by no more than half the distance
    // between the ends: with h = 1, ends 10 apart give 2 and ends 3 apart give 1.5.
    const float d = std::min(2.0f * h, 0.5f * glm::distance(f, l));
    return {glm::vec2(f), glm::vec2(f + d * Normalise(coil.FollowingEndCPDir)),
            glm::vec2(l + d * Normalise(coil.LeadEndCPDir)), glm::vec2(l)};
}

void ESTwirloLinksPosAndRot::UpdateLinksPosAndDir(CTwirlo& coil, const glm::vec3& end1, const glm::vec3& end2)
{
    const std::array<glm::vec2, 4> cp = ControlPoints(coil, end1, end2);
    auto point = [&](float t) { return glm::vec3(GetCubicBezierPoint(t, cp[0], cp[1], cp[2], cp[3]), 0.0f); };

    const std::size_t n = coil.ActiveLinks.size();
    for (std::size_t i = 0; i < n; ++i)
    {
        // One link has no spacing to divide: it sits at index 0's end.
        float t = n > 1 ? static_cast<float>(i) / static_cast<float>(n - 1) : 0.0f;
        // With 5 links index 1 has t = 0.25, or 0.75 when reversed, which puts index 0 at the lead
        // end.
        if (coil.Reversed)
            t = 1.0f - t;
        const glm::vec3 position = point(t);
        // Both differences run towards growing t, so the direction points to the lead end
        // whichever is used. In a reversed coil the outermost samples lie at 1.01 and -0.01, where
        // the polynomial extrapolates.
        const glm::vec3 dir = i + 1 < n || n == 1 ? point(t + 0.01f) - position : position - point(t - 0.01f);
        Engine::Transform& link = coil.ActiveLinks[i]->GetTransform();
        link.SetPosition(position);
        link.SetRotation(glm::angleAxis(glm::radians(SignedAngle(Up, dir)), Depth));
    }

    if (Engine::SceneObject* focus = coil.CameraFocus.Get())
    {
        const glm::vec3 f = coil.Reversed ? end1 : end2;
        const glm::vec3 l = coil.Reversed ? end2 : end1;
        const float h = coil.Height();
        const float w = l.x - f.x;
        // The focus trails the lead end by at most h. With h = 2 and the lead at x = 5, a width of
        // 5 puts it at 3 in both branches; in mid-step a width of 3 takes off only 1, and a width
        // up to h nothing, so the lag grows without a jump.
        float x = l.x;
        if (coil.LeadFinishedStep)
            x = l.x - std::min(h, w);
        else if (w > h)
            x = l.x - std::min(h, w - h);
        focus->GetTransform().SetPosition({x, (l.y + f.y) / 2.0f, l.z});
    }
}

void ESTwirloLinksPosAndRot::EndSteps::Restart(const glm::vec3& end1, const glm::vec3& end2)
{
    // With both records equal, Resolve returns this position for any blend factor, so LastStepTime
    // need not change.
    Previous[0] = Last[0] = end1;
    Previous[1] = Last[1] = end2;
}

void ESTwirloLinksPosAndRot::EndSteps::Record(const glm::vec3& end1, const glm::vec3& end2, double now)
{
    Previous[0] = Last[0];
    Previous[1] = Last[1];
    Last[0] = end1;
    Last[1] = end2;
    LastStepTime = now;
}

void ESTwirloLinksPosAndRot::EndSteps::Notice(const glm::vec3& end1, const glm::vec3& end2)
{
    // Exact comparison is enough, because Last was copied from these same transforms.
    if (end1 != Last[0] || end2 != Last[1])
        Restart(end1, end2); // placed since the last step: shown where it is, not smeared there
}

void ESTwirloLinksPosAndRot::EndSteps::Resolve(const glm::vec3& end1, const glm::vec3& end2, double now,
                                               glm::vec3 (&out)[2])
{
    Notice(end1, end2);
    // With a step of 0.02 s, a frame 0.005 s after the last step gets t = 0.25: an end that went
    // from 4 to 5 is drawn at 4.25. The clamp holds a late frame at the last position instead of
    // running ahead.
    const double owed = (now - LastStepTime) / static_cast<double>(Engine::Time::FixedDeltaTime());
    const auto t = static_cast<float>(std::clamp(owed, 0.0, 1.0));
    out[0] = glm::mix(Previous[0], Last[0], t);
    out[1] = glm::mix(Previous[1], Last[1], t);
}

namespace {

glm::vec3 PositionOf(const Engine::Handle<Engine::SceneObject>& end)
{
    // An unset end counts as the origin, as in UpdateLinksPosAndDir, so both ways of placing the
    // coil agree.
    return end ? end->GetTransform().Position() : glm::vec3(0);
}

} // namespace

void ESTwirloLinksPosAndRot::LayOut(EndSteps& steps)
{
    CTwirlo& coil = *steps.Coil;
    glm::vec3 ends[2];
    steps.Resolve(PositionOf(coil.End1), PositionOf(coil.End2), Engine::Time::Now(), ends);
    UpdateLinksPosAndDir(coil, ends[0], ends[1]);
}

void ESTwirloLinksPosAndRot::OnEntityRegistered(Vantor::Core::ECS::Entity* entity)
{
    CTwirlo* coil = entity->EComponent<CTwirlo>();
    if (!coil)
        return;
    auto& slot = _endSteps[entity];
    slot = std::make_unique<EndSteps>();
    EndSteps* steps = slot.get();
    steps->Coil = coil;
    steps->Restart(PositionOf(coil->End1), PositionOf(coil->End2));
    steps->LastStepTime = Engine::Time::Now();
    // Lays the links out at once, without waiting for the first frame tick.
    UpdateLinksPosAndDir(*coil);
    // Subscribed before any step handler of the movement: it sees the ends as the last step left them, unless
    // they were placed since.
    AddToEntityDisposable(entity, Engine::Ticks::EveryPhysicsStep().Subscribe([steps] {
        // Needed before the step as well as in Resolve: otherwise Record would shift the position
        // from before the placement into Previous, and the next frames would sweep the coil across
        // the gap.
        steps->Notice(PositionOf(steps->Coil->End1), PositionOf(steps->Coil->End2));
    }));
    AddToEntityDisposable(entity, Engine::Ticks::PhysicsStepCompleted().Subscribe([steps] {
        steps->Record(PositionOf(steps->Coil->End1), PositionOf(steps->Coil->End2), Engine::Time::Now());
    }));
    AddToEntityDisposable(entity, Engine::Ticks::EveryFrame().Subscribe([steps] { LayOut(*steps); }));
}

void ESTwirloLinksPosAndRot::OnEntityUnregistered(Vantor::Core::ECS::Entity* entity)
{
    // Frees the record that the three subscriptions hold by raw pointer, so none of them may run
    // after this.
    _endSteps.erase(entity);
}

} // namespace Twirlo::Systems

VANTOR_REGISTER_SYSTEM(Twirlo::Systems::ESTwirloLinksPosAndRot, Vantor::Core::ECS::OnEntitySystem,
                       .RegisterAutomatically(6).OnEntitiesWithComponents<Twirlo::Components::CTwirlo>())
