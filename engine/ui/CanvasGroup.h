// CanvasGroup: settings shared by a subtree of UI elements.
//
//   Alpha           multiplies the opacity of everything drawn below (nested groups multiply)
//   Interactable    false makes every button below non-interactable (they show their disabled state)
//   BlocksRaycasts  false makes every element below invisible to the pointer: events pass through to
//                   whatever lies underneath
// A disabled group has no effect. Changing Interactable (or enabling / disabling the group) tells the
// buttons below at once, so their visual state follows.
#pragma once

#include "engine/core/Behaviour.h"
#include "engine/core/Reflect.h"

namespace Engine {

class CanvasGroup : public Behaviour
{
public:
    float Alpha() const noexcept { return _alpha; }
    void SetAlpha(float alpha) noexcept { _alpha = alpha; }
    bool Interactable() const noexcept { return _interactable; }
    void SetInteractable(bool interactable);
    bool BlocksRaycasts() const noexcept { return _blocksRaycasts; }
    void SetBlocksRaycasts(bool blocks) noexcept { _blocksRaycasts = blocks; }

    /// The product of the alphas of the enabled groups on `object` and its ancestors.
    static float AlphaAt(const SceneObject& object);
    /// False when an enabled group on `object` or an ancestor is not interactable.
    static bool InteractableAt(const SceneObject& object);

protected:
    void OnEnable() override;
    void OnDisable() override;

private:
    template <class>
    friend struct ::Engine::Reflect;
    void NotifyButtonsBelow();

    float _alpha = 1.0f;
    bool _interactable = true;
    bool _blocksRaycasts = true;
};

} // namespace Engine
