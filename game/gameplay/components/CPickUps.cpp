#include "game/gameplay/components/CPickUps.h"

#include "engine/core/TypeRegistration.h"
#include "engine/physics/Collider.h"

namespace Twirlo::Components {

void CPickUpCoin::OnComponentCreation()
{
    if (!PickUpCollider)
        PickUpCollider = GetSceneObject().GetBehaviour<Engine::Collider>();
}

void CPickUpLinks::OnComponentCreation()
{
    if (!PickUpCollider)
        PickUpCollider = GetSceneObject().GetBehaviour<Engine::Collider>();
    if (Colors.empty())
        LogError("Colors is empty: the bundle hands out Green");
}

} // namespace Twirlo::Components

ENGINE_REGISTER_TYPE(Twirlo::Components::CPickUpCoin, Engine::Behaviour,
                     .Field("CoinsAmount", &Twirlo::Components::CPickUpCoin::CoinsAmount)
                         .Field("RotationSpeed", &Twirlo::Components::CPickUpCoin::RotationSpeed)
                         .Field("RotatingPartT", &Twirlo::Components::CPickUpCoin::RotatingPartT)
                         .Field("PickUpCollider", &Twirlo::Components::CPickUpCoin::PickUpCollider))
ENGINE_REGISTER_TYPE(Twirlo::Components::CPickUpLinks, Engine::Behaviour,
                     .Field("LinksAmount", &Twirlo::Components::CPickUpLinks::LinksAmount)
                         .Field("Colors", &Twirlo::Components::CPickUpLinks::Colors)
                         .Field("PickUpCollider", &Twirlo::Components::CPickUpLinks::PickUpCollider))
