/*
 * Stores the stick's deflection in the engine context's state, cleaned when set so that reads
 * return it as is.
 */
#include "engine/platform/Gamepad.h"

#include "engine/core/EngineContext.h"

#include <cmath>

namespace Engine {
namespace {

struct GamepadState
{
    glm::vec2 LeftStick{0.0f};
};

GamepadState& State()
{
    return ContextState<GamepadState>();
}

} // namespace

glm::vec2 Gamepad::LeftStick() noexcept
{
    return State().LeftStick;
}

void Gamepad::SetLeftStick(glm::vec2 deflection) noexcept
{
    deflection = glm::clamp(deflection, glm::vec2(-1.0f), glm::vec2(1.0f));
    // Both axes must be under the dead zone: (0.10, 0.50) stays whole, (0.10, -0.10) becomes zero.
    if (std::abs(deflection.x) < DeadZone && std::abs(deflection.y) < DeadZone)
        deflection = glm::vec2(0.0f);
    State().LeftStick = deflection;
}

} // namespace Engine
