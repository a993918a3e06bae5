#include "game/gameplay/systems/ESTwirloMovement.h"

#include "engine/async/Awaitables.h"
#include "engine/core/Time.h"
#include "engine/physics/Collider.h"
#include "engine/physics/Physics.h"
#include "engine/reactive/Ticks.h"
#include "engine/reactive/Timers.h"
#include "framework/core/managers/ManagersContainer.h"
#include "framework/ecs/SystemDeclarations.h"
#include "framework/modules/input/MInput.h"
#include "game/app/Events.h"
#include "game/gameplay/components/CFinish.h"
#include "game/gameplay/components/CTwirlo.h"
#include "game/gameplay/geometry/CoilGeometry.h"
#include "game/gameplay/geometry/LevelFloor.h"
#include "game/managers/MGame.h"

#include <cmath>
#include <cstdint>
#include <limits>
#include <optional>

namespace Twirlo::Systems {

using Components::CTwirlo;
using Engine::FrameRoutine;
using Engine::NextPhysicsStep;
using Vantor::Core::ManagersCore::Managers;
using Vantor::Modules::Input::MInput;
using namespace Geometry;

namespace {

glm::vec3 UpAxisOf(const Components::CTwirloLink* link)
{
    return link ? link->GetTransform().Up() : Up;
}

} // namespace

// --- set-up ---

Engine::AsyncTask<> ESTwirloMovement::OnSystemEnable()
{
    _groundMask = Engine::LayerMask::GetMask({"Ground"});
    _obstacleMask = Engine::LayerMask::GetMask({"Obstacle"});
    _finishMask = Engine::LayerMask::GetMask({"FinishStep"});
    _hitCollidersContainer.fill(nullptr);
    _input = co_await Managers::ResolveAsync<MInput>();
    _game = co_await Managers::ResolveAsync<AppManagers::MGame>();
}

void ESTwirloMovement::OnEntityRegistered(Vantor::Core::ECS::Entity* entity)
{
    CTwirlo* coil = entity->EComponent<CTwirlo>();
    if (!coil)
        return;
    coil->Reversed = false;
    coil->LeadFinishedStep = false;
    const glm::vec3 start = coil->GetTransform().Position();
    coil->SetFollowingEndPos(start);
    coil->SetLeadEndPos(start + glm::vec3(0, coil->Height(), 0)); // upright on its start point
    coil->LeadEndCPDir = Down;
    coil->FollowingEndCPDir = Up;

    AddToEntityDisposable(entity, Events::RoundStarted.Subscribe([this, coil] {
        const std::optional<float> floor = LevelFloorY();
        coil->FallLossY = floor ? *floor - coil->FallLossMargin : -std::numeric_limits<float>::infinity();
        StartStep(*coil);
    }));
    // Everything of a step is in StepDisposable (bursts and chains too), so ending it ends them all.
    AddToEntityDisposable(entity,
                          Engine::Subscription::FromCallback([handle = Engine::Handle<CTwirlo>(coil)] {
                              if (CTwirlo* c = handle.Get())
                                  c->StepDisposable.Clear();
                          }));
}

template <class Subscribe>
bool ESTwirloMovement::KeepForStep(CTwirlo& coil, Subscribe subscribe, Engine::SubscriptionBag* alsoIn)
{
    const std::uint64_t stepClears = coil.StepDisposable.ClearCount();
    const std::uint64_t alsoClears = alsoIn ? alsoIn->ClearCount() : 0;
    Engine::Subscription s = subscribe();
    if (coil.StepDisposable.ClearCount() != stepClears || (alsoIn && alsoIn->ClearCount() != alsoClears))
        return false; // its first delivery ended what it belongs to: it ends here too
    if (alsoIn)
        alsoIn->Add(s.Share());
    coil.StepDisposable.Add(std::move(s));
    return true;
}

float ESTwirloMovement::Delta()
{
    return Engine::Time::FixedDeltaTime();
}

// --- queries ---

bool ESTwirloMovement::IsCollidingWithGround(const glm::vec3& point)
{
    return Engine::Physics::OverlapSphere(point, ProbeRadius, _hitCollidersContainer, _groundMask) > 0;
}

bool ESTwirloMovement::IsCollidingWithObstacle(const glm::vec3& point)
{
    return Engine::Physics::OverlapSphere(point, ProbeRadius, _hitCollidersContainer, _obstacleMask) > 0;
}

bool ESTwirloMovement::CheckForWrongDownCollision(CTwirlo& coil, bool extraHeight)
{
    const glm::vec3 a = AdvanceDirection(coil.LeadEndCPDir);
    const glm::vec3 l = coil.LeadEndPos();
    if (!IsCollidingWithGround(l) && !IsCollidingWithGround(l + 0.4f * a))
        return false;
    StartRecovery(coil, extraHeight);
    return true;
}

bool ESTwirloMovement::CheckForWrongUpCollision(CTwirlo& coil, bool extraHeight)
{
    const glm::vec3 a = AdvanceDirection(coil.LeadEndCPDir);
    if (!IsCollidingWithGround(coil.LeadEndPos() - 0.4f * a))
        return false;
    StartRecovery(coil, extraHeight);
    return true;
}

bool ESTwirloMovement::CheckForFall(CTwirlo& coil)
{
    if (!(coil.LeadEndPos().y < coil.FallLossY))
        return false;
    coil.StepDisposable.Clear(); // nothing is left to land on: the coil stops where it is
    coil.FellOffLevel.Fire();
    Events::LoseConditionReached.Fire();
    return true;
}

void ESTwirloMovement::CheckForObstacles(CTwirlo& coil)
{
    const glm::vec3 a = AdvanceDirection(coil.LeadEndCPDir);
    const glm::vec3 l = coil.LeadEndPos();
    if (IsCollidingWithObstacle(l) || IsCollidingWithObstacle(l + 0.4f * a) ||
        IsCollidingWithObstacle(l - 0.4f * a))
        StartRecovery(coil, false);
}

// --- the step cycle ---

void ESTwirloMovement::StartStep(CTwirlo& coil)
{
    CTwirlo* c = &coil;
    KeepForStep(coil, [&] {
        return Engine::Ticks::EveryPhysicsStep().Subscribe([this, c] { FollowingLinkMovement(*c, false); });
    });
    KeepForStep(coil, [&] {
        return Engine::Ticks::EveryPhysicsStep().Subscribe([this, c] {
            if (!CheckForFall(*c))
                CheckForObstacles(*c);
        });
    });
    // The chain's first advance may already strike ground and start a recovery, which replaces this step.
    if (!KeepForStep(
            coil, [&] { return StepChain(coil).ToSubscription(); }, &coil.LeadLinkMovementDisposable))
        return;
    KeepForStep(
        coil, [&] { return Engine::Ticks::EveryPhysicsStep().Subscribe([this, c] { CheckForFinish(*c); }); });
    BindBurstInput(coil);
    coil.StepStarted.Fire();
}

void ESTwirloMovement::EndStep(CTwirlo& coil)
{
    coil.StepDisposable.Clear();
    coil.LeadFinishedStep = false;
    coil.Reversed = !coil.Reversed; // the end that was following now stands on top and leads
    coil.LeadEndCPDir = Down;
    coil.FollowingEndCPDir = Up;
    StartStep(coil);
}

FrameRoutine ESTwirloMovement::StepChain(CTwirlo& coil)
{
    co_await LeadEndStepStartMovement(coil);
    co_await LeadEndDescentMovement(coil);
    co_await AlignAfterLanding(coil);
}

FrameRoutine ESTwirloMovement::AlignAfterLanding(CTwirlo& coil)
{
    FrameRoutine lead = AlignLeadEndCPDirAfterLanding(coil);
    FrameRoutine following = AlignFollowingEndCPDirAfterLeadLanding(coil);
    co_await lead;
    co_await following;
}

FrameRoutine ESTwirloMovement::LeadEndStepStartMovement(CTwirlo& coil)
{
    const float startX = coil.LeadEndPos().x;
    const float endX = startX + coil.Height();
    while (coil.LeadEndPos().x < endX)
    {
        glm::vec3 p = coil.LeadEndPos();
        p.x += coil.XVelocity * Delta();
        coil.SetLeadEndPos(p);
        // The control direction turns from straight down to straight back over one coil height.
        const float phi = Lerp(0, 90, (p.x - startX) / coil.Height());
        coil.LeadEndCPDir = RotZ(-phi, Down);
        if (!CheckForWrongDownCollision(coil, true))
            CheckForWrongUpCollision(coil, true);
        co_await NextPhysicsStep();
    }
}

FrameRoutine ESTwirloMovement::LeadEndDescentMovement(CTwirlo& coil)
{
    const double startTime = Engine::Time::Now();
    const float startY = coil.LeadEndPos().y;
    std::optional<float> landingX; // fixed once ground shows up just ahead: then the lead end drops straight
    for (;;)
    {
        const glm::vec3 p = coil.LeadEndPos();
        const float t = static_cast<float>(Engine::Time::Now() - startTime);
        const glm::vec3 next(landingX ? *landingX : p.x + coil.XVelocity * Delta(),
                             startY - 0.5f * coil.YVelocity * t * t, p.z);
        if (IsCollidingWithGround(next))
        {
            // Ground well above the landing point means the lead end struck a face early in the fall.
            const glm::vec3 c = next - 0.3f * AdvanceDirection(coil.LeadEndCPDir);
            if (c.y - next.y >= 0.1f && IsCollidingWithGround(c))
            {
                StartRecovery(coil, true);
            }
            else
            {
                coil.LeadFinishedStep = true;
                coil.ExtraHeightMultiplier = 0;
            }
            co_return;
        }
        coil.SetLeadEndPos(next);
        // The control direction turns from straight back to straight up over a fall of one coil height.
        const float phi = Lerp(0, 90, (startY - next.y) / coil.Height());
        coil.LeadEndCPDir = RotZ(-phi, Left);
        if (!landingX)
        {
            const glm::vec3 c = next - 0.5f * AdvanceDirection(coil.LeadEndCPDir);
            if (IsCollidingWithGround(c))
                landingX = c.x - 1.0f;
        }
        co_await NextPhysicsStep();
    }
}

FrameRoutine ESTwirloMovement::AlignLeadEndCPDirAfterLanding(CTwirlo& coil)
{
    const float a = SignedAngle(-UpAxisOf(coil.LeadLink()), Up);
    if (a == 180.0f || a == 0.0f)
        co_return;
    coil.LeadEndCPDir = RotZ(-a, Up);
    // A positive angle keeps the direction just set; a negative one turns back to straight up.
    for (float cur = a; cur < 0;)
    {
        cur = std::min(cur + coil.AfterBurstAngleVelocity * Delta(), 0.0f);
        coil.LeadEndCPDir = RotZ(-cur, Up);
        co_await NextPhysicsStep();
    }
}

FrameRoutine ESTwirloMovement::AlignFollowingEndCPDirAfterLeadLanding(CTwirlo& coil)
{
    const glm::vec3 target = coil.LeadEndPos() + glm::vec3(0, coil.Height(), 0);
    const float d0 = glm::distance(target, coil.FollowingEndPos());
    for (;;)
    {
        // From up (far from the target) to down (on it): the following end arrives on top ready to lead.
        const float ratio = d0 > 0 ? glm::distance(target, coil.FollowingEndPos()) / d0 : 0.0f;
        coil.FollowingEndCPDir = RotZ(Lerp(0, 180, ratio), Down);
        if (ratio <= 0)
            co_return;
        co_await NextPhysicsStep();
    }
}

void ESTwirloMovement::FollowingLinkMovement(CTwirlo& coil, bool finishMovement)
{
    const glm::vec3 l = coil.LeadEndPos();
    glm::vec3 f = coil.FollowingEndPos();
    const float step = coil.XVelocity * Delta();
    if (!coil.LeadFinishedStep)
    {
        // Only dragged along once the coil is stretched to its longest.
        const float longest = coil.MaxDistanceBetweenLinks * static_cast<float>(coil.ActiveLinks.size());
        if (glm::distance(l, f) >= longest)
            coil.SetFollowingEndPos(f + Normalise(l - f) * step);
        return;
    }
    const glm::vec3 target = l + glm::vec3(0, coil.Height(), 0);
    const glm::vec3 dir = Normalise(target - f);
    f += dir * step;
    if (f.y > target.y)
        f += dir * step; // double speed while above the target
    coil.SetFollowingEndPos(f);
    if (f.x < l.x)
        return;
    coil.SetFollowingEndPos(target);
    if (finishMovement)
        OnFinishStepComplete(coil);
    else
        EndStep(coil);
}

// --- burst ---

void ESTwirloMovement::BindBurstInput(CTwirlo& coil)
{
    if (TryStartBurst(coil))
        return; // started at once: the trigger is not armed during the burst
    CTwirlo* c = &coil;
    KeepForStep(
        coil, [&] { return Engine::Ticks::EveryFrame().Subscribe([this, c] { TryStartBurst(*c); }); },
        &coil.BurstDisposable);
}

bool ESTwirloMovement::TryStartBurst(CTwirlo& coil)
{
    const MInput* input = _input.Get();
    if (!input || !input->IsPressed.Value() || coil.ConsumableLinks.empty())
        return false;
    // A lead end that has landed waits for the next step's lift: bursting from the ground would strike it
    // again at once, so a press held through a landing would spend a link every frame for no flight.
    if (coil.LeadFinishedStep)
        return false;
    // 0 upright, 45 after lifting one coil height, 90 level with the following end, towards 180 below it.
    const float angle = SignedAngle(coil.LeadEndPos() - coil.FollowingEndPos(), Up);
    if (!(coil.MinBurstAngle < angle && angle < coil.MaxBurstAngle))
        return false;
    StartBurst(coil, angle);
    return true;
}

void ESTwirloMovement::StartBurst(CTwirlo& coil, float angle)
{
    (void)angle; // the window decides whether to burst; the coil's tangent decides where to
    coil.BurstDisposable.Clear();
    coil.LeadLinkMovementDisposable.Clear();
    coil.Burst.Direction = UpAxisOf(coil.LeadLink());
    CTwirlo* c = &coil;
    KeepForStep(
        coil,
        [&] { return Engine::Ticks::EveryPhysicsStep().Subscribe([this, c] { PerformBurstMovement(*c); }); },
        &coil.BurstDisposable);
    coil.BurstStarted.Fire();
    // Both of these deliver inside Subscribe (the press's current value; the spending schedule's first tick,
    // which may spend the last link and end the burst): KeepForStep drops whichever ended the burst there.
    KeepForStep(
        coil,
        [&] {
            return _input.Get()->IsPressed.Subscribe([this, c](bool pressed) {
                if (!pressed)
                    OnBurstEnd(*c);
            });
        },
        &coil.BurstDisposable);
    coil.Burst.LinksAtStart = static_cast<float>(coil.ConsumableLinks.size());
    KeepForStep(
        coil, [&] { return SpendBurstLinksOverTime(coil); }, &coil.BurstDisposable);
}

Engine::Subscription ESTwirloMovement::SpendBurstLinksOverTime(CTwirlo& coil)
{
    // A timer due at once and then every 0.1 s, in the timer pass like any timer, its schedule on the coil.
    CTwirlo::BurstFlight& burst = coil.Burst;
    burst.NextSpendDue = Engine::Time::Of(Engine::TimeKind::Scaled);
    burst.SpendTick = 0;
    burst.BurstClears = coil.BurstDisposable.ClearCount();
    burst.StepClears = coil.StepDisposable.ClearCount();
    SpendDueBurstLinks(coil);
    if (BurstSpendingEnded(coil))
        return {};
    CTwirlo* c = &coil;
    return Engine::Timers::EveryTimerPass([this, c] { SpendDueBurstLinks(*c); });
}

bool ESTwirloMovement::BurstSpendingEnded(const CTwirlo& coil)
{
    return coil.BurstDisposable.ClearCount() != coil.Burst.BurstClears ||
           coil.StepDisposable.ClearCount() != coil.Burst.StepClears;
}

void ESTwirloMovement::SpendDueBurstLinks(CTwirlo& coil)
{
    const double now = Engine::Time::Of(Engine::TimeKind::Scaled);
    CTwirlo::BurstFlight& burst = coil.Burst;
    while (!BurstSpendingEnded(coil) && burst.NextSpendDue <= now)
    {
        const std::int64_t tick = burst.SpendTick++;
        burst.NextSpendDue += 0.1;
        // Links due by this tick: one fewer per 1 / LinksPerBurstSecond seconds, at most one per tick.
        SpendBurstLinks(coil,
                        burst.LinksAtStart - coil.LinksPerBurstSecond * 0.1f * static_cast<float>(tick + 1));
    }
}

void ESTwirloMovement::SpendBurstLinks(CTwirlo& coil, float linksLeft)
{
    if (static_cast<float>(coil.ConsumableLinks.size()) != std::trunc(linksLeft))
        coil.RemoveConsumableLink.Fire();
    if (coil.ConsumableLinks.empty())
        OnBurstEnd(coil);
}

void ESTwirloMovement::PerformBurstMovement(CTwirlo& coil)
{
    const glm::vec3 burstDir = coil.Burst.Direction;
    coil.SetLeadEndPos(coil.LeadEndPos() + Normalise(burstDir) * coil.BurstVelocity * Delta());
    coil.LeadEndCPDir = -burstDir;
    if (IsCollidingWithGround(coil.LeadEndPos()))
    {
        coil.LeadFinishedStep = true;
        OnBurstEnd(coil);
        return;
    }
    CheckForWrongUpCollision(coil, false);
}

void ESTwirloMovement::OnBurstEnd(CTwirlo& coil)
{
    coil.BurstDisposable.Clear();
    coil.BurstEnded.Fire();
    if (KeepForStep(
            coil, [&] { return AfterBurstChain(coil).ToSubscription(); }, &coil.LeadLinkMovementDisposable))
        BindBurstInput(coil);
}

FrameRoutine ESTwirloMovement::AfterBurstChain(CTwirlo& coil)
{
    co_await LeadEndDescentAfterBurstMovement(coil);
    co_await AlignAfterLanding(coil);
}

FrameRoutine ESTwirloMovement::LeadEndDescentAfterBurstMovement(CTwirlo& coil)
{
    float cur = SignedAngle(-UpAxisOf(coil.LeadLink()), Up);
    coil.LeadEndCPDir = RotZ(-cur, Up);
    const double startTime = Engine::Time::Now();
    const float startY = coil.LeadEndPos().y;
    for (;;)
    {
        const glm::vec3 p = coil.LeadEndPos();
        const float t = static_cast<float>(Engine::Time::Now() - startTime);
        const glm::vec3 next(p.x + coil.XVelocity * Delta(), startY - 0.5f * coil.YVelocity * t * t, p.z);
        if (IsCollidingWithGround(next))
        {
            // Landing on a surface clearly above the lead end: step up onto it.
            Engine::RaycastHit hit;
            if (Engine::Physics::Raycast(glm::vec3(next.x + 0.1f, next.y + 2.0f, p.z), Down, 3.0f, hit,
                                         _groundMask) &&
                hit.Point.y >= p.y + 0.1f)
                coil.SetLeadEndPos(hit.Point);
            coil.LeadFinishedStep = true;
            coil.ExtraHeightMultiplier = 0;
            co_return;
        }
        coil.SetLeadEndPos(next);
        cur = std::min(cur + coil.AfterBurstAngleVelocity * Delta(), 0.0f);
        coil.LeadEndCPDir = RotZ(-cur, Up);
        co_await NextPhysicsStep();
    }
}

// --- finish ---

void ESTwirloMovement::CheckForFinish(CTwirlo& coil)
{
    if (Engine::Physics::OverlapSphere(coil.LeadEndPos(), ProbeRadius, _hitCollidersContainer, _finishMask) ==
        0)
        return;
    // Each finish step's collider sits on a direct child of the step's object.
    const Engine::Transform* parent = _hitCollidersContainer[0]->GetTransform().Parent();
    if (auto* step = parent ? parent->Owner().GetBehaviour<Components::CFinishStep>() : nullptr)
        ActivateFinishMovement(coil, *step);
}

void ESTwirloMovement::ActivateFinishMovement(CTwirlo& coil, Components::CFinishStep& step)
{
    coil.StepDisposable.Clear();
    if (AppManagers::MGame* game = _game.Get())
    {
        game->AdditionalRoundReward = game->AdditionalRoundReward.Value() * step.Multiplier;
        game->FinishMultiplier = step.Multiplier;
    }
    CTwirlo* c = &coil;
    KeepForStep(coil, [&] {
        return Engine::Ticks::EveryPhysicsStep().Subscribe([this, c] { FollowingLinkMovement(*c, true); });
    });
    const Engine::SceneObject* rest = step.FinishTwirloPosT.Get();
    const glm::vec3 finishPos = rest ? rest->GetTransform().Position() : coil.LeadEndPos();
    KeepForStep(
        coil, [&] { return FinishChain(coil, finishPos).ToSubscription(); },
        &coil.LeadLinkMovementDisposable);
}

FrameRoutine ESTwirloMovement::FinishChain(CTwirlo& coil, glm::vec3 finishPos)
{
    co_await LeadEndFinishMovement(coil, finishPos);
    co_await AlignAfterLanding(coil);
}

FrameRoutine ESTwirloMovement::LeadEndFinishMovement(CTwirlo& coil, glm::vec3 finishPos)
{
    const glm::vec3 startPos = coil.LeadEndPos();
    const double startTime = Engine::Time::Now();
    constexpr double lerpTime = 0.1;
    for (;;)
    {
        const auto lerpCoef =
            static_cast<float>(std::clamp((Engine::Time::Now() - startTime) / lerpTime, 0.0, 1.0));
        coil.SetLeadEndPos(startPos + (finishPos - startPos) * lerpCoef);
        co_await NextPhysicsStep();
        if (lerpCoef >= 1)
        {
            coil.LeadFinishedStep = true;
            co_return;
        }
    }
}

void ESTwirloMovement::OnFinishStepComplete(CTwirlo& coil)
{
    coil.StepDisposable.Clear(); // the coil stands still on the finish step
    Events::WinConditionReached.Fire();
}

// --- recovery ---

void ESTwirloMovement::StartRecovery(CTwirlo& coil, bool extraHeight)
{
    coil.StepDisposable.Clear();
    if (static_cast<int>(coil.ConsumableLinks.size()) < coil.LinksLostOnCollision)
    {
        coil.Explode.Fire(); // the coil cannot pay: it stays still from here on
        return;
    }
    for (int i = 0; i < coil.LinksLostOnCollision; ++i)
        coil.RemoveConsumableLink.Fire();
    coil.ActivateDamagePulsation.Fire();
    coil.RecoveryStarted.Fire();
    KeepForStep(coil, [&] { return RecoverAndRestart(coil, extraHeight).ToSubscription(); });
}

FrameRoutine ESTwirloMovement::RecoverAndRestart(CTwirlo& coil, bool extraHeight)
{
    co_await RecoverMovement(coil, extraHeight);
    coil.Reversed = !coil.Reversed; // EndStep toggles it back: the same end leads again
    EndStep(coil);
}

FrameRoutine ESTwirloMovement::RecoverMovement(CTwirlo& coil, bool extraHeight)
{
    co_await NextPhysicsStep();
    glm::vec3 target = coil.FollowingEndPos() + glm::vec3(0, coil.Height(), 0);
    if (extraHeight)
    {
        ++coil.ExtraHeightMultiplier;
        target.y += coil.Height() * static_cast<float>(coil.ExtraHeightMultiplier);
    }
    const glm::vec3 movVec = Normalise(target - coil.LeadEndPos());
    const float startDist = glm::distance(coil.LeadEndPos(), target);
    const float startAngle = -std::abs(SignedAngle(Down, coil.LeadEndCPDir));
    const float arrived = 2.0f * coil.XVelocity * Delta();
    while (glm::distance(target, coil.LeadEndPos()) > arrived)
    {
        coil.SetLeadEndPos(coil.LeadEndPos() + movVec * coil.XVelocity * Delta());
        const float left = glm::distance(coil.LeadEndPos(), target);
        coil.LeadEndCPDir = RotZ(Lerp(0, startAngle, left / startDist), Down);
        if (left <= arrived)
            break;
        co_await NextPhysicsStep();
    }
    coil.SetLeadEndPos(target);
    coil.LeadEndCPDir = Down;
    if (extraHeight)
        co_await Engine::Delay(0.1);
}

} // namespace Twirlo::Systems

VANTOR_REGISTER_SYSTEM(Twirlo::Systems::ESTwirloMovement, Vantor::Core::ECS::OnEntitySystem,
                       .RegisterAutomatically(7).OnEntitiesWithComponents<Twirlo::Components::CTwirlo>())
