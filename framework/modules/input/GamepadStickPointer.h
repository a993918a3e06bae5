// GamepadStickPointer: a game controller's left stick played as a finger on the input surface, so every
// joystick signal of MInput (and whatever draws them) follows the stick exactly as it follows a touch.
//
//   {"type": "Vantor::Modules::Input::GamepadStickPointer",
//    "fields": {"_input": {"ref": "input"}, "_anchor": {"ref": "joystickAnchor"}}}
//
// When the stick leaves its rest the pointer presses at `_anchor`'s anchored position (a screen position
// in pixels) and moves to anchor + stick × the static joystick's full-deflection distance (scaled to the
// screen like MInput's); when the stick returns to rest it lifts there. It reads the stick every frame;
// the events reach the surface with the next frame's input.
#pragma once

#include "engine/core/Behaviour.h"
#include "engine/core/Handle.h"
#include "engine/ui/RectTransform.h"

#include <glm/glm.hpp>

namespace Vantor::Modules::Input {

class MInput;

class GamepadStickPointer final : public Engine::Behaviour
{
public:
    /// The pointer id of the stick's finger.
    static constexpr int PointerId = -2;

    Engine::Handle<MInput> _input;
    Engine::Handle<Engine::RectTransform> _anchor;

    /// True while the stick's finger is down.
    bool IsPressing() const noexcept { return _pressing; }

protected:
    void OnTick() override;
    void OnDisable() override;

private:
    /// The pointer position for `stick`, and where the finger went down.
    glm::vec2 PointerFor(glm::vec2 stick) const;

    bool _pressing = false;
    glm::vec2 _last{0.0f};
};

} // namespace Vantor::Modules::Input
