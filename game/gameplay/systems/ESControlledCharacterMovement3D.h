// ESControlledCharacterMovement3D: runs every CControlledCharacterMovement3D over the floor, steered by the
// input manager's joystick relative to the camera.
//
// Not created automatically: a scene that wants it places it on its systems object, e.g.
//   {"type": "Twirlo::Systems::ESControlledCharacterMovement3D", "fields": {"UseStaticJoystick": true}}
//
// Every frame the joystick is read (the static one when UseStaticJoystick and it is active, else the
// dynamic one when active, else none): its screen direction is turned by the camera's rotation, flattened
// onto the floor plane and normalised; its strength is the deflection's length (0..1). Every physics step
// each character is pressed down by ConstatntDownwardForce and gets the horizontal velocity
// strength × BaseVelocity × each of VelocityMultipliers (capped at MaxVelocity when that is above 0) along
// that direction, keeping its vertical velocity; it turns to face the motion when asked. When the strength
// drops to 0 the horizontal motion and any upward motion stop at once (a fall goes on); a character leaving
// the system keeps only its vertical velocity.
//
// A direction the camera cannot put on the floor (the joystick pushed up while the camera looks level
// along the floor's normal) counts as no input rather than as a direction of length 0.
#pragma once

#include "engine/core/Handle.h"
#include "engine/core/Transform.h"
#include "engine/reactive/ObservableValue.h"
#include "framework/ecs/OnEntitySystem.h"

#include <glm/glm.hpp>

namespace Vantor::Modules::Input {
class MInput;
}

namespace Twirlo::AppManagers {
class MCamera;
}

namespace Twirlo::Systems {

class ESControlledCharacterMovement3D final : public Vantor::Core::ECS::OnEntitySystem
{
public:
    /// Read the static joystick (when it is active) before the dynamic one.
    bool UseStaticJoystick = true;

    /// The floor direction of the last joystick reading (zero without input).
    glm::vec3 CurrentInputDirection() const noexcept { return _currentInputDirection; }
    /// The strength of the last joystick reading, 0..1.
    Engine::ReadOnlyObservableValue<float> CurrentInputStrength() const
    {
        return _currentInputStrength.AsReadOnly();
    }

protected:
    Engine::AsyncTask<> OnSystemEnable() override;
    void OnEntityRegistered(Vantor::Core::ECS::Entity* entity) override;
    void OnEntityUnregistered(Vantor::Core::ECS::Entity* entity) override;
    void OnSystemFixedUpdate() override;

private:
    void ReadInput();
    void Move(Vantor::Core::ECS::Entity& entity) const;

    // Held by handle: read every frame, they may go before the system does.
    Engine::Handle<Vantor::Modules::Input::MInput> _input;
    Engine::Handle<AppManagers::MCamera> _camera;
    Engine::Handle<Engine::SceneObject> _cameraTransform;
    glm::vec3 _levelPlaneNormal{0.0f, -1.0f, 0.0f};
    glm::vec3 _currentInputDirection{0.0f};
    Engine::ObservableValue<float> _currentInputStrength{0.0f};
};

} // namespace Twirlo::Systems
