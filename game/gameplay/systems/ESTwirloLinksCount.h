// ESTwirloLinksCount: keeps the coil's link lists in step with play.
//
// On registration the starting links turn Purple. Each AddConsumableLinkToFront (a link pickup) takes the
// first spare link, colours it and puts it at the lead end as a consumable link; with no spare left the
// pickup's link is lost. Each RemoveConsumableLink (a collision, burst spending) picks a consumable link at
// random, hides it, returns it to the end of the spares and throws a ring in its colour off the coil.
#pragma once

#include "framework/ecs/OnEntitySystem.h"
#include "game/gameplay/components/LinkColor.h"

namespace Twirlo::AppManagers {
class MConfig;
}

namespace Twirlo::Components {
class CTwirlo;
class CTwirloLink;
} // namespace Twirlo::Components

namespace Twirlo::Systems {

class ESTwirloLinksCount final : public Vantor::Core::ECS::OnEntitySystem
{
public:
    static constexpr float RingForce = 300.0f;  ///< along ±Z, over one physics step
    static constexpr float RingTorque = 200.0f; ///< about up or right

    void AddLinkToFront(Vantor::Core::ECS::Entity* entity, LinkColor linkColor);
    void RemoveConsumableLink(Vantor::Core::ECS::Entity* entity);

protected:
    Engine::AsyncTask<> OnSystemEnable() override;
    void OnEntityRegistered(Vantor::Core::ECS::Entity* entity) override;

private:
    /// Shows `link` in the coil with the InTwirloMaterial of `color`, which becomes its CurrentColor.
    void Colour(Components::CTwirloLink& link, LinkColor color) const;

    AppManagers::MConfig* _mConfig = nullptr;
};

} // namespace Twirlo::Systems
