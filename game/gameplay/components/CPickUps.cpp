/*
 * Prepares the two kinds of pickup at creation by settling which collider is their trigger, and
 * registers their fields.
 */
#include "game/gameplay/components/CPickUps.h"

#include "engine/core/TypeRegistration.h"
#include "engine/physics/Collider.h"

namespace Twirlo::Components {

void CPickUpCoin::OnComponentCreation()
{
    // A collider assigned in the fields wins; the object's own is only the fallback.
    if (!PickUpCollider)
        PickUpCollider = GetSceneObject().GetBehaviour<Engine::Collider>();
}

void CPickUpLinks::OnComponentCreation()
{
    if (!PickUpCollider)
        PickUpCollider = GetSceneObject().GetBehaviour<Engine::Collider>();
    // The empty list is reported but not filled, so code reading Colors must cope with it.
    if (Colors.empty())
        LogError("Colors is empty: the bundle hands out Green");
}

} // namespace Twirlo::Components

ENGINE_REGISTER_TYPE(Twirlo::Components::CPickUpCoin, Engine::Behaviour,
                     ENGINE_FIELD(CoinsAmount) ENGINE_FIELD(RotationSpeed) ENGINE_FIELD(RotatingPartT)
                         ENGINE_FIELD(PickUpCollider))
ENGINE_REGISTER_TYPE(Twirlo::Components::CPickUpLinks, Engine::Behaviour,
                     ENGINE_FIELD(LinksAmount) ENGINE_FIELD(Colors) ENGINE_FIELD(PickUpCollider))
