/*
 * Shows, hides and moves a joystick made of referenced UI parts, and keeps two scales in step so
 * that positions can be given in pixels. Callers show it at a point, then feed it handle offsets;
 * the late tick renews the scales in case the canvas factor has changed. The parts are looked up
 * at each call, and a missing one makes its step do nothing.
 */
#include "game/ui/UIElementJoystick.h"

#include "engine/core/TypeRegistration.h"
#include "engine/ui/Canvas.h"

namespace Twirlo::UI {

void UIElementJoystick::OnEnable()
{
    KeepPixelScale();
    HideJoystick();
}

void UIElementJoystick::ShowJoystick(glm::vec2 position)
{
    if (Engine::SceneObject* joystick = _joystickObject.Get())
        joystick->SetActive(true);
    SetPosition(position);
}

void UIElementJoystick::HideJoystick()
{
    if (Engine::SceneObject* joystick = _joystickObject.Get())
        joystick->SetActive(false);
}

void UIElementJoystick::SetPosition(glm::vec2 position)
{
    if (Engine::RectTransform* whole = _wholeJoystickRT.Get())
        whole->SetAnchoredPosition(position);
}

void UIElementJoystick::SetHandle(glm::vec2 normalizedOffset)
{
    const Engine::RectTransform* zone = _handleZone.Get();
    Engine::RectTransform* handle = _joystickHandleRT.Get();
    if (!zone || !handle)
        return;
    // Both axes use the height, so the travel is equal across and up even in a wide zone. With a
    // height of 200, (0.5, -1) puts the handle at (50, -100). The offset is not clamped here.
    const float h = zone->Rect().Height();
    handle->SetLocalPosition(glm::vec2(normalizedOffset.x * h / 2, normalizedOffset.y * h / 2));
}

bool UIElementJoystick::IsShown() const
{
    const Engine::SceneObject* joystick = _joystickObject.Get();
    // An inactive parent also counts as not shown.
    return joystick && joystick->ActiveInHierarchy();
}

glm::vec2 UIElementJoystick::Position() const
{
    const Engine::RectTransform* whole = _wholeJoystickRT.Get();
    return whole ? whole->AnchoredPosition() : glm::vec2(0.0f);
}

glm::vec2 UIElementJoystick::HandleOffset() const
{
    const Engine::RectTransform* handle = _joystickHandleRT.Get();
    return handle ? handle->LocalPosition() : glm::vec2(0.0f);
}

void UIElementJoystick::KeepPixelScale()
{
    const Engine::Canvas* canvas = nullptr;
    // Walks up from this object and stops at the nearest canvas; with none, the factor stays 1.
    for (const Engine::SceneObject* o = &GetSceneObject(); o && !canvas; o = o->Parent())
        canvas = o->GetBehaviour<Engine::Canvas>();
    const float factor = canvas ? canvas->ScaleFactor() : 1.0f;
    // Written as a negation so that NaN is refused along with zero and negatives, before the
    // division.
    if (!(factor > 0.0f))
        return;
    const glm::vec3 pixels(1.0f / factor, 1.0f / factor, 1.0f);
    if (GetTransform().LocalScale() != pixels)
        GetTransform().SetLocalScale(pixels);
    // The artwork keeps the canvas's scale, so the joystick is as large as the rest of the UI makes it.
    if (Engine::RectTransform* whole = _wholeJoystickRT.Get())
    {
        // At a factor of 2 this object is scaled by 0.5 and the joystick by 2, which cancel out
        // for the artwork.
        const glm::vec3 canvasUnits(factor, factor, 1.0f);
        if (whole->GetTransform().LocalScale() != canvasUnits)
            whole->GetTransform().SetLocalScale(canvasUnits);
    }
}

} // namespace Twirlo::UI

ENGINE_REGISTER_TYPE(Twirlo::UI::UIElementJoystick, Engine::Behaviour,
                     ENGINE_FIELD(_joystickObject) ENGINE_FIELD(_wholeJoystickRT)
                         ENGINE_FIELD(_joystickHandleRT) ENGINE_FIELD(_handleZone))
