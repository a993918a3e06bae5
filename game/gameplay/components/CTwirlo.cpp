/*
 * Sets up the coil's link lists at creation and answers which end and which link lead. Creation
 * sorts the links below LinksParent into active ones and spares and makes room in the bags. The
 * accessors work out their answer from Reversed on each call, so flipping that flag swaps both the
 * ends and the links without reordering any list.
 */
#include "game/gameplay/components/CTwirlo.h"

#include "engine/core/TypeRegistration.h"
#include "framework/core/managers/ManagersContainer.h"
#include "game/managers/MConfig.h"
#include "game/managers/configs/DevConfig.h"

namespace Twirlo::Components {
void CTwirlo::OnComponentCreation()
{
    std::vector<CTwirloLink*> links;
    if (Engine::SceneObject* parent = LinksParent.Get())
        parent->GetBehavioursInChildren(links, true); // inactive spares included
    // The lists are rebuilt from nothing, and no link starts out as consumable.
    ActiveLinks.clear();
    InactiveLinks.clear();
    ConsumableLinks.clear();
    for (CTwirloLink* link : links)
    {
        // Each link gets its way back to the coil, spares included, so one taken into use later
        // already has it. Both lists keep the order in which the links were found, which LeadLink
        // and LastLink rely on.
        link->MainTwirloComponent = this;
        (link->GetSceneObject().ActiveInHierarchy() ? ActiveLinks : InactiveLinks).push_back(link);
    }
    // The step and burst bags are filled and cleared at every step: room made now keeps that free of
    // allocation.
    StepDisposable.Reserve(16);
    LeadLinkMovementDisposable.Reserve(8);
    BurstDisposable.Reserve(8);
    // Nobody waits for this task, so LinksPerBurstSecond may keep its authored value until the
    // configuration has been resolved.
    ApplyDevSwitches().Forget();
}

Engine::AsyncTask<> CTwirlo::ApplyDevSwitches()
{
    auto* config = co_await Vantor::Core::ManagersCore::Managers::ResolveAsync<AppManagers::MConfig>();
    if (config && config->Dev() && config->Dev()->FreeBurst)
        LinksPerBurstSecond = 0; // bursts cost nothing
}

glm::vec3 CTwirlo::LeadEndPos() const
{
    const Engine::SceneObject* end = LeadEnd();
    // An unset end reads as the origin, which a caller can't tell from an end that really stands
    // there.
    return end ? end->GetTransform().Position() : glm::vec3(0);
}

void CTwirlo::SetLeadEndPos(const glm::vec3& p)
{
    if (Engine::SceneObject* end = LeadEnd())
        end->GetTransform().SetPosition(p);
}

glm::vec3 CTwirlo::FollowingEndPos() const
{
    const Engine::SceneObject* end = FollowingEnd();
    return end ? end->GetTransform().Position() : glm::vec3(0);
}

void CTwirlo::SetFollowingEndPos(const glm::vec3& p)
{
    if (Engine::SceneObject* end = FollowingEnd())
        end->GetTransform().SetPosition(p);
}

CTwirloLink* CTwirlo::LeadLink() const
{
    if (ActiveLinks.empty())
        return nullptr;
    // ActiveLinks runs from the End2 side to the End1 side. With links A, B, C and End1 leading,
    // the lead link is C and the last is A; when Reversed, A leads and C is last.
    return Reversed ? ActiveLinks.front() : ActiveLinks.back();
}

CTwirloLink* CTwirlo::LastLink() const
{
    if (ActiveLinks.empty())
        return nullptr;
    return Reversed ? ActiveLinks.back() : ActiveLinks.front();
}

} // namespace Twirlo::Components

using Twirlo::Components::CTwirlo;
using Twirlo::Components::CTwirloLink;

ENGINE_REGISTER_TYPE(CTwirloLink, Engine::Behaviour, ENGINE_FIELD(MaterialHolder) ENGINE_FIELD(CurrentColor))
ENGINE_REGISTER_TYPE(CTwirlo, Engine::Behaviour,
                     ENGINE_FIELD(XVelocity) ENGINE_FIELD(YVelocity) ENGINE_FIELD(PerLinkHeight)
                         ENGINE_FIELD(MaxDistanceBetweenLinks) ENGINE_FIELD(LinksLostOnCollision)
                             ENGINE_FIELD(BurstVelocity) ENGINE_FIELD(MinBurstAngle)
                                 ENGINE_FIELD(MaxBurstAngle) ENGINE_FIELD(AfterBurstAngleVelocity)
                                     ENGINE_FIELD(LinksPerBurstSecond) ENGINE_FIELD(FallLossMargin)
                                         ENGINE_FIELD(End1) ENGINE_FIELD(End2) ENGINE_FIELD(CameraFocus)
                                             ENGINE_FIELD(LinksParent))
