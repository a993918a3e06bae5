// CharacterDemo: sets up the scene "CharacterDemo", a character running over a small floor, steered by the
// on-screen joystick (mouse, touch, or a game controller's left stick through GamepadStickPointer).
//
//   {"type": "Twirlo::AppCore::CharacterDemo",
//    "fields": {"Variant": "FirstTouch", "_input": {"ref": "input"},
//               "_movement": {"ref": "systems"}, "_character": {"ref": "character"},
//               "_presetAnchor": {"ref": "joystickAnchor"}}}
//
// Place it on the scene's first object: when it is created it configures the input manager and the
// movement system for the chosen variant before they start. Then, once the managers are there, the
// camera follows the character and the joystick panel is shown.
#pragma once

#include "engine/core/Handle.h"
#include "engine/core/Reflect.h"
#include "engine/ui/RectTransform.h"
#include "framework/base/MBWithLog.h"

#include <cstdint>

namespace Vantor::Modules::Input {
class MInput;
}

namespace Twirlo::Systems {
class ESControlledCharacterMovement3D;
}

namespace Twirlo::AppCore {

/// Which of the on-screen joystick's presentations the demo uses.
enum class JoystickVariant : std::uint8_t
{
    Fixed,      ///< always shown at the preset anchor
    FirstTouch, ///< shown where the finger first touches
    Dynamic     ///< its base follows the finger
};

class CharacterDemo final : public Vantor::Utilities::MBWithLog
{
public:
    JoystickVariant Variant = JoystickVariant::FirstTouch;

protected:
    void OnCreate() override;

private:
    template <class>
    friend struct ::Engine::Reflect;

    Engine::Handle<Vantor::Modules::Input::MInput> _input;
    Engine::Handle<Engine::SceneObject> _movement; ///< the object carrying the movement system
    Engine::Handle<Engine::SceneObject> _character;
    Engine::Handle<Engine::RectTransform> _presetAnchor;
};

} // namespace Twirlo::AppCore
