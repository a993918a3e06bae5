/*
 * Keeps a button's look in step with the pointers on it, its own flag and the canvas groups above
 * it. The handlers update the press and hover data, then Transit evaluates the state and calls
 * DoStateTransition only when it differs from the one shown. Enabling forces a first transition;
 * disabling resets that data.
 */
#include "engine/ui/Button.h"

#include "engine/core/TypeRegistration.h"
#include "engine/ui/CanvasGroup.h"

#include <algorithm>

namespace Engine {

const glm::vec4& ButtonColors::For(SelectionState state) const noexcept
{
    switch (state)
    {
    case SelectionState::Highlighted:
        return Highlighted;
    case SelectionState::Pressed:
        return Pressed;
    case SelectionState::Selected:
        return Selected;
    case SelectionState::Disabled:
        return Disabled;
    case SelectionState::Normal:
        break;
    }
    return Normal;
}

void Button::SetInteractable(bool interactable)
{
    if (_interactable == interactable)
        return;
    _interactable = interactable;
    if (!interactable)
        _pointerDown = false; // a press in progress no longer counts
    RefreshState();
}

bool Button::IsInteractable() const
{
    // Worked out afresh on each call by walking up the ancestors, so a group's change needs no
    // copy kept here.
    return _interactable && IsActiveAndEnabled() && CanvasGroup::InteractableAt(GetSceneObject());
}

SelectionState Button::Evaluate() const
{
    // The order of the tests is the priority: Disabled hides a press, and a press hides a hover. A
    // pressing pointer that slides off gives Normal, and Pressed again when it slides back.
    if (!IsInteractable())
        return SelectionState::Disabled;
    if (_pointerDown && _pointersInside > 0)
        return SelectionState::Pressed;
    if (_pointersInside > 0)
        return SelectionState::Highlighted;
    return SelectionState::Normal;
}

void Button::RefreshState()
{
    // A disabled button must not be tinted again after OnDisable has reset it; OnEnable shows the
    // right state later.
    if (IsActiveAndEnabled())
        Transit(false);
}

void Button::Transit(bool instant)
{
    const SelectionState state = Evaluate();
    // Without _stateShown the first transition after enabling would be skipped for a Normal
    // button, since _state already holds Normal.
    if (_stateShown && state == _state)
        return;
    _state = state;
    _stateShown = true;
    DoStateTransition(state, instant);
}

Graphic* Button::ResolveTarget() const
{
    if (Graphic* g = TargetGraphic.Get())
        return g;
    return GetSceneObject().GetBehaviour<Graphic>();
}

void Button::DoStateTransition(SelectionState state, bool)
{
    if (Transition != ButtonTransition::ColorTint)
        return;
    if (Graphic* target = ResolveTarget())
        target->SetTint(Colors.For(state));
}

void Button::OnEnable()
{
    _stateShown = false;
    Transit(true);
}

void Button::OnDisable()
{
    _pointerDown = false;
    _pointersInside = 0;
    _state = SelectionState::Normal;
    _stateShown = false;
    // Undoes the tint of the last state, so the graphic does not keep a pressed or disabled colour
    // while no button drives it.
    if (Transition == ButtonTransition::ColorTint)
        if (Graphic* target = ResolveTarget())
            target->SetTint(glm::vec4(1.0f));
}

void Button::OnPointerPress(const PointerEventData& e)
{
    // A press that begins while not interactable is not recorded, so making the button
    // interactable before the release does not show it as Pressed.
    if (!IsInteractable())
        return;
    _pointerDown = true;
    _pressPointer = e.PointerId;
    Transit(false);
}

void Button::OnPointerRelease(const PointerEventData& e)
{
    // Only the latest pointer to press can end the press: if pointer 1 and then pointer 2 go down,
    // the release of 1 is ignored.
    if (!_pointerDown || e.PointerId != _pressPointer)
        return;
    _pointerDown = false;
    RefreshState();
}

void Button::OnPointerClick(const PointerEventData&)
{
    // Checked again here because the button may have stopped being interactable since the press.
    if (IsInteractable())
        OnClick.Fire();
}

void Button::OnPointerEnter(const PointerEventData&)
{
    // Counted even while not interactable, so a button made interactable under a resting pointer
    // turns Highlighted at once.
    ++_pointersInside;
    RefreshState();
}

void Button::OnPointerExit(const PointerEventData&)
{
    // An exit arriving after OnDisable has zeroed the count must not take it to -1, or the next
    // enter would only bring it back to 0 and show no highlight.
    _pointersInside = std::max(0, _pointersInside - 1);
    RefreshState();
}

} // namespace Engine

ENGINE_REGISTER_ENUM(Engine::SelectionState, {{"Normal", Engine::SelectionState::Normal},
                                              {"Highlighted", Engine::SelectionState::Highlighted},
                                              {"Pressed", Engine::SelectionState::Pressed},
                                              {"Selected", Engine::SelectionState::Selected},
                                              {"Disabled", Engine::SelectionState::Disabled}})
ENGINE_REGISTER_ENUM(Engine::ButtonTransition, {{"None", Engine::ButtonTransition::None},
                                                {"ColorTint", Engine::ButtonTransition::ColorTint}})
ENGINE_REGISTER_TYPE(Engine::ButtonColors, void,
                     ENGINE_FIELD(Normal) ENGINE_FIELD(Highlighted) ENGINE_FIELD(Pressed)
                         ENGINE_FIELD(Selected) ENGINE_FIELD(Disabled))
ENGINE_REGISTER_TYPE(Engine::Button, Engine::Behaviour,
                     ENGINE_PUBLIC_FIELD(_interactable) ENGINE_FIELD(Transition) ENGINE_FIELD(Colors)
                         ENGINE_FIELD(TargetGraphic))
