/*
 * OnCreate sets up the input manager and the movement system at once, then starts a parallel task
 * that waits for the camera and UI managers. One Variant becomes three switches: preset anchor on
 * the input, static joystick on the movement and dynamic base on the panel, so FirstTouch gives
 * false, true, false. The task receives its handle and flag by value and needs nothing from this
 * behaviour after a wait.
 */
#include "game/app/CharacterDemo.h"

#include "engine/core/EnumNames.h"
#include "engine/core/TypeRegistration.h"
#include "framework/core/extensions/AsyncTaskExtension.h"
#include "framework/core/managers/ManagersContainer.h"
#include "framework/modules/input/MInput.h"
#include "framework/ui/UIM.h"
#include "game/gameplay/systems/ESControlledCharacterMovement3D.h"
#include "game/managers/MCamera.h"
#include "game/ui/UIPJoystick.h"

namespace Twirlo::AppCore {

namespace {

Engine::AsyncTask<> StartDemo(Engine::Handle<Engine::SceneObject> character, bool dynamicVariant)
{
    // A camera manager that resolves to null costs only the follow; the joystick is still shown.
    if (auto* camera = co_await Vantor::Core::ManagersCore::Managers::ResolveAsync<AppManagers::MCamera>())
        camera->StartFollow(character);
    auto* ui =
        co_await Vantor::Core::ManagersCore::Managers::ResolveAsync<Vantor::Core::UI::Manager::UIManager>();
    // Without a UI manager the joystick stays null too, so the check below also covers the use of
    // ui.
    auto* joystick = ui ? co_await Vantor::Core::UI::UIM::ResolveUIEntityAsync<UI::UIPJoystick>() : nullptr;
    if (joystick)
    {
        // Set before the panel is displayed, so it appears in the chosen presentation.
        joystick->SetDynamicVariant(dynamicVariant);
        co_await ui->DisplayPanel(joystick);
    }
}

} // namespace

void CharacterDemo::OnCreate()
{
    const bool fixed = Variant == JoystickVariant::Fixed;
    if (auto* input = _input.Get())
    {
        input->_usePresetAnchorPosition = fixed;
        input->_presetAnchor = _presetAnchor;
    }
    else
        LogError("_input is not stated");
    // The same error covers an unset reference and an object that carries no movement system;
    // set-up goes on either way.
    if (auto* movement =
            _movement ? _movement->GetBehaviour<Systems::ESControlledCharacterMovement3D>() : nullptr)
        movement->UseStaticJoystick = Variant != JoystickVariant::Dynamic;
    else
        LogError("_movement is not stated");
    Vantor::Core::Extensions::AsyncTaskExtension::RunParallel(
        StartDemo(_character, Variant == JoystickVariant::Dynamic));
}

} // namespace Twirlo::AppCore

ENGINE_REGISTER_ENUM(Twirlo::AppCore::JoystickVariant,
                     {{"Fixed", Twirlo::AppCore::JoystickVariant::Fixed},
                      {"FirstTouch", Twirlo::AppCore::JoystickVariant::FirstTouch},
                      {"Dynamic", Twirlo::AppCore::JoystickVariant::Dynamic}})
ENGINE_REGISTER_TYPE(Twirlo::AppCore::CharacterDemo, Engine::Behaviour,
                     ENGINE_FIELD(Variant) ENGINE_FIELD(_input) ENGINE_FIELD(_movement)
                         ENGINE_FIELD(_character) ENGINE_FIELD(_presetAnchor))
