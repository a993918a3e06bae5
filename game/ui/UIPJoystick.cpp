/*
 * Connects the input manager's joystick values to the element that draws them. Creation waits for
 * the manager, the start of a showing hides the element, and the end of a showing picks one of
 * three bindings. From then on the subscriptions drive the element: the active flag shows, hides
 * or recentres it, and the current input moves the handle. The callbacks hold a plain pointer to
 * the element, so it must live as long as they are bound.
 */
#include "game/ui/UIPJoystick.h"

#include "engine/core/TypeRegistration.h"
#include "engine/reactive/Ticks.h"
#include "framework/core/managers/ManagersContainer.h"
#include "framework/modules/input/MInput.h"

namespace Twirlo::UI {

using Vantor::Core::ManagersCore::Managers;
using Vantor::Modules::Input::MInput;

Engine::AsyncTask<> UIPJoystick::OnCreation()
{
    _input = co_await Managers::ResolveAsync<MInput>();
}

void UIPJoystick::OnShowBegin()
{
    // Hides what an earlier showing may have left visible until a variant is bound.
    if (UIElementJoystick* element = _joystickElement.Get())
        element->HideJoystick();
}

void UIPJoystick::OnShowEnd()
{
    if (!_input || !_joystickElement)
    {
        LogError("MInput or _joystickElement is not stated: the joystick is not drawn");
        return;
    }
    // The dynamic flag wins: the preset anchor setting is consulted only for the static stick.
    if (_dynamicVariant)
        BindDynamicVariant();
    else if (_input->StaticJoystickUsePresetAnchorPosition())
        BindStaticOnFixedPositionVariant();
    else
        BindStaticOnFirstTouchPositionVariant();
}

void UIPJoystick::BindStaticOnFixedPositionVariant()
{
    UIElementJoystick* element = _joystickElement.Get();
    if (!_input || !element)
        return;
    // The anchor is read once here, so the base stays put for this showing.
    element->ShowJoystick(_input->StaticJoystickInputStartPoint.Value());
    _input->CurrentStaticJoystickInput.Subscribe([element](glm::vec2 v) { element->SetHandle(v); })
        .AddTo(ShowtimeDisposables);
    _input->StaticJoystickInputActive
        .Subscribe([element](bool active) {
            // Release only recentres the handle; the base remains visible in this variant.
            if (!active)
                element->SetHandle(glm::vec2(0.0f));
        })
        .AddTo(ShowtimeDisposables);
}

void UIPJoystick::BindStaticOnFirstTouchPositionVariant()
{
    UIElementJoystick* element = _joystickElement.Get();
    if (!_input || !element)
        return;
    element->HideJoystick();
    _input->StaticJoystickInputActive
        .Subscribe([this, element](bool active) {
            // The start point is read when the stick becomes active, so each new touch places the
            // base afresh, and it does not follow later changes during the touch.
            if (active)
                element->ShowJoystick(_input->StaticJoystickInputStartPoint.Value());
            else
                element->HideJoystick();
        })
        .AddTo(ShowtimeDisposables);
    _input->CurrentStaticJoystickInput.Subscribe([element](glm::vec2 v) { element->SetHandle(v); })
        .AddTo(ShowtimeDisposables);
}

void UIPJoystick::BindDynamicVariant()
{
    UIElementJoystick* element = _joystickElement.Get();
    if (!_input || !element)
        return;
    element->HideJoystick();
    // Activation places the base at once, without waiting for the per-frame update below.
    _input->DynamicJoystickInputActive
        .Subscribe([this, element](bool active) {
            if (active)
                element->ShowJoystick(_input->DynamicJoystickInputStartPoint.Value());
            else
                element->HideJoystick();
        })
        .AddTo(ShowtimeDisposables);
    _input->CurrentDynamicJoystickInput.Subscribe([element](glm::vec2 v) { element->SetHandle(v); })
        .AddTo(ShowtimeDisposables);
    // Copies the start point each frame, since it can move while the stick is held. This runs
    // while the joystick is hidden too, which is harmless because SetPosition does not change
    // visibility.
    Engine::Ticks::EveryFrame()
        .Subscribe([this, element] { element->SetPosition(_input->DynamicJoystickInputStartPoint.Value()); })
        .AddTo(ShowtimeDisposables);
}

} // namespace Twirlo::UI

ENGINE_REGISTER_TYPE(Twirlo::UI::UIPJoystick, Vantor::Core::UI::UIWindowDependentPanel,
                     ENGINE_FIELD(_joystickElement) ENGINE_FIELD(_dynamicVariant))
