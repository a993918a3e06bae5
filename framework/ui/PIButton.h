// PIButton: the framework's button, a face over a shadow (two rounded images) that shrinks while pressed.
//
// It replaces the toolkit's colour-tint states with its own look: the face takes ButtonColor (or
// NotInteractableColor when the button is not interactable), the shadow a custom colour or the face colour
// darkened in value; both get ButtonRoundness as corner radius; the face's bottom offset is ShadowHeight,
// so the shadow shows that much below it. Pressing scales the button's own rectangle to 95 % of its scale
// at creation over 0.1 s of game time; leaving the pressed state grows it back over 0.1 s from wherever
// the shrink had got to. Disabling it snaps it back to that scale. Clicks are the toolkit's (OnClick).
//
// Each property setter refreshes the look (UpdateView) only when the value changes.
#pragma once

#include "engine/async/FrameRoutine.h"
#include "engine/core/Reflect.h"
#include "engine/reactive/ObservableValue.h"
#include "engine/reactive/SubscriptionBag.h"
#include "engine/ui/Button.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"

#include <glm/glm.hpp>

namespace Vantor::Utilities {

class PIButton : public Engine::Button
{
public:
    enum class TypeOfShadow
    {
        Darkening = 1,
        CustomColor = 2
    };

    PIButton();

    Engine::Handle<Engine::RoundedImage> MainPartPI;   ///< the face (optional)
    Engine::Handle<Engine::RoundedImage> ShadowPartPI; ///< the shadow (optional)

    const glm::vec4& ButtonColor() const noexcept { return _buttonColor; }
    void SetButtonColor(const glm::vec4& color);
    const glm::vec4& NotInteractableColor() const noexcept { return _notInteractableColor; }
    void SetNotInteractableColor(const glm::vec4& color);
    int ShadowDarkeningAmount() const noexcept { return _shadowDarkeningAmount; }
    void SetShadowDarkeningAmount(int percent);
    float ShadowHeight() const noexcept { return _shadowHeight; }
    void SetShadowHeight(float height);
    float ButtonRoundness() const noexcept { return _buttonRoundness; }
    void SetButtonRoundness(float radius);
    TypeOfShadow ShadowType() const noexcept { return _shadowType; }
    /// Throws std::out_of_range for a value that is not a TypeOfShadow member (nothing changes).
    void SetShadowType(TypeOfShadow type);
    const glm::vec4& InteractableShadowColor() const noexcept { return _interactableShadowColor; }
    void SetInteractableShadowColor(const glm::vec4& color);
    const glm::vec4& NotInteractableShadowColor() const noexcept { return _notInteractableShadowColor; }
    void SetNotInteractableShadowColor(const glm::vec4& color);

    /// UpdateRoundness, then UpdateShadowHeight, then UpdateColors.
    void UpdateView();
    void UpdateRoundness();
    void UpdateShadowHeight();
    /// Colours face and shadow for the current interactability.
    void UpdateColors();

    /// Scales the button's rectangle from its current scale to `targetScale` over `duration` seconds of
    /// game time, one step per frame; ends without a final write once the time is past.
    Engine::FrameRoutine ScaleCor(glm::vec3 targetScale, float duration);

    /// The latest visual state the toolkit reported.
    Engine::SelectionState CurrentSelectionState() const noexcept { return _currentSelectionState.Value(); }
    /// The scale the button returns to (its local scale when it was created).
    const glm::vec3& DefaultScale() const noexcept { return _defaultScale; }

protected:
    void OnCreate() override;
    void OnEnable() override;
    void OnDisable() override;
    void DoStateTransition(Engine::SelectionState state, bool instant) override;

private:
    template <class>
    friend struct ::Engine::Reflect;

    /// Sets `field` to `value` and refreshes the look, unless it already holds it.
    template <class T>
    void Assign(T& field, const T& value)
    {
        if (field == value)
            return;
        field = value;
        UpdateView();
    }
    void StartScaling(glm::vec3 target);

    glm::vec4 _buttonColor{164.0f / 255.0f, 225.0f / 255.0f, 0.0f, 1.0f};
    glm::vec4 _notInteractableColor{165.0f / 255.0f, 165.0f / 255.0f, 165.0f / 255.0f, 1.0f};
    float _buttonRoundness = 75.0f;
    float _shadowHeight = 18.0f;
    int _shadowDarkeningAmount = 20;
    TypeOfShadow _shadowType = TypeOfShadow::CustomColor;
    glm::vec4 _interactableShadowColor{113.0f / 255.0f, 184.0f / 255.0f, 1.0f / 255.0f, 1.0f};
    glm::vec4 _notInteractableShadowColor{138.0f / 255.0f, 138.0f / 255.0f, 138.0f / 255.0f, 1.0f};

    Engine::SubscriptionBag _pressedAnimationsDisposable;
    Engine::ObservableValue<Engine::SelectionState> _currentSelectionState{Engine::SelectionState::Normal};
    glm::vec3 _defaultScale{1.0f};
    float _onPressScaleDown = 0.95f;
    float _pressAnimationDuration = 0.1f;
    Engine::Handle<Engine::RectTransform> _scaledRT;
};

} // namespace Vantor::Utilities
