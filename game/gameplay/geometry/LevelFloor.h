// The floor of the level in play: how low its solid ground and finish steps reach.
//
// A coil whose lead end falls past the floor has missed every surface of the level and can land nowhere:
// the movement system ends the round as lost a margin below it, and the camera stops following there.
#pragma once

#include <optional>

namespace Twirlo::Geometry {

/// The lowest y of every solid collider on the "Ground" and "FinishStep" layers, or nothing when there is
/// none (a level without ground has no floor, and nothing falls off it).
std::optional<float> LevelFloorY();

} // namespace Twirlo::Geometry
