/*
 * Turns the left stick's reading into press, move and release events pushed to
 * Engine::PointerInput. OnTick compares the stick with _pressing to find where a gesture starts
 * and ends, and _last holds the position most recently reported. A press is always followed by one
 * release, from OnTick at rest or from OnDisable.
 */
#include "framework/modules/input/GamepadStickPointer.h"

#include "engine/core/TypeRegistration.h"
#include "engine/platform/Gamepad.h"
#include "engine/platform/PointerInput.h"
#include "engine/platform/Screen.h"
#include "framework/modules/input/MInput.h"

namespace Vantor::Modules::Input {

namespace {

/// MInput's joystick distances are authored for this many pixels (1920 × 1080).
constexpr double kReferencePixelCount = 1920.0 * 1080.0;

} // namespace

glm::vec2 GamepadStickPointer::PointerFor(glm::vec2 stick) const
{
    const glm::vec2 anchor = _anchor ? _anchor->AnchoredPosition() : glm::vec2(0.0f);
    const MInput* input = _input.Get();
    const double pixels =
        static_cast<double>(Engine::Screen::Width()) * static_cast<double>(Engine::Screen::Height());
    // Without an input the reach is 0, so the finger presses and stays at the anchor.
    const float full =
        input
            ? static_cast<float>(input->_sJoystickMaxInputDistanceFromAnchor * pixels / kReferencePixelCount)
            : 0.0f;
    return anchor + stick * full;
}

void GamepadStickPointer::OnTick()
{
    const glm::vec2 stick = Engine::Gamepad::LeftStick();
    const bool atRest = stick == glm::vec2(0.0f);
    if (atRest)
    {
        if (_pressing)
        {
            _pressing = false;
            // The release uses _last, not a fresh anchor reading, so it lifts where the finger was
            // last reported.
            Engine::PointerInput::Push({Engine::PointerPhase::Release, _last, PointerId});
        }
        return;
    }
    const glm::vec2 position = PointerFor(stick);
    if (!_pressing)
    {
        _pressing = true;
        _last = PointerFor(glm::vec2(0.0f)); // the finger goes down at the anchor
        Engine::PointerInput::Push({Engine::PointerPhase::Press, _last, PointerId});
    }
    // A press is pushed first, so a new gesture can send Press and Move in one tick. An unchanged
    // position sends nothing.
    if (position != _last)
        Engine::PointerInput::Push({Engine::PointerPhase::Move, position, PointerId});
    _last = position;
}

void GamepadStickPointer::OnDisable()
{
    if (_pressing)
        Engine::PointerInput::Push({Engine::PointerPhase::Release, _last, PointerId});
    _pressing = false;
}

} // namespace Vantor::Modules::Input

ENGINE_REGISTER_TYPE(Vantor::Modules::Input::GamepadStickPointer, Engine::Behaviour,
                     ENGINE_FIELD(_input) ENGINE_FIELD(_anchor))
