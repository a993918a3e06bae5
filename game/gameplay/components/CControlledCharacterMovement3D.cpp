/*
 * Ties the movement component to the physics body on its object and registers its tuning fields. A
 * missing body is logged at creation and leaves RB empty, so users of RB must check it.
 */
#include "game/gameplay/components/CControlledCharacterMovement3D.h"

#include "engine/core/TypeRegistration.h"

namespace Twirlo::Components {

void CControlledCharacterMovement3D::OnComponentCreation()
{
    RB = GetSceneObject().GetBehaviour<Engine::Rigidbody>();
    if (!RB)
        LogError("RB is not stated: the object has no Rigidbody");
}

void CControlledCharacterMovement3D::Reset()
{
    // The body is looked up here rather than taken from RB, so Reset does not depend on creation
    // having run.
    if (Engine::Rigidbody* body = GetSceneObject().GetBehaviour<Engine::Rigidbody>())
    {
        body->FreezeRotationX = true;
        body->FreezeRotationY = true;
        body->FreezeRotationZ = true;
    }
}

} // namespace Twirlo::Components

ENGINE_REGISTER_TYPE(Twirlo::Components::CControlledCharacterMovement3D, Engine::Behaviour,
                     ENGINE_FIELD(BaseVelocity) ENGINE_FIELD(MaxVelocity)
                         ENGINE_FIELD(RotateInMovememntDirection) ENGINE_FIELD(ConstatntDownwardForce)
                             ENGINE_FIELD(VelocityMultipliers))
