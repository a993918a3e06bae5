// ESTwirloMovement: walks, bursts and recovers the coil.
//
// A step: the lead end lifts one coil height forward, falls under constant acceleration until it meets the
// ground, the following end travels to one coil height above the landed lead end, and the ends swap roles.
// Holding the press while the coil has consumable links and its angle is inside the burst window shoots the
// lead end off along the coil's tangent, spending links as it flies; it then falls and the step completes.
// Striking ground in the wrong place, or touching an obstacle, costs LinksLostOnCollision consumable links
// (or explodes the coil when it cannot pay) and carries the lead end back above the following end, higher
// after each wrong strike in a row.
//
// Only the two ends and their control directions move here; ESTwirloLinksPosAndRot lays the links out.
//
// Timing: the lead-end routines follow the engine's routine rule — the first advance runs inside the call
// that starts a routine, each later one once per physics step after that step's tick handlers. Tick
// handlers of a step run in the order they were subscribed: following end, obstacle check, finish check,
// burst flight.
//
// The finish: the first finish step the lead end touches multiplies the round's coins by its number; the
// lead end glides onto the step's rest point, the following end comes up over it, and the win is raised.
//
// Falling off: a lead end that drops FallLossMargin below the level's floor (its lowest ground or finish
// collider) can land nowhere; the coil stops, FellOffLevel fires and the round is lost.
//
// Bags: every subscription of a step lives in the coil's StepDisposable (clearing it stops the coil), those
// of a burst also in BurstDisposable, the lead-end chains also in LeadLinkMovementDisposable. When the coil
// leaves this system its entity bag clears those three, which ends all of them.
#pragma once

#include "engine/async/AsyncTask.h"
#include "engine/async/FrameRoutine.h"
#include "engine/core/Handle.h"
#include "engine/physics/LayerMask.h"
#include "framework/ecs/OnEntitySystem.h"

#include <array>
#include <glm/glm.hpp>

namespace Engine {
class Collider;
}
namespace Vantor::Modules::Input {
class MInput;
}
namespace Twirlo::Components {
class CTwirlo;
class CFinishStep;
} // namespace Twirlo::Components
namespace Twirlo::AppManagers {
class MGame;
}

namespace Twirlo::Systems {

class ESTwirloMovement final : public Vantor::Core::ECS::OnEntitySystem
{
public:
    /// Radius of every ground and obstacle probe.
    static constexpr float ProbeRadius = 0.01f;

    /// True when a probe sphere at `point` overlaps a collider on the "Ground" layer.
    bool IsCollidingWithGround(const glm::vec3& point);

protected:
    Engine::AsyncTask<> OnSystemEnable() override;
    void OnEntityRegistered(Vantor::Core::ECS::Entity* entity) override;

private:
    using CTwirlo = Components::CTwirlo;

    // --- the step cycle ---
    void StartStep(CTwirlo& coil);
    void EndStep(CTwirlo& coil);
    Engine::FrameRoutine StepChain(CTwirlo& coil);
    Engine::FrameRoutine LeadEndStepStartMovement(CTwirlo& coil);
    Engine::FrameRoutine LeadEndDescentMovement(CTwirlo& coil);
    Engine::FrameRoutine AlignAfterLanding(CTwirlo& coil); // both align routines together
    Engine::FrameRoutine AlignLeadEndCPDirAfterLanding(CTwirlo& coil);
    Engine::FrameRoutine AlignFollowingEndCPDirAfterLeadLanding(CTwirlo& coil);
    void FollowingLinkMovement(CTwirlo& coil, bool finishMovement);
    bool CheckForWrongUpCollision(CTwirlo& coil, bool extraHeight);
    bool CheckForWrongDownCollision(CTwirlo& coil, bool extraHeight);

    // --- burst ---
    void BindBurstInput(CTwirlo& coil);
    bool TryStartBurst(CTwirlo& coil); // the trigger's test; true when it started a burst
    void StartBurst(CTwirlo& coil, float angle);
    void PerformBurstMovement(CTwirlo& coil);
    Engine::Subscription SpendBurstLinksOverTime(CTwirlo& coil);
    static bool BurstSpendingEnded(const CTwirlo& coil);
    void SpendDueBurstLinks(CTwirlo& coil);
    void SpendBurstLinks(CTwirlo& coil, float linksLeft); // linksLeft: what the burst should have left
    void OnBurstEnd(CTwirlo& coil);
    Engine::FrameRoutine AfterBurstChain(CTwirlo& coil);
    Engine::FrameRoutine LeadEndDescentAfterBurstMovement(CTwirlo& coil);

    // --- finish ---
    void CheckForFinish(CTwirlo& coil);
    void ActivateFinishMovement(CTwirlo& coil, Components::CFinishStep& step);
    Engine::FrameRoutine FinishChain(CTwirlo& coil, glm::vec3 finishPos);
    Engine::FrameRoutine LeadEndFinishMovement(CTwirlo& coil, glm::vec3 finishPos);
    void OnFinishStepComplete(CTwirlo& coil);

    // --- collisions ---
    void CheckForObstacles(CTwirlo& coil);
    bool CheckForFall(CTwirlo& coil); // true when the coil fell off the level and the round was lost
    bool IsCollidingWithObstacle(const glm::vec3& point);
    void StartRecovery(CTwirlo& coil, bool extraHeight);
    Engine::FrameRoutine RecoverAndRestart(CTwirlo& coil, bool extraHeight);
    Engine::FrameRoutine RecoverMovement(CTwirlo& coil, bool extraHeight);

    /// Subscribes through `subscribe` and keeps the subscription in the coil's StepDisposable, and in
    /// `alsoIn` when given, unless a delivery inside Subscribe cleared either bag (it ended its own step or
    /// burst): then the subscription ends at once. Returns whether it was kept.
    template <class Subscribe>
    static bool KeepForStep(CTwirlo& coil, Subscribe subscribe, Engine::SubscriptionBag* alsoIn = nullptr);
    static float Delta();

    std::array<Engine::Collider*, 10> _hitCollidersContainer{};
    Engine::Handle<Vantor::Modules::Input::MInput> _input;
    Engine::Handle<AppManagers::MGame> _game;
    Engine::LayerMask _groundMask;
    Engine::LayerMask _obstacleMask;
    Engine::LayerMask _finishMask;
};

} // namespace Twirlo::Systems
