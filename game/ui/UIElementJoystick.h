// UIElementJoystick: draws a joystick, a base at the joystick's anchor and a handle displaced inside it.
//
//   {"type": "Twirlo::UI::UIElementJoystick",
//    "fields": {"_joystickObject": {"ref": "joystick"}, "_wholeJoystickRT": {"ref": "joystick"},
//               "_joystickHandleRT": {"ref": "handle"}, "_handleZone": {"ref": "zone"}}}
//
// Positions are screen pixels from the bottom-left, as the input manager gives them: the element's own
// object is its pixel space. Put it on a rect anchored and pivoted at the bottom-left of a full-screen
// panel; it keeps its scale at one over the canvas's scale factor, so one of its units is one pixel
// whatever the canvas scaler makes of the screen. The joystick itself (`_wholeJoystickRT`, anchored at
// the bottom-left with its pivot at its centre) gets the canvas's scale back, so its artwork and the
// handle's travel are in canvas units, as large as the rest of the UI, while its position is in pixels.
#pragma once

#include "engine/core/Handle.h"
#include "engine/core/Reflect.h"
#include "engine/ui/RectTransform.h"
#include "framework/base/MBWithLog.h"

#include <glm/glm.hpp>

namespace Twirlo::UI {

class UIElementJoystick final : public Vantor::Utilities::MBWithLog
{
public:
    /// Shows the joystick with its base at `position`.
    void ShowJoystick(glm::vec2 position);
    /// Hides the whole joystick.
    void HideJoystick();
    /// Moves the base to `position`.
    void SetPosition(glm::vec2 position);
    /// Puts the handle at `normalizedOffset` × half the handle zone's height from the base's centre.
    void SetHandle(glm::vec2 normalizedOffset);

    bool IsShown() const;
    /// The base's anchored position (a screen position in pixels).
    glm::vec2 Position() const;
    /// The handle's offset from the base's centre, in the base's (canvas) units.
    glm::vec2 HandleOffset() const;

protected:
    void OnEnable() override;
    void OnLateTick() override { KeepPixelScale(); }

private:
    template <class>
    friend struct ::Engine::Reflect;

    /// Sets the object's scale so that one unit below it is one screen pixel.
    void KeepPixelScale();

    Engine::Handle<Engine::SceneObject> _joystickObject;
    Engine::Handle<Engine::RectTransform> _wholeJoystickRT;
    Engine::Handle<Engine::RectTransform> _joystickHandleRT;
    Engine::Handle<Engine::RectTransform> _handleZone;
};

} // namespace Twirlo::UI
