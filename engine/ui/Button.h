// Button: a UI element that fires OnClick when it is pressed and released by the same pointer.
//
// Visual states, evaluated whenever something they depend on changes:
//   Disabled     not interactable: Interactable is false, or a canvas group above is not interactable
//   Pressed      a pointer went down on the button and is still over it
//   Highlighted  a pointer is over it (a mouse hovering, or a finger that slid back over it)
//   Normal       otherwise
// (Selected exists for keyboard navigation, which the toolkit does not have; it is never entered.)
// Each change calls DoStateTransition(state, instant); the default tints TargetGraphic (the first graphic on
// the button's own object when none is set) with the colour of the state when Transition is ColorTint.
// Subclasses replace the look by overriding it. A button that is not interactable still catches the
// pointer (its graphic is a raycast target) but ignores it.
#pragma once

#include "engine/core/Behaviour.h"
#include "engine/core/Reflect.h"
#include "engine/reactive/EventChannel.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/PointerHandlers.h"

#include <cstdint>

namespace Engine {

enum class SelectionState
{
    Normal,
    Highlighted,
    Pressed,
    Selected,
    Disabled
};

enum class ButtonTransition
{
    None,
    ColorTint
};

/// The tints of the ColorTint transition.
struct ButtonColors
{
    glm::vec4 Normal{1.0f};
    glm::vec4 Highlighted{0.96f, 0.96f, 0.96f, 1.0f};
    glm::vec4 Pressed{0.78f, 0.78f, 0.78f, 1.0f};
    glm::vec4 Selected{0.96f, 0.96f, 0.96f, 1.0f};
    glm::vec4 Disabled{0.78f, 0.78f, 0.78f, 0.5f};

    const glm::vec4& For(SelectionState state) const noexcept;
    bool operator==(const ButtonColors&) const = default;
};

class Button : public Behaviour,
               public IPointerPressHandler,
               public IPointerReleaseHandler,
               public IPointerClickHandler,
               public IPointerEnterHandler,
               public IPointerExitHandler
{
public:
    EventChannel<> OnClick; ///< fired on every click while interactable

    ButtonTransition Transition = ButtonTransition::ColorTint;
    ButtonColors Colors;
    Handle<Graphic> TargetGraphic; ///< tinted by ColorTint; the object's own graphic when empty

    /// The button's own flag (canvas groups may still make it non-interactable).
    bool Interactable() const noexcept { return _interactable; }
    void SetInteractable(bool interactable);
    /// Interactable, enabled on an active object, and not inside a non-interactable canvas group.
    bool IsInteractable() const;

    SelectionState CurrentState() const noexcept { return _state; }
    /// Re-evaluates the visual state (canvas groups call this when they change).
    void RefreshState();

    void OnPointerPress(const PointerEventData& e) override;
    void OnPointerRelease(const PointerEventData& e) override;
    void OnPointerClick(const PointerEventData& e) override;
    void OnPointerEnter(const PointerEventData& e) override;
    void OnPointerExit(const PointerEventData& e) override;

protected:
    void OnEnable() override;
    void OnDisable() override;

    /// The look of `state`; `instant` is true when the change should not animate (enabling).
    virtual void DoStateTransition(SelectionState state, bool instant);

private:
    template <class>
    friend struct ::Engine::Reflect;

    SelectionState Evaluate() const;
    void Transit(bool instant);
    Graphic* ResolveTarget() const;

    bool _interactable = true;
    bool _pointerDown = false;
    int _pressPointer = 0;
    int _pointersInside = 0;
    SelectionState _state = SelectionState::Normal;
    bool _stateShown = false; // DoStateTransition has run since enabling
};

} // namespace Engine
