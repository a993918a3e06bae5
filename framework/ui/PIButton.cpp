/*
 * Drives a two-image button's colours, corner radius, shadow offset and press scaling. Setters
 * pass through Assign, which calls UpdateView on a change; OnEnable calls it too, so the images
 * match the fields after each enabling. Press scaling starts in DoStateTransition and runs as a
 * ScaleCor routine held in _pressedAnimationsDisposable, a bag that also holds the subscription
 * waiting for the release. Clearing that bag drops both, so StartScaling must come before the
 * subscription is added. OnCreate has to record _defaultScale before a press or a disable uses it.
 */
#include "framework/ui/PIButton.h"

#include "engine/async/Awaitables.h"
#include "engine/core/Time.h"
#include "engine/core/TypeRegistration.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>

namespace Vantor::Utilities {
namespace {

// Hue is returned in 0..1 rather than degrees; greys and black have no hue and give 0.
glm::vec3 RgbToHsv(const glm::vec3& c)
{
    const float max = std::max({c.x, c.y, c.z});
    const float min = std::min({c.x, c.y, c.z});
    const float chroma = max - min;
    float hue = 0.0f;
    if (chroma > 0.0f)
    {
        // The exact comparison works because max is a copy of one of the channels. Adding 6 before
        // fmod keeps reds that lean to blue positive: (1, 0, 0.5) gives -0.5 + 6 = 5.5, then 5.5 /
        // 6 = 0.917.
        if (max == c.x)
            hue = std::fmod((c.y - c.z) / chroma + 6.0f, 6.0f);
        else if (max == c.y)
            hue = (c.z - c.x) / chroma + 2.0f;
        else
            hue = (c.x - c.y) / chroma + 4.0f;
        hue /= 6.0f;
    }
    // Black has max 0, so the test avoids a division by zero.
    const float saturation = max > 0.0f ? chroma / max : 0.0f;
    return {hue, saturation, max};
}

// Inverse of RgbToHsv. The hue times 6 picks one of six sectors, where one channel gets the full
// chroma, one gets x and one gets nothing; m then lifts all three to the wanted value.
glm::vec3 HsvToRgb(const glm::vec3& hsv)
{
    const float h = hsv.x * 6.0f;
    const float s = hsv.y;
    const float v = hsv.z;
    const float chroma = v * s;
    const float x = chroma * (1.0f - std::fabs(std::fmod(h, 2.0f) - 1.0f));
    const float m = v - chroma;
    glm::vec3 rgb(0.0f);
    // The modulo folds a hue of exactly 1 (sector 6) back onto sector 0, which is the same red.
    switch (static_cast<int>(h) % 6)
    {
    case 0:
        rgb = {chroma, x, 0.0f};
        break;
    case 1:
        rgb = {x, chroma, 0.0f};
        break;
    case 2:
        rgb = {0.0f, chroma, x};
        break;
    case 3:
        rgb = {0.0f, x, chroma};
        break;
    case 4:
        rgb = {x, 0.0f, chroma};
        break;
    default:
        rgb = {chroma, 0.0f, x};
        break;
    }
    return rgb + glm::vec3(m);
}

bool IsShadowType(PIButton::TypeOfShadow type)
{
    return type == PIButton::TypeOfShadow::Darkening || type == PIButton::TypeOfShadow::CustomColor;
}

} // namespace

PIButton::PIButton()
{
    Transition = Engine::ButtonTransition::None; // the look is this class's own
}

void PIButton::SetButtonColor(const glm::vec4& color)
{
    Assign(_buttonColor, color);
}

void PIButton::SetNotInteractableColor(const glm::vec4& color)
{
    Assign(_notInteractableColor, color);
}

void PIButton::SetShadowDarkeningAmount(int percent)
{
    Assign(_shadowDarkeningAmount, percent);
}

void PIButton::SetShadowHeight(float height)
{
    Assign(_shadowHeight, height);
}

void PIButton::SetButtonRoundness(float radius)
{
    Assign(_buttonRoundness, radius);
}

void PIButton::SetShadowType(TypeOfShadow type)
{
    if (!IsShadowType(type))
        throw std::out_of_range("PIButton::SetShadowType: " + std::to_string(static_cast<int>(type)) +
                                " is not a TypeOfShadow (Darkening = 1, CustomColor = 2)");
    Assign(_shadowType, type);
}

void PIButton::SetInteractableShadowColor(const glm::vec4& color)
{
    Assign(_interactableShadowColor, color);
}

void PIButton::SetNotInteractableShadowColor(const glm::vec4& color)
{
    Assign(_notInteractableShadowColor, color);
}

void PIButton::UpdateView()
{
    UpdateRoundness();
    UpdateShadowHeight();
    UpdateColors();
}

// Works on whichever images are set, so a button with only a face or only a shadow is fine.
void PIButton::UpdateRoundness()
{
    for (const auto& part : {MainPartPI, ShadowPartPI})
        if (Engine::RoundedImage* image = part.Get())
            image->CornerRadius = _buttonRoundness;
}

void PIButton::UpdateShadowHeight()
{
    Engine::RoundedImage* face = MainPartPI.Get();
    if (!face)
        return;
    // Only the bottom offset is replaced; the left one is read back and kept.
    if (auto* rect = face->GetSceneObject().GetBehaviour<Engine::RectTransform>())
        rect->SetOffsetMin(glm::vec2(rect->OffsetMin().x, _shadowHeight));
}

void PIButton::UpdateColors()
{
    const bool interactable = IsInteractable();
    const glm::vec4 face = interactable ? _buttonColor : _notInteractableColor;
    glm::vec4 shadow(1.0f);
    switch (_shadowType)
    {
    case TypeOfShadow::CustomColor:
        shadow = interactable ? _interactableShadowColor : _notInteractableShadowColor;
        break;
    case TypeOfShadow::Darkening:
    {
        glm::vec3 hsv = RgbToHsv(glm::vec3(face));
        // The percentage is subtracted from the value, not multiplied: the default face (164, 225,
        // 0) has value 0.882, and 20 gives 0.682, a shadow of about (127, 174, 0). The floor at 0
        // stops dark faces from going negative.
        hsv.z = std::max(0.0f, hsv.z - static_cast<float>(_shadowDarkeningAmount) / 100.0f);
        // The darkened shadow is opaque whatever the face's alpha.
        shadow = glm::vec4(HsvToRgb(hsv), 1.0f);
        break;
    }
    default:
        // Thrown before either image is touched, so a bad type leaves both colours as they were.
        throw std::out_of_range("PIButton::UpdateColors: shadow type " +
                                std::to_string(static_cast<int>(_shadowType)) + " is not a TypeOfShadow");
    }
    if (Engine::RoundedImage* image = MainPartPI.Get())
        image->Color = face;
    if (Engine::RoundedImage* image = ShadowPartPI.Get())
        image->Color = shadow;
}

Engine::FrameRoutine PIButton::ScaleCor(glm::vec3 targetScale, float duration)
{
    Engine::Transform& transform = GetTransform();
    const glm::vec3 startScale = transform.LocalScale();
    const double start = Engine::Time::Now();
    const double finish = start + duration;
    // A step still runs when the time equals finish, so a zero duration can write the target once
    // instead of skipping the loop.
    while (!(Engine::Time::Now() > finish))
    {
        const double elapsed = Engine::Time::Now() - start;
        // A duration of 0 takes t = 1 directly and never divides by it.
        const float t =
            duration > 0.0f ? std::clamp(static_cast<float>(elapsed / duration), 0.0f, 1.0f) : 1.0f;
        transform.SetLocalScale(startScale + (targetScale - startScale) * t);
        co_await Engine::NextFrame();
    }
}

// Clearing first ends the scaling in progress, so two routines never write the scale at once. The
// new one starts from the scale reached so far.
void PIButton::StartScaling(glm::vec3 target)
{
    _pressedAnimationsDisposable.Clear();
    ScaleCor(target, _pressAnimationDuration).ToSubscription().AddTo(_pressedAnimationsDisposable);
}

void PIButton::OnCreate()
{
    _scaledRT = GetSceneObject().GetBehaviour<Engine::RectTransform>();
    _defaultScale = GetTransform().LocalScale();
}

void PIButton::OnEnable()
{
    Button::OnEnable();
    UpdateView();
}

void PIButton::OnDisable()
{
    Button::OnDisable();
    // Cleared before the scale is restored, so no running routine or pending release can overwrite
    // it afterwards.
    _pressedAnimationsDisposable.Clear();
    GetTransform().SetLocalScale(_defaultScale);
}

void PIButton::DoStateTransition(Engine::SelectionState state, bool)
{
    using Engine::SelectionState;
    // Set before the switch: leaving Pressed notifies the subscription made at the press, and that
    // starts the growth back. The switch therefore needs no release case.
    _currentSelectionState.SetValue(state);
    switch (state)
    {
    case SelectionState::Normal:
    case SelectionState::Disabled:
        UpdateColors();
        break;
    case SelectionState::Pressed:
        StartScaling(_defaultScale * _onPressScaleDown);
        // Added after StartScaling, which would otherwise clear it. The filter ignores Pressed
        // itself, and First limits it to one growth per press.
        _currentSelectionState.AsStream()
            .Where([](SelectionState s) { return s != SelectionState::Pressed; })
            .First()
            .Subscribe([this] { StartScaling(_defaultScale); })
            .AddTo(_pressedAnimationsDisposable);
        break;
    // These states leave the colours as they are.
    case SelectionState::Highlighted:
    case SelectionState::Selected:
        break;
    }
}

} // namespace Vantor::Utilities

// The names registered here pair with the enum values that SetShadowType accepts.
ENGINE_REGISTER_ENUM(Vantor::Utilities::PIButton::TypeOfShadow,
                     {{"Darkening", Vantor::Utilities::PIButton::TypeOfShadow::Darkening},
                      {"CustomColor", Vantor::Utilities::PIButton::TypeOfShadow::CustomColor}})
ENGINE_REGISTER_TYPE(Vantor::Utilities::PIButton, Engine::Button,
                     ENGINE_FIELD(_buttonColor) ENGINE_FIELD(_notInteractableColor)
                         ENGINE_FIELD(_buttonRoundness) ENGINE_FIELD(_shadowHeight)
                             ENGINE_FIELD(_shadowDarkeningAmount) ENGINE_FIELD(_shadowType)
                                 ENGINE_FIELD(_interactableShadowColor)
                                     ENGINE_FIELD(_notInteractableShadowColor) ENGINE_FIELD(_onPressScaleDown)
                                         ENGINE_FIELD(_pressAnimationDuration) ENGINE_FIELD(MainPartPI)
                                             ENGINE_FIELD(ShadowPartPI))
