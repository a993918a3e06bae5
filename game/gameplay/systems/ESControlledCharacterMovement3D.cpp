/*
 * Turns joystick input into rigidbody velocity in two stages. A per-frame tick runs ReadInput,
 * which stores one floor direction and one strength shared by all characters. The physics step
 * then runs Move for each affected entity, combining that shared input with the character's own
 * speeds. Stopping is also handled apart from the step: each entity subscribes to the strength and
 * brakes its body when a 0 arrives. Direction and strength must stay in step, because Move
 * normalises the direction whenever the strength is not 0.
 */
#include "game/gameplay/systems/ESControlledCharacterMovement3D.h"

#include "engine/reactive/Ticks.h"
#include "framework/core/managers/ManagersContainer.h"
#include "framework/ecs/SystemDeclarations.h"
#include "framework/modules/input/MInput.h"
#include "game/gameplay/components/CControlledCharacterMovement3D.h"
#include "game/managers/MCamera.h"

#include <algorithm>
#include <glm/gtc/quaternion.hpp>

namespace Twirlo::Systems {

using Components::CControlledCharacterMovement3D;
using Vantor::Core::ECS::Entity;
using Vantor::Core::ManagersCore::Managers;

namespace {

// Compared with squared lengths, which saves a square root; the matching plain length is 0.00001.
constexpr float kNoInputSquaredLength = 1e-10f;

glm::vec3 WithVelocity(const glm::vec3& horizontal, float vy)
{
    return {horizontal.x, vy, horizontal.z};
}

} // namespace

Engine::AsyncTask<> ESControlledCharacterMovement3D::OnSystemEnable()
{
    _input = co_await Managers::ResolveAsync<Vantor::Modules::Input::MInput>();
    _camera = co_await Managers::ResolveAsync<AppManagers::MCamera>();
    // The handle is taken on the camera's scene object, not on the transform pointer, so ReadInput
    // can find out each frame whether the camera still exists.
    if (Engine::Transform* camT = _camera ? _camera->CamT() : nullptr)
        _cameraTransform = camT->Owner().GetHandle();
    _levelPlaneNormal = glm::vec3(0.0f, -1.0f, 0.0f);
    if (!_input || !_cameraTransform)
        LogError("MInput or the camera is missing: the characters stand still");
    // Subscribed even after the error above: with no input or no camera, ReadInput stores a zero
    // direction and strength.
    Engine::Ticks::EveryFrame().Subscribe([this] { ReadInput(); }).AddTo(LifetimeDisposables);
}

void ESControlledCharacterMovement3D::ReadInput()
{
    glm::vec2 v(0.0f);
    if (const auto* input = _input.Get())
    {
        if (UseStaticJoystick && input->StaticJoystickInputActive.Value())
            v = input->CurrentStaticJoystickInput.Value();
        else if (input->DynamicJoystickInputActive.Value())
            v = input->CurrentDynamicJoystickInput.Value();
    }
    const Engine::SceneObject* camera = _cameraTransform.Get();
    glm::vec3 w(0.0f);
    if (camera && glm::dot(v, v) >= kNoInputSquaredLength)
    {
        w = camera->GetTransform().TransformDirection(glm::vec3(v.x, v.y, 0.0f));
        // Removes the part of w along the plane normal. For w = (0.6, -0.5, 0.6) the dot product
        // is 0.5, and subtracting 0.5 * (0, -1, 0) leaves (0.6, 0, 0.6). The normal's sign cancels
        // out, so pointing down works as well as up.
        w -= glm::dot(w, _levelPlaneNormal) * _levelPlaneNormal;
    }
    // Tested again after flattening, because a real deflection can vanish there; normalising a
    // zero vector below would give NaN.
    if (glm::dot(w, w) < kNoInputSquaredLength)
    {
        _currentInputDirection = glm::vec3(0.0f);
        _currentInputStrength = 0.0f;
        return;
    }
    // The direction is stored before the strength, so whoever is notified of a new strength
    // already sees the matching direction.
    _currentInputDirection = glm::normalize(w);
    // Measured on the raw stick, not on w, so the camera's tilt does not slow the character. A
    // deflection of (1, 1) has length 1.41 and is clamped to 1.
    _currentInputStrength = std::clamp(glm::length(v), 0.0f, 1.0f);
}

void ESControlledCharacterMovement3D::OnEntityRegistered(Entity* entity)
{
    auto* character = entity->EComponent<CControlledCharacterMovement3D>();
    // The lambda keeps a handle to the body instead of the component pointer, and an entity
    // without the component gets an empty handle, which makes the callback do nothing.
    AddToEntityDisposable(
        entity, _currentInputStrength.Subscribe(
                    [body = character ? character->RB : Engine::Handle<Engine::Rigidbody>()](float strength) {
                        Engine::Rigidbody* rb = body.Get();
                        if (strength != 0.0f || !rb)
                            return;
                        const float vy = rb->Velocity().y;
                        // A rise of 3 becomes 0, while a fall of -4 stays -4.
                        rb->SetVelocity(glm::vec3(0.0f, std::min(vy, 0.0f), 0.0f));
                    }));
}

void ESControlledCharacterMovement3D::OnEntityUnregistered(Entity* entity)
{
    auto* character = entity->EComponent<CControlledCharacterMovement3D>();
    if (Engine::Rigidbody* rb = character ? character->RB.Get() : nullptr)
        rb->SetVelocity(glm::vec3(0.0f, rb->Velocity().y, 0.0f));
}

void ESControlledCharacterMovement3D::OnSystemFixedUpdate()
{
    for (Entity* entity : AffectedEntities())
        Move(*entity);
}

void ESControlledCharacterMovement3D::Move(Entity& entity) const
{
    auto* character = entity.EComponent<CControlledCharacterMovement3D>();
    Engine::Rigidbody* rb = character ? character->RB.Get() : nullptr;
    if (!rb)
        return;
    // Applied before the strength is looked at, so a standing character is pressed down too.
    rb->AddForce(glm::vec3(0.0f, -character->ConstatntDownwardForce, 0.0f));

    glm::vec3 horizontal(0.0f);
    const float s = _currentInputStrength.Value();
    if (s != 0.0f)
    {
        // With strength 0.5, BaseVelocity 6 and multipliers 2 and 1.5 the speed is 3, then 6, then
        // 9; a MaxVelocity of 8 cuts it to 8. With MaxVelocity at 0 or below, the product is used
        // as it is.
        float speed = s * character->BaseVelocity;
        for (const float multiplier : character->VelocityMultipliers)
            speed *= multiplier;
        if (character->MaxVelocity > 0.0f)
            speed = std::clamp(speed, 0.0f, character->MaxVelocity);
        const glm::vec3 d = glm::normalize(_currentInputDirection);
        horizontal = glm::vec3(d.x * speed, 0.0f, d.z * speed);
        // A speed of 0 (a multiplier of 0) has no direction to face.
        if (character->RotateInMovememntDirection && glm::dot(horizontal, horizontal) > kNoInputSquaredLength)
            character->GetTransform().SetRotation(
                glm::quatLookAtLH(glm::normalize(horizontal), glm::vec3(0.0f, 1.0f, 0.0f)));
    }
    // Written on steps without input as well, where the horizontal part is zero, so sideways speed
    // gained from a push does not last. The vertical part is read back from the body to keep falls
    // going.
    rb->SetVelocity(WithVelocity(horizontal, rb->Velocity().y));
}

} // namespace Twirlo::Systems

VANTOR_REGISTER_SYSTEM(Twirlo::Systems::ESControlledCharacterMovement3D, Vantor::Core::ECS::OnEntitySystem,
                       .OnEntitiesWithComponents<Twirlo::Components::CControlledCharacterMovement3D>().Field(
                           "UseStaticJoystick",
                           &Twirlo::Systems::ESControlledCharacterMovement3D::UseStaticJoystick))
