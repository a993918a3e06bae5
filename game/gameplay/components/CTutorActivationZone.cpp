/*
 * Looks up the zone's own collider once at creation, so other code can reach the trigger through
 * the component.
 */
#include "game/gameplay/components/CTutorActivationZone.h"

#include "engine/core/TypeRegistration.h"
#include "engine/physics/Collider.h"

namespace Twirlo::Components {

void CTutorActivationZone::OnComponentCreation()
{
    ActivationZoneCollider = GetSceneObject().GetBehaviour<Engine::Collider>();
}

} // namespace Twirlo::Components

ENGINE_REGISTER_TYPE(Twirlo::Components::CTutorActivationZone, Engine::Behaviour)
