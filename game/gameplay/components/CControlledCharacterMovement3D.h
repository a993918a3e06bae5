// CControlledCharacterMovement3D: a character with a physics body that runs over a horizontal floor, steered
// by a joystick relative to the camera (ESControlledCharacterMovement3D moves it).
//
//   {"type": "Twirlo::Components::CControlledCharacterMovement3D",
//    "fields": {"BaseVelocity": 6, "MaxVelocity": 0, "VelocityMultipliers": [1]}}
//
// RB is set at creation to the Rigidbody on the component's own object (there must be one).
#pragma once

#include "engine/core/Handle.h"
#include "engine/physics/Rigidbody.h"
#include "framework/ecs/EntityComponent.h"

#include <vector>

namespace Twirlo::Components {

class CControlledCharacterMovement3D final
    : public Vantor::Core::ECS::EntityComponent<CControlledCharacterMovement3D>
{
public:
    float BaseVelocity = 10.0f;             ///< units per second at full joystick deflection
    float MaxVelocity = 0.0f;               ///< speed cap; 0 or less: no cap
    bool RotateInMovememntDirection = true; ///< turn the object to face its motion
    float ConstatntDownwardForce = 30.0f;   ///< pressed down with this force every physics step
    Engine::Handle<Engine::Rigidbody> RB;   ///< the body on the component's object
    /// Factors applied to the speed in list order (slow-downs or boosts added by other code).
    std::vector<float> VelocityMultipliers;

    /// What a newly placed component does to its body: rotation frozen about all three axes, so only
    /// the movement system turns the character.
    void Reset();

protected:
    void OnComponentCreation() override;
};

} // namespace Twirlo::Components
