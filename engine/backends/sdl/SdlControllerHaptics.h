// The game controller rumble backend of Haptics (engine/platform/Haptics.h), on SDL2's game controller API.
//
// Implements: Vibrate on every attached controller that has rumble motors, low and high frequency motors
// both at the requested amplitude. Controllers are opened at the first request and again whenever none is
// attached any more, so one plugged in while the game runs is found at the next request.
#pragma once

#include "engine/platform/Haptics.h"

#include <memory>
#include <string>

namespace Engine {

/// Starts SDL2's game controller support; nullptr, with the reason in `error`, when the platform has none.
std::unique_ptr<HapticsDevice> OpenSdlControllerHaptics(std::string& error);

} // namespace Engine
