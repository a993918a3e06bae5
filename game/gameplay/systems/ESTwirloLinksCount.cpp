/*
 * Moves links between the coil's three lists as they are gained and spent. AddLinkToFront takes a
 * link from InactiveLinks into both ActiveLinks and ConsumableLinks, and RemoveConsumableLink
 * takes it out of both and back to the spares. Each fires its event last, when the lists agree
 * again. Registration prepares the lists, colours the starting links and enables the spares once
 * before it subscribes these two, so no move meets an unprepared coil.
 */
#include "game/gameplay/systems/ESTwirloLinksCount.h"

#include "engine/core/EnumNames.h"
#include "engine/core/Random.h"
#include "engine/physics/Rigidbody.h"
#include "framework/core/extensions/IEnumerableExtension.h"
#include "framework/core/managers/ManagersContainer.h"
#include "framework/ecs/Entity.h"
#include "framework/ecs/SystemDeclarations.h"
#include "game/gameplay/components/CTwirlo.h"
#include "game/gameplay/geometry/CoilGeometry.h"
#include "game/gameplay/systems/FlyingRings.h"
#include "game/managers/MConfig.h"

#include <algorithm>
#include <string>

namespace Twirlo::Systems {

using Components::CTwirlo;
using Components::CTwirloLink;
using Vantor::Core::ECS::Entity;

Engine::AsyncTask<> ESTwirloLinksCount::OnSystemEnable()
{
    _mConfig = co_await Vantor::Core::ManagersCore::Managers::ResolveAsync<AppManagers::MConfig>();
}

void ESTwirloLinksCount::OnEntityRegistered(Entity* entity)
{
    CTwirlo* coil = entity->EComponent<CTwirlo>();
    if (!coil)
        return;
    // Not fatal: the lists and events keep working, only the visuals are missing.
    if (!_mConfig || !_mConfig->Core())
        ELogError("MConfig is not resolved: links keep their materials and no rings fly", *entity);
    // Links only move between the lists from here on: room for all of them in each keeps those moves free
    // of allocation.
    const std::size_t links = coil->ActiveLinks.size() + coil->InactiveLinks.size();
    // A move takes a link from one side and gives it to the other, so the sum is constant: 6
    // active and 20 spare links mean no list needs more than 26 places.
    coil->ActiveLinks.reserve(links);
    coil->ConsumableLinks.reserve(links);
    coil->InactiveLinks.reserve(links);

    for (CTwirloLink* link : coil->ActiveLinks)
    {
        if (!link->MaterialHolder)
            ELogWarning(link->GetSceneObject().Name() + " has no MaterialHolder: its colour is not shown",
                        *entity);
        // Sets CurrentColor even when there is no MaterialHolder; the rings thrown later take
        // their colour from it.
        Colour(*link, LinkColor::Purple);
    }
    // Each spare gets its entity and is switched on and off once now, while the level loads: what a link
    // builds when it is first enabled (its entity, its collider's physics record) then exists before a
    // pickup adds it mid-round.
    for (CTwirloLink* link : coil->InactiveLinks)
    {
        Engine::SceneObject& object = link->GetSceneObject();
        if (!object.GetBehaviour<Vantor::Core::ECS::Entity>())
            object.AddBehaviour<Vantor::Core::ECS::Entity>(); // as the link's first frame would
        object.SetActive(true);
        object.SetActive(false);
    }
    AddToEntityDisposable(entity, coil->AddConsumableLinkToFront.Subscribe(
                                      [this, entity](LinkColor color) { AddLinkToFront(entity, color); }));
    AddToEntityDisposable(
        entity, coil->RemoveConsumableLink.Subscribe([this, entity] { RemoveConsumableLink(entity); }));
}

void ESTwirloLinksCount::AddLinkToFront(Entity* entity, LinkColor linkColor)
{
    CTwirlo& coil = *entity->EComponent<CTwirlo>();
    if (coil.InactiveLinks.empty())
        return; // the pickup's link is lost
    CTwirloLink* link = coil.InactiveLinks.front();
    // No pose is set here: ESTwirloLinksPosAndRot spaces the active links anew each frame.
    link->GetSceneObject().SetActive(true);
    Colour(*link, linkColor);
    coil.InactiveLinks.erase(coil.InactiveLinks.begin());
    coil.ConsumableLinks.push_back(link);
    // The layout puts the last index at the lead end, or index 0 when the coil is reversed, so the
    // new link must go in on that side.
    coil.ActiveLinks.insert(coil.Reversed ? coil.ActiveLinks.begin() : coil.ActiveLinks.end(), link);
    // Fired after all three lists are updated, so a handler that reads them sees the link in
    // place.
    coil.LinkAdded.Fire(linkColor);
}

void ESTwirloLinksCount::RemoveConsumableLink(Entity* entity)
{
    CTwirlo& coil = *entity->EComponent<CTwirlo>();
    if (coil.ConsumableLinks.empty())
        return;
    // Needs a non-empty list, which the test above ensures.
    CTwirloLink* link =
        Vantor::Core::Extensions::IEnumerableExtension::GetRandomElement(coil.ConsumableLinks);
    const LinkColor color = link->CurrentColor;

    const Configs::CoreConfig* core = _mConfig ? _mConfig->Core() : nullptr;
    // The ring starts at the link's position with the identity rotation (w = 1). Without a config
    // or a ring the removal below still goes on, so the count stays right whatever is shown.
    if (Engine::Rigidbody* ring =
            core ? FlyingRings::Spawn(*core, color, link->Pos(), glm::quat(1, 0, 0, 0), *this, *entity)
                 : nullptr)
    {
        using namespace Geometry;
        ring->AddForce(RingForce * (Engine::Random::Value() > 0.5f ? Depth : -Depth));
        ring->AddTorque(RingTorque * (Engine::Random::Value() > 0.5f ? Up : Right));
    }

    link->GetSceneObject().SetActive(false);
    // Both lists must let go of the link: left in ActiveLinks, a hidden link would still take up a
    // place on the curve and leave a gap.
    std::erase(coil.ConsumableLinks, link);
    std::erase(coil.ActiveLinks, link);
    // Spares are taken from the front and returned to the back, so the link just spent is the last
    // to be used again.
    coil.InactiveLinks.push_back(link);
    coil.LinkRemoved.Fire(color);
}

void ESTwirloLinksCount::Colour(CTwirloLink& link, LinkColor color) const
{
    // Recorded before the early return and the material lookup, so the colour the game counts with
    // is right even when it cannot be shown.
    link.CurrentColor = color;
    const Configs::CoreConfig* core = _mConfig ? _mConfig->Core() : nullptr;
    if (!core || !link.MaterialHolder)
        return;
    if (const Configs::LinkColorMaterials* materials = core->MaterialsOf(color))
        link.MaterialHolder->SetMaterial(materials->InTwirloMaterial);
    else
        ELogError("CoreConfig.LinkColorsMaterials has no entry for " +
                      std::string(Engine::EnumNames<LinkColor>::NameOf(color)),
                  link);
}

} // namespace Twirlo::Systems

VANTOR_REGISTER_SYSTEM(Twirlo::Systems::ESTwirloLinksCount, Vantor::Core::ECS::OnEntitySystem,
                       .RegisterAutomatically(5).OnEntitiesWithComponents<Twirlo::Components::CTwirlo>())
