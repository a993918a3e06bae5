// Gamepad: the left stick of a game controller, as the window backend last read it.
//
// The stick's deflection is x right, y up, each -1..1, with the controller's rest jitter (below
// DeadZone on both axes) read as (0, 0). Without a controller it stays (0, 0). The window backend sets it
// while it polls events; tests and tools call SetLeftStick directly.
#pragma once

#include <glm/glm.hpp>

namespace Engine {

class Gamepad
{
public:
    /// Axis values below this (as a fraction of full travel) read as 0.
    static constexpr float DeadZone = 0.15f;

    /// The left stick's deflection now.
    static glm::vec2 LeftStick() noexcept;
    /// Sets the left stick's deflection (each axis clamped to -1..1, the dead zone applied).
    static void SetLeftStick(glm::vec2 deflection) noexcept;
};

} // namespace Engine
