// CTutorActivationZone: a trigger in a level where the burst tutorial starts when the coil first walks in.
//
//   {"type": "Engine::BoxCollider", "fields": {"Size": [0.6, 3, 2], "IsTrigger": true}},
//   {"type": "Twirlo::Components::CTutorActivationZone"}
//
// ESTutorial arms every zone while the tutorial has not been completed.
#pragma once

#include "engine/core/Handle.h"
#include "framework/ecs/EntityComponent.h"

namespace Engine {
class Collider;
}

namespace Twirlo::Components {

class CTutorActivationZone final : public Vantor::Core::ECS::EntityComponent<CTutorActivationZone>
{
public:
    /// The trigger on the zone's own scene object, found at creation.
    Engine::Handle<Engine::Collider> ActivationZoneCollider;

protected:
    void OnComponentCreation() override;
};

} // namespace Twirlo::Components
