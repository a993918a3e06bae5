// CTwirlo: the coil, a chain of links strung between two end points (End1 and End2).
//
// One end leads (lifts, arcs forward and lands) while the other follows; `Reversed` says which is which.
// This component holds the coil's tuning, its run-time state, its link lists and its channels; every
// behaviour lives in the coil systems. Geometry conventions: game/gameplay/geometry/CoilGeometry.h.
#pragma once

#include "engine/async/AsyncTask.h"
#include "engine/core/Handle.h"
#include "engine/reactive/EventChannel.h"
#include "engine/reactive/SubscriptionBag.h"
#include "framework/ecs/EntityComponent.h"
#include "game/gameplay/components/CTwirloLink.h"
#include "game/gameplay/components/LinkColor.h"

#include <cstdint>
#include <glm/glm.hpp>
#include <limits>
#include <vector>

namespace Twirlo::Components {

class CTwirlo final : public Vantor::Core::ECS::EntityComponent<CTwirlo>
{
public:
    // --- tuning (authored with the level) ---
    float XVelocity = 2.0f;     ///< units/s: lead end lift and fall, following end, recovery
    float YVelocity = 9.0f;     ///< units/s²: the lead end falls ½·YVelocity·t² after t seconds
    float PerLinkHeight = 0.1f; ///< standing height per active link
    float MaxDistanceBetweenLinks = 0.2f; ///< link spacing at full stretch
    int LinksLostOnCollision = 3;         ///< consumable links removed by one collision
    float BurstVelocity = 5.0f;           ///< units/s of the lead end during a burst
    float MinBurstAngle = 20.0f;          ///< exclusive window of the coil angle in which a press bursts
    float MaxBurstAngle = 160.0f;
    float AfterBurstAngleVelocity = 360.0f; ///< degrees/s back to vertical after a burst or landing
    float LinksPerBurstSecond = 5.0f;       ///< consumable links spent per second of burst
    /// units below the level's floor (its lowest ground or finish collider) at which a falling coil, which
    /// can land nowhere any more, loses the round
    float FallLossMargin = 2.0f;
    Engine::Handle<Engine::SceneObject> End1;
    Engine::Handle<Engine::SceneObject> End2;
    Engine::Handle<Engine::SceneObject> CameraFocus;
    Engine::Handle<Engine::SceneObject> LinksParent;

    // --- run-time state ---
    bool Reversed = false; ///< false: End1 leads and End2 follows
    bool LeadFinishedStep = false;
    glm::vec3 LeadEndCPDir{0, -1, 0};
    glm::vec3 FollowingEndCPDir{0, 1, 0};
    int ExtraHeightMultiplier = 0;
    /// the lead end below this height has fallen off the level: set when a round starts, from the level's
    /// floor less FallLossMargin; -infinity (no limit) in a level without ground
    float FallLossY = -std::numeric_limits<float>::infinity();
    /// The links of the coil, from the End2 side to the End1 side. Links are objects below the coil and
    /// live as long as it does.
    std::vector<CTwirloLink*> ActiveLinks;
    std::vector<CTwirloLink*> ConsumableLinks; ///< gained from pickups; each is also in ActiveLinks
    std::vector<CTwirloLink*> InactiveLinks;   ///< hidden spares waiting to be added
    Engine::SubscriptionBag LeadLinkMovementDisposable;
    Engine::SubscriptionBag BurstDisposable;
    Engine::SubscriptionBag StepDisposable; ///< clearing it stops the coil
    /// The burst in flight: its heading and its link-spending schedule, kept here so that a burst
    /// allocates nothing.
    struct BurstFlight
    {
        glm::vec3 Direction{0, 1, 0};
        float LinksAtStart = 0;
        double NextSpendDue = 0;
        std::int64_t SpendTick = 0;
        std::uint64_t BurstClears = 0; ///< BurstDisposable's and StepDisposable's clear counts at its start:
        std::uint64_t StepClears = 0;  ///< either one cleared since ends it
    } Burst;

    // --- channels ---
    Engine::EventChannel<> ActivateDamagePulsation;
    Engine::EventChannel<> Explode;
    Engine::EventChannel<LinkColor> AddConsumableLinkToFront;
    Engine::EventChannel<> RemoveConsumableLink;
    Engine::EventChannel<> StepStarted;

    // --- notifications for observers (traces, effects); the coil systems fire them after the change ---
    Engine::EventChannel<> BurstStarted;
    Engine::EventChannel<> BurstEnded;
    Engine::EventChannel<> RecoveryStarted;      ///< a collision was paid for and the lead end recovers
    Engine::EventChannel<> FellOffLevel;         ///< the lead end fell past FallLossY: the round is lost
    Engine::EventChannel<LinkColor> LinkAdded;   ///< a link joined the coil at the lead end
    Engine::EventChannel<LinkColor> LinkRemoved; ///< a consumable link left the coil as a ring

    // --- derived ---
    glm::vec3 LeadEndPos() const; ///< End2's position when Reversed, else End1's
    void SetLeadEndPos(const glm::vec3& p);
    glm::vec3 FollowingEndPos() const; ///< End1's position when Reversed, else End2's
    void SetFollowingEndPos(const glm::vec3& p);
    float Height() const { return PerLinkHeight * static_cast<float>(ActiveLinks.size()); }
    CTwirloLink* LeadLink() const; ///< first active link when Reversed, else the last
    CTwirloLink* LastLink() const; ///< the opposite one

protected:
    void OnComponentCreation() override;
    void OnComponentDisable() override { StepDisposable.Clear(); }

private:
    Engine::SceneObject* LeadEnd() const { return (Reversed ? End2 : End1).Get(); }
    Engine::SceneObject* FollowingEnd() const { return (Reversed ? End1 : End2).Get(); }
    Engine::AsyncTask<> ApplyDevSwitches();
};

} // namespace Twirlo::Components
